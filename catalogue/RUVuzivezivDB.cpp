#include "catalogue/RUVuzivezivDB.h"

#include <cstdio>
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

// Finalizes on every path out of a runner. Connections close with sqlite3_close_v2, which waits
// for a statement still alive at the close; the plain close would fail and keep the file open.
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

bool prepare(sqlite3* db, const std::string& sql, Statement& statement)
{
    if (!db) return false;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement.handle, nullptr) != SQLITE_OK)
        return false;
    return statement.handle != nullptr;  // null: no statement in the text
}

bool prepare(sqlite3* db, const std::string& sql, const std::vector<std::string>& values, Statement& statement)
{
    return prepare(db, sql, statement) && bind(statement.handle, values);
}

// SQLite's own word that the file is damaged or is no database, as against busy, locked or I/O.
bool isDamage(int code)
{
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

sqlite3* openConnection(const std::string& path, int flags)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return db;
}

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

// The favourite rows (id, small_link, large_link, category_id) that still read from a damaged
// store. A scan stops at the first damaged page, so when it does, every row the two indexes still
// name is looked up on its own.
std::vector<std::vector<std::string>> readableFavourites(const std::string& path)
{
    std::vector<std::vector<std::string>> found;
    sqlite3* db = openConnection(path, SQLITE_OPEN_READWRITE);
    if (!db) return found;
    std::set<sqlite3_int64> seen;
    const auto keep = [&](sqlite3_stmt* h) {
        if (!seen.insert(sqlite3_column_int64(h, 0)).second) return;
        found.push_back({columnText(h, 1), columnText(h, 2), columnText(h, 3), columnText(h, 4)});
    };
    const std::string columns = "SELECT rowid, id, small_link, large_link, category_id FROM hd_wallpaper_images ";
    Statement scan;
    if (prepare(db, columns + "WHERE isfavs = 1", scan) && !eachRow(scan.handle, keep)) {
        std::set<sqlite3_int64> named;
        for (const char* index : {"sqlite_autoindex_hd_wallpaper_images_1", "hd_wallpaper_images_by_category"}) {
            Statement rowids;
            if (prepare(db, std::string("SELECT rowid FROM hd_wallpaper_images INDEXED BY ") + index, rowids))
                eachRow(rowids.handle, [&](sqlite3_stmt* h) { named.insert(sqlite3_column_int64(h, 0)); });
        }
        for (sqlite3_int64 rowid : named) {
            if (seen.count(rowid)) continue;
            Statement one;
            const std::vector<std::string> key = {std::to_string(rowid)};
            if (prepare(db, columns + "WHERE rowid = ? AND isfavs = 1", key, one)) eachRow(one.handle, keep);
        }
    }
    sqlite3_close_v2(db);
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

bool hasKeys(const json& record, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (!record.contains(key)) return false;
    return true;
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

RUVuzivezivDB::StoreState RUVuzivezivDB::storeState(const std::string& path)
{
    if (!platform::files::exists(path)) return StoreState::NotCatalogue;  // no store at all
    // Read-write (never create): a write cut short by a killed process left a hot journal, which
    // only a writable connection can roll back; read-only, the store would look broken and be
    // replaced, favourites and all.
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK) {
        sqlite3_close_v2(db);
        return isDamage(opened) ? StoreState::NotCatalogue : StoreState::Unreadable;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Only SQLite's own word counts: busy, locked or I/O errors say nothing about the file.
    const auto verdict = [db] {
        const int code = sqlite3_extended_errcode(db);
        if (code == SQLITE_ERROR) return StoreState::NotCatalogue;  // no such table or column
        if ((code & 0xff) == SQLITE_NOTADB) return StoreState::NotCatalogue;
        if ((code & 0xff) == SQLITE_CORRUPT) return StoreState::Damaged;
        return StoreState::Unreadable;
    };
    StoreState state = StoreState::Sound;
    // Preparing a statement that names every column the store uses checks tables and columns.
    for (const char* sql : {"SELECT id, name, priority, is_active FROM hd_wallpaper_groups",
                            "SELECT id, name, icon, priority, isnew, group_id, is_active, sync_time "
                            "FROM hd_wallpaper_categories",
                            "SELECT id, small_link, large_link, category_id, isfavs FROM hd_wallpaper_images"}) {
        Statement statement;
        if (!prepare(db, sql, statement)) {
            state = verdict();
            break;
        }
    }
    // The store is small: every page is read once.
    if (state == StoreState::Sound) {
        Statement check;
        std::string answer;
        if (!prepare(db, "PRAGMA quick_check(1)", check) ||
            !eachRow(check.handle, [&](sqlite3_stmt* h) { answer = columnText(h, 0); }))
            state = isDamage(sqlite3_errcode(db)) ? StoreState::Damaged : StoreState::Unreadable;
        else if (answer != "ok")
            state = StoreState::Damaged;
    }
    sqlite3_close_v2(db);
    return state;
}

void RUVuzivezivDB::putStoreInPlace(const std::string& path, const std::string& seedPath)
{
    if (!platform::files::exists(path)) {
        platform::files::copyFile(seedPath, path);  // a failed copy leaves an empty store
        return;
    }
    const StoreState state = storeState(path);
    if (state == StoreState::NotCatalogue || state == StoreState::Damaged) replaceWithSeed(path, seedPath);
}

void RUVuzivezivDB::replaceWithSeed(const std::string& path, const std::string& seedPath)
{
    // A journal goes with its file: left behind, it would be played back into the seed's copy.
    const std::string aside = platform::files::setAside(path);
    if (aside.empty()) return;
    if (platform::files::exists(path + "-journal")) std::rename((path + "-journal").c_str(), (aside + "-journal").c_str());
    if (!platform::files::copyFile(seedPath, path)) {
        std::rename(aside.c_str(), path.c_str());  // no seed to take its place: better the old file
        return;
    }

    const auto favourites = readableFavourites(aside);
    if (favourites.empty()) return;
    sqlite3* db = openConnection(path, SQLITE_OPEN_READWRITE);
    if (!db) return;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    Statement insert;
    bool ok = prepare(db,
                      "INSERT INTO hd_wallpaper_images (id, small_link, large_link, category_id, isfavs) "
                      "VALUES (?, ?, ?, ?, 1) ON CONFLICT (id, category_id) DO UPDATE SET isfavs = 1",
                      insert);
    for (const auto& row : favourites) {
        if (!ok) break;
        sqlite3_reset(insert.handle);
        ok = bind(insert.handle, row) && sqlite3_step(insert.handle) == SQLITE_DONE;
    }
    sqlite3_finalize(std::exchange(insert.handle, nullptr));
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

void RUVuzivezivDB::setBusyTimeout(int milliseconds)
{
    busyTimeoutMs = milliseconds;
    if (auto& store = sharedStore()) sqlite3_busy_timeout(store->_database, milliseconds);
}

RUVuzivezivDB::RUVuzivezivDB()
    : RUVuzivezivDB(getDocumentDirectoryPath(std::string("RUVuziveziv") + "." + "sqlite"))
{
}

RUVuzivezivDB::RUVuzivezivDB(const std::string& path) : path_(path) { open(); }

RUVuzivezivDB::~RUVuzivezivDB() { sqlite3_close_v2(_database); }

void RUVuzivezivDB::open()
{
    sqlite3_open(path_.c_str(), &_database);
    // Another connection's short write (a second copy of the app, a backup) is waited out.
    sqlite3_busy_timeout(_database, busyTimeoutMs);
}

bool RUVuzivezivDB::failed()
{
    if (_database && isDamage(sqlite3_errcode(_database))) damaged_ = true;
    if (batchDepth_ == 0) replaceIfDamaged();
    return false;
}

void RUVuzivezivDB::replaceIfDamaged()
{
    if (!damaged_) return;
    damaged_ = false;
    const auto seed = platform::Bundle::main().pathForResource("RUVuziveziv", "sqlite");
    if (!seed) return;
    sqlite3_close_v2(_database);
    _database = nullptr;
    replaceWithSeed(path_, *seed);
    open();
}

// ---- Runners ----

bool RUVuzivezivDB::run(const std::string& sql, const std::vector<std::string>& values)
{
    {
        Statement statement;
        if (prepare(_database, sql, values, statement) && sqlite3_step(statement.handle) == SQLITE_DONE) return true;
    }
    return failed();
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
        if (prepare(_database, sql, values, statement) && eachRow(statement.handle, add)) return true;
    }
    return failed();
}

std::int32_t RUVuzivezivDB::insertStatementExicute(const std::string& sql, const std::vector<std::string>& values)
{
    if (!run(sql, values)) return 0;
    return static_cast<std::int32_t>(sqlite3_last_insert_rowid(_database));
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
    if (--batchDepth_ == 0) replaceIfDamaged();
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
            ok = run("UPDATE hd_wallpaper_groups SET name = ?, priority = ?, is_active = ? WHERE id = ?",
                     {fields[0], fields[1], fields[2], id});
        else
            ok = run("INSERT INTO hd_wallpaper_groups (id, name, priority, is_active) VALUES (?, ?, ?, ?)",
                     {id, fields[0], fields[1], fields[2]});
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
        const bool ok =
            !existing.empty()
                ? run("UPDATE hd_wallpaper_categories SET name = ?, icon = ?, priority = ?, group_id = ?, "
                      "is_active = ? WHERE id = ?",
                      {f[0], f[1], f[2], f[3], f[4], id})
                : run("INSERT INTO hd_wallpaper_categories (id, name, icon, priority, isnew, group_id, is_active) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?)",
                      {id, f[0], f[1], f[2], status, f[3], f[4]});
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

void RUVuzivezivDB::resetNewCategories() { run("UPDATE hd_wallpaper_categories SET isnew = 0", {}); }

// ---- Image lists ----

void RUVuzivezivDB::insertCategoryImage(const json& images)
{
    if (!images.is_array() || !beginBatch()) return;
    bool ok = true;
    {
        // One statement for the whole list, bound again for each wallpaper: preparing it per row
        // cost more than the inserts themselves. A wallpaper already stored in this category keeps
        // its row, and with it its favourite mark.
        Statement insert;
        ok = prepare(_database,
                     "INSERT INTO hd_wallpaper_images (id, small_link, large_link, category_id) VALUES (?, ?, ?, ?) "
                     "ON CONFLICT (id, category_id) DO NOTHING",
                     insert) ||
             failed();
        for (const json& item : images) {
            if (!ok) break;
            // A wallpaper without its id or category cannot be found again; it is not stored.
            if (!item.is_object() || !hasKeys(item, {"id", "category_id"})) continue;
            // Null values go in as "0", as replaceNullObject makes them.
            const auto values = texts(item, {"id", "small_link", "large_link", "category_id"});
            sqlite3_reset(insert.handle);
            ok = (bind(insert.handle, values) && sqlite3_step(insert.handle) == SQLITE_DONE) || failed();
        }
    }
    endBatch(ok);
}

json RUVuzivezivDB::getCategoyWiseImages(const std::string& categoryId)
{
    return retrieveQueryExecute("SELECT * FROM hd_wallpaper_images WHERE category_id = ?", {categoryId});
}

void RUVuzivezivDB::updateCategorySyncStatus(const std::string& categoryId)
{
    run("UPDATE hd_wallpaper_categories SET sync_time = ? WHERE id = ?",
        {platform::Dates::formatGmt(platform::Dates::now()), categoryId});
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
    if (stamp && platform::Dates::secondsSince(*stamp) < kListLifetime) return false;

    if (categoryId == kHomeCategory) deleteHomeCategoryData(categoryId);
    return true;
}

void RUVuzivezivDB::deleteHomeCategoryData(const std::string& categoryId)
{
    run("DELETE FROM hd_wallpaper_images WHERE category_id = ? AND isfavs IS NOT 1", {categoryId});
}

// ---- Favourites ----

json RUVuzivezivDB::getWallaperFavsData()
{
    return retrieveQueryExecute("SELECT * FROM hd_wallpaper_images WHERE isfavs = 1");
}

bool RUVuzivezivDB::updateFavsStatus_withType(const std::string& imageId, const std::string& status)
{
    return run("UPDATE hd_wallpaper_images SET isfavs = ? WHERE id = ?", {status, imageId}) &&
           sqlite3_changes(_database) > 0;
}
