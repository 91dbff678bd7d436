#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

struct sqlite3;

// Owns one SQLite connection. sqlite3_close_v2 lets a statement still alive at the close end the
// connection when it is finalized, instead of leaving it (and its file) open for good.
struct SqliteConnectionCloser {
    void operator()(sqlite3* db) const;
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteConnectionCloser>;

// The catalogue store: groups, categories, the image lists of the categories and the favourites,
// in the SQLite file "RUVuziveziv.sqlite" of the Caches folder. One shared instance holds the only
// connection for the life of the process. Main thread only.
//
// Every value reaches SQLite as a bound parameter; statements name only fixed tables and columns.
// Everything read back is text: rows are json objects of column name -> text, SQL NULL reads as
// "(null)". Failures are silent: a failed read gives what was read so far (usually nothing), a
// failed write changes nothing.
class RUVuzivezivDB {
public:
    // The shared store, opened on the store path on first use. Start-up must have put the seed in
    // place first: a missing file is not created, and every statement fails until it is there.
    static std::shared_ptr<RUVuzivezivDB> database();
    // Caches folder + "/" + fileName.
    static std::string getDocumentDirectoryPath(const std::string& fileName);

    // Tests and tools: makes the shared store one opened on `path`.
    static std::shared_ptr<RUVuzivezivDB> openDatabaseAtPath(const std::string& path);
    // Tests: forgets the shared store; the next database() opens the store path again.
    static void resetDatabase();

    // What the start-up check makes of a store file.
    enum class StoreState {
        Sound,         // the catalogue's tables and columns, every page readable
        BusyUndecided, // busy, locked, I/O, out of memory or open error: kept as it is, nothing is
                       // decided
        NotCatalogue,  // not a database, or the catalogue's tables or columns are missing
        Damaged,       // a page that does not read back (damaged, truncated)
        NotWritable,   // reads well but refuses the app's writes or drops them (a read-only file,
                       // triggers, constraints, column types), or a folder or FIFO at the store's
                       // or its journal's path
    };
    // Never creates the file; a write that was cut short is rolled back, as any open of the store
    // would. The app's writes are tried inside a savepoint that is rolled back.
    static StoreState storeState(const std::string& path);
    // Start-up: copies the seed to `path` when no file or an empty one is there, never over a store
    // that appears meanwhile (another instance's), which is examined instead; a file that is not
    // a catalogue store, is damaged or cannot be written is set aside (".damaged") and replaced by
    // the seed, with the favourites still readable in it; a sound or busy one is kept, and so is
    // any in a folder the app cannot write. A folder or FIFO at the journal's path alone goes aside.
    static void putStoreInPlace(const std::string& path, const std::string& seedPath);
    // Sets the file aside, copies the seed in and carries over the favourites that still read, in
    // one transaction. When any of that fails, or the favourites cannot be read for a reason other
    // than damage (out of memory, busy, I/O), the old file is put back; false then.
    static bool replaceWithSeed(const std::string& path, const std::string& seedPath);

    // How long a statement waits for another connection's lock before it fails.
    static constexpr int kBusyTimeoutMs = 500;
    // Tests: a shorter wait, so a store held by another connection fails fast.
    static void setBusyTimeout(int milliseconds);

    // Opens the store path (init) or the given file, never creating it: a connection that failed
    // to open fails every statement. A statement that finds the file damaged fails, and the
    // damaged file is then replaced by the seed (see replaceWithSeed) for the calls that follow.
    RUVuzivezivDB();
    explicit RUVuzivezivDB(const std::string& path);
    ~RUVuzivezivDB();
    RUVuzivezivDB(const RUVuzivezivDB&) = delete;
    RUVuzivezivDB& operator=(const RUVuzivezivDB&) = delete;

    // ---- Statement runners: `sql` holds one statement with a "?" for each of `values`. ----

    // Runs a write. The connection's last inserted row id (also after an update or delete), or 0
    // when the statement fails.
    std::int32_t insertStatementExicute(const std::string& sql, const std::vector<std::string>& values = {});
    // Runs a read. A json array of rows in the order SQLite delivers them; never null.
    json retrieveQueryExecute(const std::string& sql, const std::vector<std::string>& values = {});
    // A copy of `record` whose top-level null values are the text "0".
    json replaceNullObject(const json& record) const;

    // ---- Catalogue ----

    // Writes the groups and, under each group's name, its categories, in one transaction; false
    // when it was not written.
    bool insertRuVuzivezivGroups_wihtNewStatus(const json& groups, const std::string& status);
    // Writes categories in one transaction; a new row takes `status` as isnew, an existing one
    // keeps its isnew and sync_time.
    void insertRUVuzivezivCategory_wihtNewStatus(const json& categories, const std::string& status);
    // One section per active group in priority order: {"name": name, name: [active categories]}.
    json getRuVuzivezivsCategories();
    void resetNewCategories();

    // Stores an image list in one transaction, whole or not at all; false when it was not stored.
    // An image already stored in the same category keeps its row and favourite mark and takes the
    // list's links. A list refused (busy, full disk) is kept and stored again after the next list
    // that lands and before a favourite is marked, so a wallpaper shown from it can still become
    // a favourite once the store takes writes.
    bool insertCategoryImage(const json& images);
    json getCategoyWiseImages(const std::string& categoryId);
    // Stamps the category with the current time ("yyyy-MM-dd HH:mm:ss", GMT).
    void updateCategorySyncStatus(const std::string& categoryId);
    // True when the category's list must be fetched: nothing stored, no category row, or a stamp
    // 86400 s old or older (a stale home category "0" is cleared first).
    bool isCategoryDataLoad(const std::string& categoryId);
    // Deletes the stored images of the category except those marked as favourite.
    void deleteHomeCategoryData(const std::string& categoryId);

    json getWallaperFavsData();
    // Sets isfavs ("1" or "0") on every stored row of the image, in every category. False when no
    // row changed: the store refused the write (busy, damaged) or does not hold the wallpaper.
    bool updateFavsStatus_withType(const std::string& imageId, const std::string& status);

    // Before a catalogue reload: when the store file is missing or empty (the seed copy failed at
    // launch, on a full disk), puts the seed in place again and reopens. True when it did.
    bool putSeedBackIfMissing();

private:
    void open();
    bool run(const std::string& sql, const std::vector<std::string>& values);
    bool query(const std::string& sql, const std::vector<std::string>& values, json& rows);
    // After a failed statement: notes a damaged file; outside a batch the file is replaced at once.
    void noteFailure();
    void replaceIfDamaged();
    bool beginBatch();
    bool endBatch(bool commit);
    bool writeCategories(const json& categories, const std::string& status);
    bool storeList(const json& images);
    void keepRefused(const json& images, bool stored);
    void storeRefusedLists();

    std::string path_;
    SqliteConnection _database;
    int batchDepth_ = 0;
    bool damaged_ = false;
    // Image lists the store refused, oldest first; each wallpaper (id and category) in one of them
    // at most.
    std::vector<json> refusedLists_;
};
