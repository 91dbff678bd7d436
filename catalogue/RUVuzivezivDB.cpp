#include "catalogue/RUVuzivezivDB.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include <sqlite3.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Paths.h"

namespace {

std::shared_ptr<RUVuzivezivDB>& sharedStore()
{
    static std::shared_ptr<RUVuzivezivDB> store;
    return store;
}

// Finalizes on every path out of a runner. Declared after the connection it uses, so it is
// finalized first.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

int busyTimeoutMs = RUVuzivezivDB::kBusyTimeoutMs;

// Binds every value as text, in place of the statement's "?"s. Fails when the number of "?"
// differs from the number of values, so a statement never runs with a place left unbound. The
// values must outlive the statement's next step.
bool bind(sqlite3_stmt* handle, const std::vector<std::string>& values)
{
    if (sqlite3_bind_parameter_count(handle) != static_cast<int>(values.size())) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (sqlite3_bind_text(handle, static_cast<int>(i + 1), values[i].data(), static_cast<int>(values[i].size()),
                              SQLITE_STATIC) != SQLITE_OK)
            return false;
    }
    return true;
}

bool prepare(sqlite3* db, const char* sql, Statement& statement)
{
    if (!db) return false;
    if (sqlite3_prepare_v2(db, sql, -1, &statement.handle, nullptr) != SQLITE_OK) return false;
    return statement.handle != nullptr;  // null: no statement in the text
}

bool prepare(sqlite3* db, const std::string& sql, const std::vector<std::string>& values, Statement& statement)
{
    return prepare(db, sql.c_str(), statement) && bind(statement.handle, values);
}

// The primary result code of an extended one.
int primary(int code) { return code & 0xff; }

// SQLite's own word that the file is damaged or is no database, as against busy, locked, I/O or
// out of memory.
bool isDamage(int code)
{
    code = primary(code);
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// What a failure says about the store file. Only SQLite's own word counts: busy, locked, I/O or
// out of memory (a tight heap, or a process near its limit) say nothing about the file.
RUVuzivezivDB::StoreState verdictOn(int code)
{
    using State = RUVuzivezivDB::StoreState;
    if (code == SQLITE_ERROR || primary(code) == SQLITE_NOTADB) return State::NotCatalogue;  // no such table, column, key
    return isDamage(code) ? State::Damaged : State::BusyUndecided;
}

// A failed statement that leaves the file's state unknown.
bool undecided(int code) { return verdictOn(code) == RUVuzivezivDB::StoreState::BusyUndecided; }

// What the integrity check's first message says. A page it could not fetch for want of memory or
// for an I/O error ("unable to get the page. error code=7") says nothing about the file.
RUVuzivezivDB::StoreState verdictOnCheck(const std::string& answer)
{
    using State = RUVuzivezivDB::StoreState;
    if (answer == "ok") return State::Sound;
    const std::size_t at = answer.find("error code");
    const std::size_t digits = answer.find_first_of("0123456789", at);
    if (at == std::string::npos || digits == std::string::npos) return State::Damaged;
    return undecided(std::atoi(answer.c_str() + digits)) ? State::BusyUndecided : State::Damaged;
}

// What a failed trial write says: a file or schema that refuses the app's writes (read-only, a
// trigger, a constraint, a column type) is not writable; busy, locked, I/O or a full disk decide
// nothing.
RUVuzivezivDB::StoreState verdictOnWrite(int code)
{
    using State = RUVuzivezivDB::StoreState;
    switch (primary(code)) {
    case SQLITE_READONLY:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_ERROR:
    case SQLITE_TOOBIG:
        return State::NotWritable;
    default:
        return verdictOn(code);
    }
}

// Something other than a file at the path (a folder, a FIFO): SQLite cannot use it, and a FIFO
// would block the first read for good.
bool isOtherThanFile(const std::string& path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

std::string journalOf(const std::string& path) { return path + "-journal"; }

// The one way the store opens a file: read-write, never creating it (a missing store stays
// missing until the seed is put in place), with the busy wait. Null when it did not open;
// `result` then says why.
SqliteConnection openConnection(const std::string& path, int* result = nullptr)
{
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    SqliteConnection db(handle);
    if (result) *result = opened;
    if (opened != SQLITE_OK) return nullptr;
    sqlite3_busy_timeout(db.get(), busyTimeoutMs);
    return db;
}

// The statements the app writes with. The start-up check prepares each of them, so a store that
// cannot take them is replaced instead of failing every write on every launch.
constexpr const char* kUpdateGroup = "UPDATE hd_wallpaper_groups SET name = ?, priority = ?, is_active = ? WHERE id = ?";
constexpr const char* kInsertGroup = "INSERT INTO hd_wallpaper_groups (id, name, priority, is_active) VALUES (?, ?, ?, ?)";
constexpr const char* kUpdateCategory =
    "UPDATE hd_wallpaper_categories SET name = ?, icon = ?, priority = ?, group_id = ?, is_active = ? WHERE id = ?";
constexpr const char* kInsertCategory =
    "INSERT INTO hd_wallpaper_categories (id, name, icon, priority, isnew, group_id, is_active) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kResetNewCategories = "UPDATE hd_wallpaper_categories SET isnew = 0";
constexpr const char* kStampCategory = "UPDATE hd_wallpaper_categories SET sync_time = ? WHERE id = ?";
// A wallpaper already stored in the category keeps its row and favourite mark, and takes the
// links of the list last fetched (rewritten only when they changed).
constexpr const char* kInsertImage =
    "INSERT INTO hd_wallpaper_images (id, small_link, large_link, category_id) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (id, category_id) DO UPDATE SET small_link = excluded.small_link, large_link = excluded.large_link "
    "WHERE small_link IS NOT excluded.small_link OR large_link IS NOT excluded.large_link";
constexpr const char* kClearHomeList = "DELETE FROM hd_wallpaper_images WHERE category_id = ? AND isfavs IS NOT 1";
constexpr const char* kMarkFavourite = "UPDATE hd_wallpaper_images SET isfavs = ? WHERE id = ?";
constexpr const char* kCarryFavourite =
    "INSERT INTO hd_wallpaper_images (id, small_link, large_link, category_id, isfavs) VALUES (?, ?, ?, ?, 1) "
    "ON CONFLICT (id, category_id) DO UPDATE SET isfavs = 1";
// The trial's rows as its writes leave them: 3 when every one holds what was written.
constexpr const char* kTrialReadBack =
    "SELECT (SELECT count(*) FROM hd_wallpaper_groups WHERE id = ?1 AND name = 'Other name' AND priority = 2 AND "
    "is_active = 1) + (SELECT count(*) FROM hd_wallpaper_categories WHERE id = ?2 AND name = 'Other name' AND "
    "priority = 2 AND group_id = ?1 AND isnew = 0 AND sync_time = ?4) + (SELECT count(*) FROM hd_wallpaper_images "
    "WHERE id = ?3 AND category_id = ?2 AND small_link = ?5 AND large_link = ?5 AND isfavs = 1)";
constexpr const char* kWrites[] = {kUpdateGroup,        kInsertGroup,   kUpdateCategory, kInsertCategory,
                                   kResetNewCategories, kStampCategory, kInsertImage,    kClearHomeList,
                                   kMarkFavourite,      kCarryFavourite};

// Steps a read to its end, row by row; false when it ended in an error.
template <class Row>
bool eachRow(sqlite3_stmt* handle, Row&& row)
{
    int rc;
    while ((rc = sqlite3_step(handle)) == SQLITE_ROW) row(handle);
    return rc == SQLITE_DONE;
}

std::string columnText(sqlite3_stmt* handle, int i)
{
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(handle, i));
    return value ? std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(handle, i))) : std::string("(null)");
}

// One write to its end.
bool runOnce(sqlite3* db, const char* sql, const std::vector<std::string>& values)
{
    Statement statement;
    return prepare(db, sql, statement) && bind(statement.handle, values) && sqlite3_step(statement.handle) == SQLITE_DONE;
}

// Makes each write the app makes once, on rows of its own, inside a savepoint that is rolled
// back: a store that reads well may still refuse them (read-only file, triggers, constraints,
// column types), or take them and drop them (a trigger that ignores or undoes them). Each write
// must change a row, and the rows must read back as written. SQLITE_OK, or the code of the first
// write that failed (SQLITE_CONSTRAINT for one that was dropped).
int tryTheWrites(sqlite3* db)
{
    if (sqlite3_db_readonly(db, "main") == 1) return SQLITE_READONLY;
    if (sqlite3_exec(db, "SAVEPOINT trial", nullptr, nullptr, nullptr) != SQLITE_OK) return sqlite3_extended_errcode(db);
    int result = SQLITE_OK;
    // Ids that no row holds yet, so the updates below touch only the trial's rows.
    std::string group = "1", category = "1", image = "1";
    const auto nextId = [db](const char* sql, std::string& id) {
        Statement next;
        return prepare(db, sql, next) &&
               eachRow(next.handle, [&](sqlite3_stmt* h) { id = columnText(h, 0); });
    };
    const bool haveIds = nextId("SELECT coalesce(max(id), 0) + 1 FROM hd_wallpaper_groups", group) &&
                         nextId("SELECT coalesce(max(id), 0) + 1 FROM hd_wallpaper_categories", category) &&
                         nextId("SELECT coalesce(max(id), 0) + 1 FROM hd_wallpaper_images", image);
    const std::string link = "https://127.0.0.1/" + image + ".jpg";
    const std::string stamp = platform::Dates::formatGmt(platform::Dates::now());
    // A step with no statement reads the trial's rows back: each must hold what was written.
    const std::pair<const char*, std::vector<std::string>> writes[] = {
        {kInsertGroup, {group, "Name", "1", "1"}},
        {kUpdateGroup, {"Other name", "2", "1", group}},
        {kInsertCategory, {category, "Name", link, "1", "1", group, "1"}},
        {kUpdateCategory, {"Other name", link, "2", group, "1", category}},
        {kResetNewCategories, {}},
        {kStampCategory, {stamp, category}},
        {kInsertImage, {image, link, link, category}},
        {kInsertImage, {image, link + "?2", link + "?2", category}},  // the stored row takes new links
        {kMarkFavourite, {"1", image}},
        {kCarryFavourite, {image, link, link, category}},
        {nullptr, {group, category, image, stamp, link + "?2"}},
        {kMarkFavourite, {"0", image}},
        {kClearHomeList, {category}},  // removes the trial's image, no longer a favourite
    };
    if (!haveIds) result = sqlite3_extended_errcode(db);
    for (const auto& [sql, values] : writes) {
        if (result != SQLITE_OK) break;
        if (!sql) {
            Statement readBack;
            int found = 0;
            if (!prepare(db, kTrialReadBack, values, readBack) ||
                !eachRow(readBack.handle, [&](sqlite3_stmt* h) { found = sqlite3_column_int(h, 0); }))
                result = sqlite3_extended_errcode(db);
            else if (found != 3)
                result = SQLITE_CONSTRAINT;
            continue;
        }
        if (!runOnce(db, sql, values))
            result = sqlite3_extended_errcode(db);
        else if (sqlite3_get_autocommit(db) || sqlite3_changes(db) == 0)
            result = SQLITE_CONSTRAINT;  // a trigger rolled the whole transaction back, or ignored the write
    }
    // The savepoint opened the transaction: rolled back whole, nothing is committed.
    sqlite3_exec(db, "ROLLBACK TO trial", nullptr, nullptr, nullptr);
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
}

// The favourite rows (id, small_link, large_link, category_id) that still read from a damaged
// store. A scan stops at the first damaged page, so when it does, every row the two indexes still
// name is looked up on its own. None when a read failed for want of memory, a lock or I/O: what it
// missed would pass for a store without those favourites.
std::optional<std::vector<std::vector<std::string>>> readableFavourites(const std::string& path)
{
    std::vector<std::vector<std::string>> found;
    int opened = SQLITE_OK;
    const SqliteConnection connection = openConnection(path, &opened);
    sqlite3* db = connection.get();
    if (!db) return undecided(opened) ? std::nullopt : std::optional(found);
    bool failed = false;
    // A read that failed for a reason of the file's own (damage, no such table) just reads nothing.
    const auto read = [&](bool done) {
        if (!done && undecided(sqlite3_extended_errcode(db))) failed = true;
        return done;
    };
    std::set<sqlite3_int64> seen;
    const auto keep = [&](sqlite3_stmt* h) {
        if (!seen.insert(sqlite3_column_int64(h, 0)).second) return;
        found.push_back({columnText(h, 1), columnText(h, 2), columnText(h, 3), columnText(h, 4)});
    };
    const std::string columns = "SELECT rowid, id, small_link, large_link, category_id FROM hd_wallpaper_images ";
    Statement scan;
    if (read(prepare(db, (columns + "WHERE isfavs = 1").c_str(), scan)) && !read(eachRow(scan.handle, keep))) {
        std::set<sqlite3_int64> named;
        for (const char* index : {"sqlite_autoindex_hd_wallpaper_images_1", "hd_wallpaper_images_by_category"}) {
            Statement rowids;
            const std::string sql = std::string("SELECT rowid FROM hd_wallpaper_images INDEXED BY ") + index;
            if (read(prepare(db, sql.c_str(), rowids)))
                read(eachRow(rowids.handle, [&](sqlite3_stmt* h) { named.insert(sqlite3_column_int64(h, 0)); }));
        }
        for (sqlite3_int64 rowid : named) {
            if (failed) break;
            if (seen.count(rowid)) continue;
            Statement one;
            const std::vector<std::string> key = {std::to_string(rowid)};
            if (read(prepare(db, columns + "WHERE rowid = ? AND isfavs = 1", key, one)))
                read(eachRow(one.handle, keep));
        }
    }
    if (failed) return std::nullopt;
    return found;
}

// A record value as the text a column receives; records should hold text, but a reply may carry
// numbers.
std::string text(const json& value)
{
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "0";
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    return value.dump(-1, ' ', false, json::error_handler_t::replace);  // never throws on bad UTF-8
}

// The listed keys of a record as texts; a key the record lacks is written as a null would be.
std::vector<std::string> texts(const json& record, std::initializer_list<const char*> keys)
{
    std::vector<std::string> out;
    out.reserve(keys.size());
    for (const char* key : keys) {
        auto it = record.find(key);
        out.push_back(it == record.end() ? std::string("0") : text(*it));
    }
    return out;
}

constexpr double kListLifetime = 86400.0;
constexpr const char* kHomeCategory = "0";

}  // namespace

// ---- Shared instance and connection ----

std::shared_ptr<RUVuzivezivDB> RUVuzivezivDB::database()
{
    auto& store = sharedStore();
    if (!store) store = std::make_shared<RUVuzivezivDB>();
    return store;
}

std::string RUVuzivezivDB::getDocumentDirectoryPath(const std::string& fileName)
{
    return platform::files::expandTilde(platform::AppHome::cachesDirectory()) + "/" + fileName;
}

std::shared_ptr<RUVuzivezivDB> RUVuzivezivDB::openDatabaseAtPath(const std::string& path)
{
    sharedStore() = std::make_shared<RUVuzivezivDB>(path);
    return sharedStore();
}

void RUVuzivezivDB::resetDatabase() { sharedStore().reset(); }

namespace {

// The start-up check, on a connection of its own.
RUVuzivezivDB::StoreState examine(const std::string& path)
{
    using StoreState = RUVuzivezivDB::StoreState;
    // Read-write: a write cut short by a killed process left a hot journal, which only a writable
    // connection can roll back; read-only, the store would look broken and be replaced,
    // favourites and all.
    int opened = SQLITE_OK;
    const SqliteConnection connection = openConnection(path, &opened);
    sqlite3* db = connection.get();
    if (!db) return verdictOn(opened);
    const auto verdict = [db] { return verdictOn(sqlite3_extended_errcode(db)); };
    // Preparing a statement that names every column the store reads, and every write it makes,
    // checks tables, columns and keys.
    std::vector<const char*> statements = {
        "SELECT id, name, priority, is_active FROM hd_wallpaper_groups",
        "SELECT id, name, icon, priority, isnew, group_id, is_active, sync_time FROM hd_wallpaper_categories",
        "SELECT id, small_link, large_link, category_id, isfavs FROM hd_wallpaper_images"};
    statements.insert(statements.end(), std::begin(kWrites), std::end(kWrites));
    for (const char* sql : statements) {
        Statement statement;
        if (!prepare(db, sql, statement)) return verdict();
    }
    // A view, even one that takes writes through triggers, is not the catalogue.
    {
        Statement tables;
        int count = -1;
        if (!prepare(db,
                     "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                     "('hd_wallpaper_groups', 'hd_wallpaper_categories', 'hd_wallpaper_images')",
                     tables) ||
            !eachRow(tables.handle, [&](sqlite3_stmt* h) { count = sqlite3_column_int(h, 0); }))
            return verdict();
        if (count != 3) return StoreState::NotCatalogue;
    }
    // The store is small: every page is read once.
    Statement check;
    std::string answer;
    if (!prepare(db, "PRAGMA quick_check(1)", check) ||
        !eachRow(check.handle, [&](sqlite3_stmt* h) { answer = columnText(h, 0); }))
        return verdict();
    if (const StoreState checked = verdictOnCheck(answer); checked != StoreState::Sound) return checked;
    const int failure = tryTheWrites(db);
    return failure == SQLITE_OK ? StoreState::Sound : verdictOnWrite(failure);
}

}  // namespace

RUVuzivezivDB::StoreState RUVuzivezivDB::storeState(const std::string& path)
{
    if (!platform::files::exists(path)) return StoreState::NotCatalogue;  // no store at all
    if (isOtherThanFile(path) || isOtherThanFile(journalOf(path))) return StoreState::NotWritable;
    return examine(path);
}

namespace {

bool isEmptyFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0;
}

// An empty file holds nothing to set aside: an open of a missing store once made it.
bool missingOrEmpty(const std::string& path) { return !platform::files::exists(path) || isEmptyFile(path); }

// Moves the empty file away before it goes, so what goes is the file that was found empty and never
// a store another instance put in its place meanwhile.
void removeIfEmpty(const std::string& path)
{
    if (!isEmptyFile(path)) return;
    const std::string taken = platform::files::setAside(path);
    if (taken.empty()) return;
    if (isEmptyFile(taken))
        platform::files::removeFile(taken);
    else
        platform::files::renameWhereNothingIs(taken, path);
}

}  // namespace

void RUVuzivezivDB::putStoreInPlace(const std::string& path, const std::string& seedPath)
{
    // Something other than a journal at the journal's path blocks every write to a store that may
    // be sound: only that goes aside. When it cannot be moved, nothing here can.
    if (isOtherThanFile(journalOf(path)) && platform::files::setAside(journalOf(path)).empty()) return;
    removeIfEmpty(path);
    // The seed goes in place only where nothing is. A failed copy leaves no store (full disk); a
    // store another instance put in place meanwhile is examined as any other.
    if (!platform::files::exists(path) && (platform::files::copyFile(seedPath, path) || !platform::files::exists(path)))
        return;
    const StoreState state = storeState(path);
    if (state == StoreState::NotCatalogue || state == StoreState::Damaged || state == StoreState::NotWritable)
        replaceWithSeed(path, seedPath);
}

bool RUVuzivezivDB::replaceWithSeed(const std::string& path, const std::string& seedPath)
{
    // A journal goes with its file: left behind, it would be played back into the seed's copy.
    const std::string journal = journalOf(path);
    if (isOtherThanFile(journal) && platform::files::setAside(journal).empty()) return false;
    const std::string aside = platform::files::setAside(path);
    if (aside.empty()) return false;
    const bool journalMoved = platform::files::exists(journal) && std::rename(journal.c_str(), journalOf(aside).c_str()) == 0;
    bool placed = false;
    // Whatever fails below puts the old file back: better the old file than a seed without the
    // user's favourites, and the next open or launch tries again.
    const auto putBack = [&] {
        // Over the seed's copy, and without the journal that copy may have left (a rollback that
        // could not finish), which must not be played back into the old file.
        if (placed) platform::files::removeFile(journal);
        const bool back = placed ? std::rename(aside.c_str(), path.c_str()) == 0
                                 : platform::files::renameWhereNothingIs(aside, path);
        if (back && journalMoved) std::rename(journalOf(aside).c_str(), journal.c_str());
        return false;
    };
    std::vector<std::vector<std::string>> favourites;
    if (!isOtherThanFile(aside)) {  // a folder or FIFO holds none
        auto readable = readableFavourites(aside);
        if (!readable) return putBack();
        favourites = std::move(*readable);
    }
    // A store another instance put in place meanwhile takes the favourites instead of the seed.
    placed = platform::files::copyFile(seedPath, path);
    if (!placed && !platform::files::exists(path)) return putBack();
    if (favourites.empty()) return true;
    bool ok = false;
    {
        const SqliteConnection connection = openConnection(path);
        sqlite3* db = connection.get();
        if (db && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
            {
                Statement insert;
                ok = prepare(db, kCarryFavourite, insert);
                for (const auto& row : favourites) {
                    if (!ok) break;
                    sqlite3_reset(insert.handle);
                    ok = bind(insert.handle, row) && sqlite3_step(insert.handle) == SQLITE_DONE;
                }
            }
            ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    return ok || putBack();
}

void RUVuzivezivDB::setBusyTimeout(int milliseconds)
{
    busyTimeoutMs = milliseconds;
    if (auto& store = sharedStore(); store && store->_database) sqlite3_busy_timeout(store->_database.get(), milliseconds);
}

void SqliteConnectionCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

RUVuzivezivDB::RUVuzivezivDB()
    : RUVuzivezivDB(getDocumentDirectoryPath(std::string("RUVuziveziv") + "." + "sqlite"))
{
}

RUVuzivezivDB::RUVuzivezivDB(const std::string& path) : path_(path) { open(); }

RUVuzivezivDB::~RUVuzivezivDB() = default;

void RUVuzivezivDB::open()
{
    // SQLite reads the file's header at the open: damage found there is replaced at the first
    // statement, as damage found later is.
    int opened = SQLITE_OK;
    _database = openConnection(path_, &opened);
    if (isDamage(opened)) damaged_ = true;
}

bool RUVuzivezivDB::putSeedBackIfMissing()
{
    if (!missingOrEmpty(path_)) return false;
    const auto seed = platform::Bundle::main().pathForResource("RUVuziveziv", "sqlite");
    if (!seed) return false;
    _database.reset();
    putStoreInPlace(path_, *seed);
    open();
    return true;
}

void RUVuzivezivDB::noteFailure()
{
    if (_database && isDamage(sqlite3_errcode(_database.get()))) damaged_ = true;
    if (batchDepth_ == 0) replaceIfDamaged();
}

void RUVuzivezivDB::replaceIfDamaged()
{
    if (!damaged_) return;
    damaged_ = false;
    const auto seed = platform::Bundle::main().pathForResource("RUVuziveziv", "sqlite");
    if (!seed) return;
    _database.reset();
    replaceWithSeed(path_, *seed);
    open();
}

// ---- Runners ----

bool RUVuzivezivDB::run(const std::string& sql, const std::vector<std::string>& values)
{
    {
        Statement statement;
        if (prepare(_database.get(), sql, values, statement) && sqlite3_step(statement.handle) == SQLITE_DONE) return true;
    }
    noteFailure();
    return false;
}

bool RUVuzivezivDB::query(const std::string& sql, const std::vector<std::string>& values, json& rows)
{
    rows = json::array();
    {
        Statement statement;
        const auto add = [&rows](sqlite3_stmt* h) {
            json row = json::object();
            const int columns = sqlite3_column_count(h);
            for (int i = 0; i < columns; ++i) {
                const char* name = sqlite3_column_name(h, i);
                row[name ? name : ""] = columnText(h, i);
            }
            rows.push_back(std::move(row));
        };
        if (prepare(_database.get(), sql, values, statement) && eachRow(statement.handle, add)) return true;
    }
    noteFailure();
    return false;
}

std::int32_t RUVuzivezivDB::insertStatementExicute(const std::string& sql, const std::vector<std::string>& values)
{
    if (!run(sql, values)) return 0;
    return static_cast<std::int32_t>(sqlite3_last_insert_rowid(_database.get()));
}

json RUVuzivezivDB::retrieveQueryExecute(const std::string& sql, const std::vector<std::string>& values)
{
    json rows;
    query(sql, values, rows);
    return rows;
}

json RUVuzivezivDB::replaceNullObject(const json& record) const
{
    json copy = record;
    if (copy.is_object())
        for (auto& [key, value] : copy.items())
            if (value.is_null()) value = "0";
    return copy;
}

// A savepoint rather than BEGIN, so the group write's batch can hold the category write's.
bool RUVuzivezivDB::beginBatch()
{
    if (!run("SAVEPOINT batch", {})) return false;
    ++batchDepth_;
    return true;
}

bool RUVuzivezivDB::endBatch(bool commit)
{
    if (!commit) run("ROLLBACK TO batch", {});
    const bool released = run("RELEASE batch", {});
    if (--batchDepth_ == 0) {
        // A commit refused while another connection reads (busy) leaves the transaction open:
        // every later write would run inside it, report success, and be lost with it.
        if (!released && _database && !sqlite3_get_autocommit(_database.get())) run("ROLLBACK", {});
        replaceIfDamaged();
    }
    return commit && released;
}

// ---- Groups and categories ----

bool RUVuzivezivDB::insertRuVuzivezivGroups_wihtNewStatus(const json& groups, const std::string& status)
{
    if (!groups.is_array() || !beginBatch()) return false;
    bool ok = true;
    for (const json& item : groups) {
        if (!item.is_object() || !item.contains("id")) continue;
        const json group = replaceNullObject(item);
        const std::string id = text(group["id"]);
        json existing;
        ok = query("SELECT * FROM hd_wallpaper_groups WHERE id = ?", {id}, existing);
        if (!ok) break;
        const auto fields = texts(group, {"name", "priority", "is_active"});
        if (!existing.empty())
            ok = run(kUpdateGroup, {fields[0], fields[1], fields[2], id});
        else
            ok = run(kInsertGroup, {id, fields[0], fields[1], fields[2]});
        if (!ok) break;
        // The group's categories sit under the key equal to its name.
        const json& name = group.contains("name") ? group["name"] : json();
        if (name.is_string()) {
            auto categories = group.find(name.get<std::string>());
            if (categories != group.end() && categories->is_array()) ok = writeCategories(*categories, status);
        }
        if (!ok) break;
    }
    return endBatch(ok);
}

void RUVuzivezivDB::insertRUVuzivezivCategory_wihtNewStatus(const json& categories, const std::string& status)
{
    if (!categories.is_array() || !beginBatch()) return;
    endBatch(writeCategories(categories, status));
}

bool RUVuzivezivDB::writeCategories(const json& categories, const std::string& status)
{
    for (const json& item : categories) {
        if (!item.is_object() || !item.contains("id")) continue;
        const json category = replaceNullObject(item);
        const std::string id = text(category["id"]);
        json existing;
        if (!query("SELECT * FROM hd_wallpaper_categories WHERE id = ?", {id}, existing)) return false;
        const auto f = texts(category, {"name", "icon", "priority", "group_id", "is_active"});
        const bool ok = !existing.empty() ? run(kUpdateCategory, {f[0], f[1], f[2], f[3], f[4], id})
                                          : run(kInsertCategory, {id, f[0], f[1], f[2], status, f[3], f[4]});
        if (!ok) return false;
    }
    return true;
}

json RUVuzivezivDB::getRuVuzivezivsCategories()
{
    json sections = json::array();
    for (const json& group : retrieveQueryExecute("SELECT * FROM hd_wallpaper_groups WHERE is_active = 1 ORDER BY priority")) {
        const std::string name = group.value("name", "");
        json section = json::object();
        section["name"] = name;
        section[name] = retrieveQueryExecute(
            "SELECT * FROM hd_wallpaper_categories WHERE group_id = ? AND is_active = 1 ORDER BY priority",
            {group.value("id", "")});
        sections.push_back(std::move(section));
    }
    return sections;
}

void RUVuzivezivDB::resetNewCategories() { run(kResetNewCategories, {}); }

// ---- Image lists ----

bool RUVuzivezivDB::insertCategoryImage(const json& images)
{
    if (!images.is_array()) return false;
    const bool stored = storeList(images);
    keepRefused(images, stored);
    if (stored) storeRefusedLists();
    return stored;
}

namespace {

// A stored image row's key, as the insert binds it; none for a record the insert skips.
std::optional<std::string> imageKey(const json& item)
{
    if (!item.is_object()) return std::nullopt;
    const auto id = item.find("id");
    const auto category = item.find("category_id");
    if (id == item.end() || category == item.end()) return std::nullopt;
    return text(*id) + '\0' + text(*category);
}

}  // namespace

void RUVuzivezivDB::keepRefused(const json& images, bool stored)
{
    // The latest list's links win: its wallpapers leave the lists refused before it.
    std::set<std::string> keys;
    for (const json& item : images)
        if (auto key = imageKey(item)) keys.insert(std::move(*key));
    for (json& list : refusedLists_) {
        json kept = json::array();
        for (json& item : list)
            if (!keys.count(imageKey(item).value_or(""))) kept.push_back(std::move(item));
        list = std::move(kept);
    }
    std::erase_if(refusedLists_, [](const json& list) { return list.empty(); });
    if (stored) return;
    json list = json::array();
    for (const json& item : images)
        if (imageKey(item)) list.push_back(item);
    if (!list.empty()) refusedLists_.push_back(std::move(list));
}

void RUVuzivezivDB::storeRefusedLists()
{
    while (!refusedLists_.empty() && storeList(refusedLists_.front())) refusedLists_.erase(refusedLists_.begin());
}

bool RUVuzivezivDB::storeList(const json& images)
{
    if (!beginBatch()) return false;
    bool ok;
    {
        // One statement for the whole list, bound again for each wallpaper straight from the
        // record's strings: preparing it per row, or copying the values, cost more than the
        // inserts themselves.
        Statement insert;
        ok = prepare(_database.get(), kInsertImage, insert);
        std::string converted[4];  // values that are not strings, as text; alive until the next row
        for (const json& item : images) {
            if (!ok) break;
            if (!item.is_object()) continue;
            const auto id = item.find("id");
            const auto category = item.find("category_id");
            // A wallpaper without its id or category cannot be found again; it is not stored.
            if (id == item.end() || category == item.end()) continue;
            const auto small = item.find("small_link");
            const auto large = item.find("large_link");
            const json* values[4] = {&*id, small == item.end() ? nullptr : &*small,
                                     large == item.end() ? nullptr : &*large, &*category};
            sqlite3_reset(insert.handle);
            for (int i = 0; i < 4; ++i) {
                // A missing or null value goes in as "0", as replaceNullObject makes it.
                const std::string* value = &converted[i];
                if (values[i] && values[i]->is_string())
                    value = values[i]->get_ptr<const std::string*>();
                else
                    converted[i] = values[i] ? text(*values[i]) : std::string("0");
                sqlite3_bind_text(insert.handle, i + 1, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
            }
            ok = sqlite3_step(insert.handle) == SQLITE_DONE;
        }
    }
    if (!ok) noteFailure();
    return endBatch(ok);
}

json RUVuzivezivDB::getCategoyWiseImages(const std::string& categoryId)
{
    return retrieveQueryExecute("SELECT * FROM hd_wallpaper_images WHERE category_id = ?", {categoryId});
}

void RUVuzivezivDB::updateCategorySyncStatus(const std::string& categoryId)
{
    run(kStampCategory, {platform::Dates::formatGmt(platform::Dates::now()), categoryId});
}

bool RUVuzivezivDB::isCategoryDataLoad(const std::string& categoryId)
{
    const json images = getCategoyWiseImages(categoryId);
    bool listStored = false;
    for (const json& image : images) {
        // Favourites kept when the home list was cleared are not a home list of their own.
        if (categoryId != kHomeCategory || image.value("isfavs", "") != "1") {
            listStored = true;
            break;
        }
    }
    if (!listStored) return true;

    const json rows = retrieveQueryExecute("SELECT * FROM hd_wallpaper_categories WHERE id = ?", {categoryId});
    if (rows.empty()) return true;
    // A stamp that does not parse ("(null)" included) is older than any limit.
    const auto stamp = platform::Dates::parseGmt(rows[0].value("sync_time", ""));
    if (stamp && !platform::Dates::hasElapsed(*stamp, kListLifetime)) return false;

    if (categoryId == kHomeCategory) deleteHomeCategoryData(categoryId);
    return true;
}

void RUVuzivezivDB::deleteHomeCategoryData(const std::string& categoryId)
{
    run(kClearHomeList, {categoryId});
}

// ---- Favourites ----

json RUVuzivezivDB::getWallaperFavsData()
{
    return retrieveQueryExecute("SELECT * FROM hd_wallpaper_images WHERE isfavs = 1");
}

bool RUVuzivezivDB::updateFavsStatus_withType(const std::string& imageId, const std::string& status)
{
    storeRefusedLists();  // the wallpaper may be on one of them
    return run(kMarkFavourite, {status, imageId}) && sqlite3_changes(_database.get()) > 0;
}
