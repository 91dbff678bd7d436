#include "catalogue/RUVuzivezivDB.h"

#include <sqlite3.h>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Paths.h"

namespace {

std::shared_ptr<RUVuzivezivDB>& sharedStore()
{
    static std::shared_ptr<RUVuzivezivDB> store;
    return store;
}

// Finalizes on every path out of a runner.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

// Prepares `sql` and binds every value as text. Fails when the number of "?" differs from the
// number of values, so a statement never runs with a place left unbound.
bool prepare(sqlite3* db, const std::string& sql, const std::vector<std::string>& values, Statement& statement)
{
    if (!db) return false;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement.handle, nullptr) != SQLITE_OK)
        return false;
    if (!statement.handle) return false;  // no statement in the text
    if (sqlite3_bind_parameter_count(statement.handle) != static_cast<int>(values.size())) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (sqlite3_bind_text(statement.handle, static_cast<int>(i + 1), values[i].data(),
                              static_cast<int>(values[i].size()), SQLITE_TRANSIENT) != SQLITE_OK)
            return false;
    }
    return true;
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

bool RUVuzivezivDB::isCatalogueStore(const std::string& path)
{
    sqlite3* db = nullptr;
    // Read-write (never create): a write cut short by a killed process left a hot journal, which
    // only a writable connection can roll back; read-only, the store would look broken and be
    // replaced, favourites and all.
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    // Preparing a statement that names every column the store uses checks tables and columns.
    for (const char* sql : {"SELECT id, name, priority, is_active FROM hd_wallpaper_groups",
                            "SELECT id, name, icon, priority, isnew, group_id, is_active, sync_time "
                            "FROM hd_wallpaper_categories",
                            "SELECT id, small_link, large_link, category_id, isfavs FROM hd_wallpaper_images"}) {
        if (!ok) break;
        Statement statement;
        ok = prepare(db, sql, {}, statement);
    }
    sqlite3_close(db);
    return ok;
}

RUVuzivezivDB::RUVuzivezivDB()
    : RUVuzivezivDB(getDocumentDirectoryPath(std::string("RUVuziveziv") + "." + "sqlite"))
{
}

RUVuzivezivDB::RUVuzivezivDB(const std::string& path) { sqlite3_open(path.c_str(), &_database); }

RUVuzivezivDB::~RUVuzivezivDB() { sqlite3_close(_database); }

// ---- Runners ----

bool RUVuzivezivDB::run(const std::string& sql, const std::vector<std::string>& values)
{
    Statement statement;
    return prepare(_database, sql, values, statement) && sqlite3_step(statement.handle) == SQLITE_DONE;
}

bool RUVuzivezivDB::query(const std::string& sql, const std::vector<std::string>& values, json& rows)
{
    rows = json::array();
    Statement statement;
    if (!prepare(_database, sql, values, statement)) return false;
    int rc;
    while ((rc = sqlite3_step(statement.handle)) == SQLITE_ROW) {
        json row = json::object();
        const int columns = sqlite3_column_count(statement.handle);
        for (int i = 0; i < columns; ++i) {
            const char* name = sqlite3_column_name(statement.handle, i);
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, i));
            const int bytes = sqlite3_column_bytes(statement.handle, i);
            row[name ? name : ""] = value ? std::string(value, static_cast<std::size_t>(bytes)) : std::string("(null)");
        }
        rows.push_back(std::move(row));
    }
    return rc == SQLITE_DONE;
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
bool RUVuzivezivDB::beginBatch() { return run("SAVEPOINT batch", {}); }

void RUVuzivezivDB::endBatch(bool commit)
{
    if (!commit) run("ROLLBACK TO batch", {});
    run("RELEASE batch", {});
}

// ---- Groups and categories ----

void RUVuzivezivDB::insertRuVuzivezivGroups_wihtNewStatus(const json& groups, const std::string& status)
{
    if (!groups.is_array() || !beginBatch()) return;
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
    endBatch(ok);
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
    for (const json& item : images) {
        // A wallpaper without its id or category cannot be found again; it is not stored.
        if (!item.is_object() || !hasKeys(item, {"id", "category_id"})) continue;
        const json image = replaceNullObject(item);
        // A wallpaper already stored in this category keeps its row, and with it its favourite mark.
        ok = run("INSERT INTO hd_wallpaper_images (id, small_link, large_link, category_id) VALUES (?, ?, ?, ?) "
                 "ON CONFLICT (id, category_id) DO NOTHING",
                 texts(image, {"id", "small_link", "large_link", "category_id"}));
        if (!ok) break;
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
