#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "tests/support/StoreFiles.h"
#include "tests/support/TestLoop.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

// The seed the build made, where start-up finds it.
fs::path seedPath()
{
    return platform::Bundle::main().pathForResource("RUVuziveziv", "sqlite").value_or("no seed in the bundle");
}

fs::path makeTempDir()
{
    std::string pattern = (fs::temp_directory_path() / "hdw-store-XXXXXX").string();
    return mkdtemp(pattern.data());
}

json category(const std::string& id, const std::string& groupId, const std::string& priority = "1",
              const std::string& active = "1")
{
    return {{"id", id}, {"name", "Category " + id}, {"icon", "http://icons.example/" + id + ".png"},
            {"priority", priority}, {"group_id", groupId}, {"is_active", active}};
}

json group(const std::string& id, const std::string& name, const std::string& priority, const std::string& active,
           json categories)
{
    return {{"id", id}, {"name", name}, {"priority", priority}, {"is_active", active}, {name, std::move(categories)}};
}

json image(const std::string& id, const std::string& categoryId)
{
    return {{"id", id}, {"small_link", "http://img.example/s/" + id + ".jpg"},
            {"large_link", "http://img.example/l/" + id + ".jpg"}, {"category_id", categoryId},
            {"no_of_View", "3"}, {"no_of_download", "1"}};
}

std::vector<std::string> column(const json& rows, const std::string& key)
{
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.value(key, "<missing>"));
    return out;
}

}  // namespace

// A fresh copy of the seed store as the shared store, on a virtual clock.
class StoreTest : public testing_support::VirtualLoopTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(seedPath())) << seedPath();
        dir_ = makeTempDir();
        path_ = (dir_ / "RUVuziveziv.sqlite").string();
        fs::copy_file(seedPath(), path_);
        store_ = RUVuzivezivDB::openDatabaseAtPath(path_);
    }
    void TearDown() override
    {
        store_.reset();
        RUVuzivezivDB::resetDatabase();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    RUVuzivezivDB& db() { return *store_; }

    // What the catalogue sync does with a reply's groups.
    void sync(const json& groups)
    {
        db().resetNewCategories();
        const bool hadCatalogue = !db().getRuVuzivezivsCategories().empty();
        db().insertRuVuzivezivGroups_wihtNewStatus(groups, hadCatalogue ? "1" : "0");
    }

    json categoryRow(const std::string& id)
    {
        const json rows = db().retrieveQueryExecute("SELECT * FROM hd_wallpaper_categories WHERE id = ?", {id});
        return rows.empty() ? json() : rows[0];
    }

    // Makes every insert of the row `id` into `table` fail, as a full disk or a broken file would.
    void failInsertsOf(const std::string& table, int id)
    {
        db().insertStatementExicute("CREATE TRIGGER fail_" + table + " BEFORE INSERT ON " + table + " WHEN NEW.id = " +
                                    std::to_string(id) + " BEGIN SELECT RAISE(ABORT, 'injected'); END");
        ASSERT_EQ(db().retrieveQueryExecute("SELECT name FROM sqlite_master WHERE type = 'trigger'").size(), 1u);
    }

    json allRows(const std::string& table)
    {
        return db().retrieveQueryExecute("SELECT * FROM " + table + " ORDER BY rowid");
    }

    fs::path dir_;
    std::string path_;
    std::shared_ptr<RUVuzivezivDB> store_;
};

// ---- Connection and runners ----

TEST_F(StoreTest, SharedStoreIsOneObjectOnTheCachesPathAndWithoutSeedEveryStatementFailsUntilItIsPutBack)
{
    RUVuzivezivDB::resetDatabase();
    platform::AppHome::setRoot((dir_ / "home").string());
    const std::string storePath = RUVuzivezivDB::getDocumentDirectoryPath("RUVuziveziv.sqlite");
    EXPECT_EQ(storePath, platform::AppHome::cachesDirectory() + "/RUVuziveziv.sqlite");

    auto first = RUVuzivezivDB::database();
    EXPECT_EQ(first, RUVuzivezivDB::database());

    // No seed was copied: reads are empty, writes fail, and no empty store takes the seed's place.
    EXPECT_EQ(first->getRuVuzivezivsCategories(), json::array());
    EXPECT_EQ(first->getCategoyWiseImages("0"), json::array());
    EXPECT_EQ(first->insertStatementExicute("INSERT INTO hd_wallpaper_groups (id) VALUES (?)", {"1"}), 0);
    EXPECT_FALSE(first->insertCategoryImage(json::array({image("1", "0")})));
    EXPECT_TRUE(first->isCategoryDataLoad("0"));
    EXPECT_FALSE(fs::exists(storePath));

    // Missing, then empty (as an older open left it): the seed is put back and the store works.
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        if (empty) {
            first.reset();
            RUVuzivezivDB::resetDatabase();
            fs::remove(storePath);
            std::ofstream(storePath).close();
            first = RUVuzivezivDB::database();
        }
        EXPECT_TRUE(first->putSeedBackIfMissing());
        EXPECT_FALSE(first->putSeedBackIfMissing());
        EXPECT_TRUE(first->insertCategoryImage(json::array({image("1", "0")})));
        EXPECT_EQ(first->getCategoyWiseImages("0").size(), 1u);
        EXPECT_FALSE(fs::exists(storePath + ".damaged"));
    }
    RUVuzivezivDB::resetDatabase();
}

TEST_F(StoreTest, RunnersBindValuesAndReadEverythingAsText)
{
    EXPECT_EQ(db().insertStatementExicute("INSERT INTO hd_wallpaper_categories (id, name, priority, group_id, is_active) "
                                          "VALUES (?, ?, ?, ?, ?)",
                                          {"5", "Nature", "12", "19", "1"}),
              2);  // the row id: the seed's home row has the first
    const json row = categoryRow("5");
    EXPECT_EQ(row["id"], "5");
    EXPECT_EQ(row["priority"], "12");
    EXPECT_EQ(row["isnew"], "0");
    EXPECT_EQ(row["icon"], "(null)");
    EXPECT_EQ(row["sync_time"], "(null)");
    EXPECT_EQ(row.size(), 8u);

    // "1" bound as text equals the stored number.
    EXPECT_EQ(db().retrieveQueryExecute("SELECT id FROM hd_wallpaper_categories WHERE is_active = ? AND group_id = ?",
                                        {"1", "19"}),
              json::parse(R"([{"id": "5"}])"));
    const json none = db().retrieveQueryExecute("SELECT * FROM hd_wallpaper_categories WHERE id = ?", {"6"});
    EXPECT_TRUE(none.is_array());
    EXPECT_TRUE(none.empty());

    // Numbers a reply carries as numbers are stored as their text.
    db().insertRUVuzivezivCategory_wihtNewStatus(
        json::parse(R"([{"id": 7, "name": "Seven", "icon": null, "priority": 3, "group_id": 19, "is_active": true}])"),
        "1");
    const json seven = categoryRow("7");
    EXPECT_EQ(seven["priority"], "3");
    EXPECT_EQ(seven["icon"], "0");
    EXPECT_EQ(seven["is_active"], "1");
    EXPECT_EQ(seven["isnew"], "1");
}

TEST_F(StoreTest, FailingStatementsReturnZeroOrNothingAndChangeNothing)
{
    sync(json::array({group("19", "Main", "1", "1", json::array({category("5", "19")}))}));
    const json before = allRows("hd_wallpaper_categories");

    struct Case {
        const char* sql;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"INSERT INTO hd_wallpaper_categories (id, name) VALUES (?, ?)", {"5", "duplicate key"}},
        {"UPDATE hd_wallpaper_categorie SET name = ?", {"no such table"}},
        {"UPDATE hd_wallpaper_categories SET name = ? WHERE id = ?", {"one value short"}},
        {"UPDATE hd_wallpaper_categories SET name = 'x'", {"one value too many"}},
        {"not sql at all", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db().insertStatementExicute(c.sql, c.values), 0) << c.sql;
        EXPECT_EQ(db().retrieveQueryExecute(c.sql, c.values), json::array()) << c.sql;
    }
    EXPECT_EQ(allRows("hd_wallpaper_categories"), before);
}

TEST_F(StoreTest, ReplaceNullObjectReplacesTopLevelNullsOnly)
{
    const json record = json::parse(R"({"id": "7", "name": null, "list": [null], "inner": {"a": null}})");
    EXPECT_EQ(db().replaceNullObject(record),
              json::parse(R"({"id": "7", "name": "0", "list": [null], "inner": {"a": null}})"));
    EXPECT_TRUE(record["name"].is_null());
}

// ---- Groups, categories and sections ----

TEST_F(StoreTest, OnlyCategoriesAddedToAnExistingCatalogueAreNew)
{
    // The seed's home row comes first and is never new.
    sync(json::array({group("19", "Main", "1", "1", json::array({category("5", "19"), category("6", "19")}))}));
    EXPECT_THAT(column(allRows("hd_wallpaper_categories"), "isnew"), ElementsAre("0", "0", "0"));

    db().updateCategorySyncStatus("5");
    const std::string stamp = categoryRow("5")["sync_time"];

    json renamed = category("5", "19", "4");
    renamed["name"] = "Renamed";
    sync(json::array({group("19", "Main", "1", "1", json::array({renamed, category("6", "19"), category("8", "19")}))}));
    EXPECT_THAT(column(allRows("hd_wallpaper_categories"), "isnew"), ElementsAre("0", "0", "0", "1"));
    EXPECT_EQ(categoryRow("5")["name"], "Renamed");
    EXPECT_EQ(categoryRow("5")["priority"], "4");
    EXPECT_EQ(categoryRow("5")["sync_time"], stamp);

    // The next sync clears the mark even when it brings nothing new.
    sync(json::array({group("19", "Main", "1", "1", json::array())}));
    EXPECT_THAT(column(allRows("hd_wallpaper_categories"), "isnew"), ElementsAre("0", "0", "0", "0"));
}

TEST_F(StoreTest, SectionsHoldActiveGroupsAndTheirActiveCategoriesByNumericPriority)
{
    sync(json::array({
        group("1", "Tenth", "10", "1", json::array({category("11", "1", "2"), category("12", "1", "10"),
                                                    category("13", "1", "9"), category("14", "1", "1", "0")})),
        group("2", "Ninth", "9", "1", json::array({category("21", "2", "1", "0")})),
        group("3", "Hidden", "1", "0", json::array({category("31", "3")})),
    }));
    const json sections = db().getRuVuzivezivsCategories();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0]["name"], "Ninth");
    EXPECT_EQ(sections[0]["Ninth"], json::array());
    EXPECT_EQ(sections[1]["name"], "Tenth");
    EXPECT_THAT(column(sections[1]["Tenth"], "id"), ElementsAre("11", "13", "12"));
    EXPECT_EQ(sections[1]["Tenth"][0]["icon"], "http://icons.example/11.png");

    // A group switched off by a later sync disappears with its categories; rows are kept.
    sync(json::array({group("1", "Tenth", "10", "0", json::array())}));
    EXPECT_THAT(column(db().getRuVuzivezivsCategories(), "name"), ElementsAre("Ninth"));
    EXPECT_FALSE(categoryRow("11").is_null());
}

TEST_F(StoreTest, AGroupWriteThatFailsPartWayLeavesTheCatalogueAsItWas)
{
    sync(json::array({group("19", "Main", "1", "1", json::array({category("5", "19")}))}));
    const json groups = allRows("hd_wallpaper_groups");
    const json categories = allRows("hd_wallpaper_categories");

    failInsertsOf("hd_wallpaper_categories", 99);
    sync(json::array({group("19", "Renamed", "1", "1", json::array({category("6", "19")})),
                      group("20", "Second", "2", "1", json::array({category("7", "20"), category("99", "20")}))}));
    EXPECT_EQ(allRows("hd_wallpaper_groups"), groups);
    // resetNewCategories ran before the failed write; the catalogue itself is untouched.
    EXPECT_EQ(allRows("hd_wallpaper_categories"), categories);
}

// ---- Image lists and freshness ----

TEST_F(StoreTest, StoringAListAgainAddsNoRowsKeepsFavouritesAndTakesItsLinks)
{
    const json list = json::array({image("1", "5"), image("2", "5"), image("3", "5")});
    db().insertCategoryImage(list);
    db().updateFavsStatus_withType("2", "1");
    db().insertCategoryImage(list);
    // A list refreshed from the server moves a wallpaper to new links: the stored row follows.
    json moved = image("2", "5");
    moved["small_link"] = "http://cdn.example/s/2.jpg";
    moved["large_link"] = "http://cdn.example/l/2.jpg";
    db().insertCategoryImage(json::array({moved, image("4", "5")}));

    const json rows = db().getCategoyWiseImages("5");
    EXPECT_THAT(column(rows, "id"), ElementsAre("1", "2", "3", "4"));
    EXPECT_THAT(column(rows, "isfavs"), ElementsAre("0", "1", "0", "0"));
    EXPECT_THAT(column(rows, "small_link"), ElementsAre("http://img.example/s/1.jpg", "http://cdn.example/s/2.jpg",
                                                        "http://img.example/s/3.jpg", "http://img.example/s/4.jpg"));
    EXPECT_EQ(rows[1]["large_link"], "http://cdn.example/l/2.jpg");
    EXPECT_EQ(rows[0].count("no_of_View"), 0u);  // counts are not stored
    // The favourites list shows the wallpaper where it now is.
    EXPECT_EQ(db().getWallaperFavsData()[0]["small_link"], "http://cdn.example/s/2.jpg");
}

TEST_F(StoreTest, AnImageListIsStoredWholeOrNotAtAll)
{
    failInsertsOf("hd_wallpaper_images", 13);
    db().insertCategoryImage(json::array({image("11", "5"), image("12", "5"), image("13", "5"), image("14", "5")}));
    EXPECT_EQ(db().getCategoyWiseImages("5"), json::array());

    // Records that cannot be keyed are skipped, not failures.
    json noCategory = image("15", "5");
    noCategory.erase("category_id");
    db().insertCategoryImage(json::array({image("11", "5"), noCategory, json("not a record"), image("12", "5")}));
    EXPECT_THAT(column(db().getCategoyWiseImages("5"), "id"), ElementsAre("11", "12"));
}

TEST_F(StoreTest, ListIsFreshUntil86400SecondsAfterItsStamp)
{
    sync(json::array({group("19", "Main", "1", "1", json::array({category("5", "19"), category("6", "19")}))}));
    db().insertCategoryImage(json::array({image("1", "5")}));
    EXPECT_TRUE(db().isCategoryDataLoad("5")) << "no stamp yet";

    db().updateCategorySyncStatus("5");
    EXPECT_EQ(categoryRow("5")["sync_time"], "2023-11-14 22:13:20");
    EXPECT_FALSE(db().isCategoryDataLoad("5"));
    advance(86399);
    EXPECT_FALSE(db().isCategoryDataLoad("5"));
    advance(1);
    EXPECT_TRUE(db().isCategoryDataLoad("5"));
    EXPECT_EQ(db().getCategoyWiseImages("5").size(), 1u) << "only the home list is cleared";

    db().updateCategorySyncStatus("6");
    EXPECT_TRUE(db().isCategoryDataLoad("6")) << "stamped but nothing stored";
    db().insertCategoryImage(json::array({image("1", "77")}));
    EXPECT_TRUE(db().isCategoryDataLoad("77")) << "images but no category row";

    // A stamp ahead of the clock (set ahead when it was made) is due too.
    for (const char* stamp :
         {"(null)", "", "2023-11-14", "2023-02-30 00:00:00", "2023-11-14T22:13:20", "2024-11-14 22:13:20"}) {
        db().insertStatementExicute("UPDATE hd_wallpaper_categories SET sync_time = ? WHERE id = ?", {stamp, "5"});
        EXPECT_TRUE(db().isCategoryDataLoad("5")) << stamp;
    }
}

TEST_F(StoreTest, StaleHomeListIsClearedButItsFavouritesStay)
{
    // The home category's row comes with the seed.
    db().insertCategoryImage(json::array({image("1", "0"), image("2", "0"), image("3", "0"), image("2", "5")}));
    db().updateFavsStatus_withType("2", "1");
    db().updateCategorySyncStatus("0");
    advance(86400);

    EXPECT_TRUE(db().isCategoryDataLoad("0"));
    EXPECT_THAT(column(db().getCategoyWiseImages("0"), "id"), ElementsAre("2"));
    EXPECT_THAT(column(db().getWallaperFavsData(), "category_id"), UnorderedElementsAre("0", "5"));

    // The grid stamps the category it shows even when that is the favourites: a home list made
    // only of kept favourites still has to be fetched.
    db().updateCategorySyncStatus("0");
    EXPECT_TRUE(db().isCategoryDataLoad("0"));

    db().insertCategoryImage(json::array({image("2", "0"), image("4", "0")}));
    EXPECT_FALSE(db().isCategoryDataLoad("0"));
    EXPECT_THAT(column(db().getCategoyWiseImages("0"), "isfavs"), ElementsAre("1", "0"));
}

TEST_F(StoreTest, FavouriteMarkCoversEveryCategoryHoldingTheImage)
{
    db().insertCategoryImage(json::array({image("7", "5"), image("8", "5")}));
    db().insertCategoryImage(json::array({image("7", "6")}));
    EXPECT_EQ(db().getWallaperFavsData(), json::array());

    db().updateFavsStatus_withType("7", "1");
    const json favourites = db().getWallaperFavsData();
    EXPECT_THAT(column(favourites, "id"), ElementsAre("7", "7"));
    EXPECT_THAT(column(favourites, "category_id"), UnorderedElementsAre("5", "6"));

    db().updateFavsStatus_withType("7", "0");
    EXPECT_EQ(db().getWallaperFavsData(), json::array());
    EXPECT_THAT(column(db().getCategoyWiseImages("5"), "isfavs"), ElementsAre("0", "0"));
}

// ---- Hostile and unusual text ----

TEST_F(StoreTest, ValuesAreStoredAndMatchedAsTheyAreNeverAsSql)
{
    const std::vector<std::string> values = {
        "O'Brien's \"best\"", "1 OR 1=1", "'; DROP TABLE hd_wallpaper_images; --", "0) OR (1=1",
        "Ünïcødé 壁紙 🌄", "%@ %s %n",
    };
    db().insertCategoryImage(json::array({image("1", "5"), image("2", "6")}));
    db().updateFavsStatus_withType("2", "1");
    const json untouched = allRows("hd_wallpaper_images");

    int n = 100;
    for (const auto& value : values) {
        SCOPED_TRACE(value);
        const std::string id = std::to_string(++n);
        json c = category(id, id);
        c["name"] = value;
        c["icon"] = value;
        sync(json::array({group(id, value, id, "1", json::array({c}))}));
        json img = image(value, id);
        img["small_link"] = value;
        db().insertCategoryImage(json::array({img}));

        const json stored = db().getCategoyWiseImages(id);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0]["id"], value);
        EXPECT_EQ(stored[0]["small_link"], value);
        EXPECT_EQ(categoryRow(id)["name"], value);
        EXPECT_EQ(categoryRow(id)["icon"], value);
        const json sections = db().getRuVuzivezivsCategories();
        ASSERT_FALSE(sections.empty());
        EXPECT_EQ(sections.back()["name"], value);
        EXPECT_EQ(sections.back()[value].size(), 1u);

        // Used as keys they match only themselves.
        EXPECT_EQ(db().getCategoyWiseImages(value), json::array());
        db().updateFavsStatus_withType(value, "1");
        EXPECT_THAT(column(db().getWallaperFavsData(), "id"), ElementsAre("2", value));
        db().updateFavsStatus_withType(value, "0");
        db().deleteHomeCategoryData(value);
        db().updateCategorySyncStatus(value);
        EXPECT_EQ(categoryRow(id)["sync_time"], "(null)");
    }
    // The rows that were there before are exactly as they were.
    const json after = allRows("hd_wallpaper_images");
    ASSERT_EQ(after.size(), untouched.size() + values.size());
    for (std::size_t i = 0; i < untouched.size(); ++i) EXPECT_EQ(after[i], untouched[i]);
}

// ---- The seed and the start-up check ----

TEST(CatalogueStoreFileTest, OnlyAFileWithTheCatalogueTablesCounts)
{
    EXPECT_EQ(RUVuzivezivDB::storeState(seedPath().string()), RUVuzivezivDB::StoreState::Sound);

    const fs::path dir = makeTempDir();
    const auto path = [&](const char* name) { return (dir / name).string(); };
    std::ofstream(path("empty.sqlite")).close();
    std::ofstream(path("text.sqlite")) << "this is not a database, not even close";
    std::ofstream(path("partial.sqlite")).close();  // the store opens a file, it never makes one
    {
        RUVuzivezivDB partial(path("partial.sqlite"));
        partial.insertStatementExicute("CREATE TABLE hd_wallpaper_groups (id, name, priority, is_active)");
        partial.insertStatementExicute("CREATE TABLE hd_wallpaper_categories (id, name, icon, priority)");
        partial.insertStatementExicute("CREATE TABLE hd_wallpaper_images (id, small_link, large_link, category_id, isfavs)");
    }
    // Copies of the seed that read like the catalogue but refuse the app's writes: the images
    // without the key their upsert names, and the groups as a view that takes the writes through
    // triggers.
    const auto changedSeed = [&](const char* name, std::initializer_list<const char*> changes) {
        fs::copy_file(seedPath(), path(name));
        RUVuzivezivDB store(path(name));
        for (const char* sql : changes) store.insertStatementExicute(sql);
    };
    changedSeed("no-key.sqlite", {"CREATE TABLE images AS SELECT * FROM hd_wallpaper_images", "DROP TABLE hd_wallpaper_images",
                                  "ALTER TABLE images RENAME TO hd_wallpaper_images"});
    changedSeed("view.sqlite",
                {"ALTER TABLE hd_wallpaper_groups RENAME TO groups", "CREATE VIEW hd_wallpaper_groups AS SELECT * FROM groups",
                 "CREATE TRIGGER add_group INSTEAD OF INSERT ON hd_wallpaper_groups BEGIN "
                 "INSERT INTO groups VALUES (NEW.id, NEW.name, NEW.priority, NEW.is_active); END",
                 "CREATE TRIGGER change_group INSTEAD OF UPDATE ON hd_wallpaper_groups BEGIN "
                 "UPDATE groups SET name = NEW.name WHERE id = OLD.id; END"});
    ASSERT_EQ(RUVuzivezivDB(path("view.sqlite")).retrieveQueryExecute("SELECT type FROM sqlite_master WHERE name = ?",
                                                                      {"hd_wallpaper_groups"}),
              json::parse(R"([{"type": "view"}])"));

    for (const char* name : {"empty.sqlite", "text.sqlite", "partial.sqlite", "missing.sqlite", "no-key.sqlite", "view.sqlite"})
        EXPECT_EQ(RUVuzivezivDB::storeState(path(name)), RUVuzivezivDB::StoreState::NotCatalogue) << name;
    EXPECT_FALSE(fs::exists(path("missing.sqlite")));
    EXPECT_EQ(fs::file_size(path("empty.sqlite")), 0u);

    // A store whose last write was cut short (process killed after the cache spilled into the
    // file) is still the user's store: the check rolls the write back instead of failing on it.
    const std::string store = path("store.sqlite");
    const std::string cutShort = path("cut-short.sqlite");
    fs::copy_file(seedPath(), store);
    {
        RUVuzivezivDB writer(store);
        writer.insertCategoryImage(json::array({image("1", "5")}));
        writer.updateFavsStatus_withType("1", "1");
        writer.insertStatementExicute("PRAGMA cache_size = 1");
        writer.insertStatementExicute("SAVEPOINT unfinished");
        writer.insertStatementExicute("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                      "INSERT INTO hd_wallpaper_images (id, small_link, category_id) "
                                      "SELECT i, hex(randomblob(40)), 5 FROM n");
        // The files as a killed process leaves them: no lock held, the journal hot.
        ASSERT_TRUE(fs::exists(store + "-journal"));
        fs::copy_file(store, cutShort);
        fs::copy_file(store + "-journal", cutShort + "-journal");
    }
    EXPECT_EQ(RUVuzivezivDB::storeState(cutShort), RUVuzivezivDB::StoreState::Sound);
    RUVuzivezivDB reopened(cutShort);
    const json favourites = reopened.getWallaperFavsData();
    EXPECT_THAT(column(favourites, "id"), ElementsAre("1"));
    EXPECT_EQ(reopened.getCategoyWiseImages("5").size(), 1u);

    // The seed holds the schema and only the home category's row: in no group, not active, not
    // stamped, so it is never listed and its list is fetched on first use.
    RUVuzivezivDB seed(seedPath().string());
    for (const char* table : {"hd_wallpaper_groups", "hd_wallpaper_images"})
        EXPECT_EQ(seed.retrieveQueryExecute(std::string("SELECT * FROM ") + table), json::array()) << table;
    const json categories = seed.retrieveQueryExecute("SELECT id, group_id, is_active, sync_time FROM hd_wallpaper_categories");
    EXPECT_EQ(categories, json::parse(R"j([{"id": "0", "group_id": "0", "is_active": "0", "sync_time": "(null)"}])j"));
    EXPECT_EQ(seed.getRuVuzivezivsCategories(), json::array());
    fs::remove_all(dir);
}

// ---- Busy, damaged and truncated store files ----

namespace {

// A copy of the seed with a catalogue and `favourites` favourite wallpapers (ids 1..n, category 5).
std::string storeWithFavourites(const fs::path& dir, int favourites, int others = 0)
{
    const std::string path = (dir / "RUVuziveziv.sqlite").string();
    fs::copy_file(seedPath(), path, fs::copy_options::overwrite_existing);
    RUVuzivezivDB store(path);
    EXPECT_TRUE(store.insertRuVuzivezivGroups_wihtNewStatus(
        json::array({group("19", "Nature", "1", "1", json::array({category("5", "19")}))}), "0"));
    json images = json::array();
    for (int i = 1; i <= favourites + others; ++i) images.push_back(image(std::to_string(i), "5"));
    store.insertCategoryImage(images);
    store.insertStatementExicute("UPDATE hd_wallpaper_images SET isfavs = 1 WHERE id <= ?", {std::to_string(favourites)});
    return path;
}

std::string bytesOf(const std::string& path) { return platform::files::read(path).value_or("<unreadable>"); }

std::vector<std::string> favouriteIds(const std::string& path)
{
    RUVuzivezivDB store(path);
    std::vector<std::string> ids = column(store.getWallaperFavsData(), "id");
    std::sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return std::stoi(a) < std::stoi(b); });
    return ids;
}

// While it lives, SQLite meets trouble with one store file, known by its inode (so a seed copied to
// its path later behaves as usual), or with every file when no path is given: reads that answer
// SQLITE_NOMEM (all of them, or only the first `times`), opens that are read-only, as for a
// read-only file opened by its owner, or syncs that fail, as on a full or failing disk.
class StoreFileTrouble {
public:
    enum Kind { OutOfMemoryReads, ReadOnlyOpens, FailingSyncs };
    explicit StoreFileTrouble(Kind kind, const std::string& path = "", int times = -1)
        : kind_(kind), base_(sqlite3_vfs_find(nullptr)), vfs_(*base_), inode_(path.empty() ? 0 : inodeOf(path)),
          times_(times)
    {
        active_ = this;
        vfs_.zName = "store-file-trouble";
        vfs_.xOpen = &open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~StoreFileTrouble()
    {
        sqlite3_vfs_register(base_, 1);
        sqlite3_vfs_unregister(&vfs_);
        active_ = nullptr;
    }
    StoreFileTrouble(const StoreFileTrouble&) = delete;
    StoreFileTrouble& operator=(const StoreFileTrouble&) = delete;

private:
    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        StoreFileTrouble* self = active_;
        const bool hit = !self->inode_ || (name && inodeOf(name) == self->inode_);
        if (hit && self->kind_ == ReadOnlyOpens)
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        const int rc = self->base_->xOpen(self->base_, name, file, flags, outFlags);
        if (rc != SQLITE_OK || !hit || !file->pMethods || self->kind_ == ReadOnlyOpens) return rc;
        self->methods_ = *file->pMethods;
        self->read_ = file->pMethods->xRead;
        if (self->kind_ == OutOfMemoryReads)
            self->methods_.xRead = [](sqlite3_file* f, void* into, int amount, sqlite3_int64 offset) {
                if (active_->times_ == 0) return active_->read_(f, into, amount, offset);
                if (active_->times_ > 0) --active_->times_;
                return SQLITE_NOMEM;
            };
        else
            self->methods_.xSync = [](sqlite3_file*, int) { return SQLITE_IOERR_FSYNC; };
        file->pMethods = &self->methods_;
        return rc;
    }
    static ino_t inodeOf(const std::string& path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    static inline StoreFileTrouble* active_ = nullptr;
    Kind kind_;
    sqlite3_vfs* base_;
    sqlite3_vfs vfs_;
    sqlite3_io_methods methods_{};
    int (*read_)(sqlite3_file*, void*, int, sqlite3_int64) = nullptr;
    ino_t inode_;
    int times_;
};

}  // namespace

using StoreState = RUVuzivezivDB::StoreState;
using testing_support::descriptorsOpenOn;
using testing_support::ShortStoreBusyWait;
using testing_support::storePageSize;
using testing_support::storeRootPage;

TEST(StoreFileTest, AStoreHeldByAnotherConnectionIsKeptWithItsFavourites)
{
    ShortStoreBusyWait shortWait;
    const fs::path dir = makeTempDir();
    const std::string path = storeWithFavourites(dir, 3);
    const std::string before = bytesOf(path);
    RUVuzivezivDB other(path);
    other.insertStatementExicute("BEGIN EXCLUSIVE");

    EXPECT_EQ(RUVuzivezivDB::storeState(path), StoreState::BusyUndecided);
    RUVuzivezivDB::putStoreInPlace(path, seedPath().string());
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_FALSE(fs::exists(path + ".damaged"));

    // While it is held, reads come back empty and writes are refused, and nothing is replaced.
    RUVuzivezivDB app(path);
    EXPECT_EQ(app.getWallaperFavsData(), json::array());
    EXPECT_FALSE(app.updateFavsStatus_withType("1", "0"));
    EXPECT_FALSE(app.insertRuVuzivezivGroups_wihtNewStatus(json::array({group("20", "Sea", "2", "1", json::array())}), "1"));
    other.insertStatementExicute("COMMIT");
    EXPECT_THAT(column(app.getWallaperFavsData(), "id"), UnorderedElementsAre("1", "2", "3"));
    EXPECT_EQ(RUVuzivezivDB::storeState(path), StoreState::Sound);
    fs::remove_all(dir);
}

TEST(StoreFileTest, ACommitRefusedWhileAnotherConnectionReadsIsRolledBackAndLaterWritesLast)
{
    ShortStoreBusyWait shortWait;
    const fs::path dir = makeTempDir();
    const std::string path = storeWithFavourites(dir, 0, 2);
    auto app = std::make_unique<RUVuzivezivDB>(path);
    {
        // A reader in the middle of a transaction: the app may write, but not commit over it.
        RUVuzivezivDB reader(path);
        reader.insertStatementExicute("BEGIN");
        ASSERT_EQ(reader.getCategoyWiseImages("5").size(), 2u);
        EXPECT_FALSE(app->insertCategoryImage(json::array({image("9", "5")})));
        EXPECT_FALSE(app->insertRuVuzivezivGroups_wihtNewStatus(json::array({group("20", "Sea", "2", "1", json::array())}), "1"));
        reader.insertStatementExicute("COMMIT");
    }
    EXPECT_TRUE(app->updateFavsStatus_withType("1", "1"));
    EXPECT_TRUE(app->insertRuVuzivezivGroups_wihtNewStatus(json::array({group("21", "Sky", "3", "1", json::array())}), "1"));

    // Another connection sees exactly the writes reported as done, now and after the app is gone
    // (the refused image list was stored again before the favourite was marked).
    const auto expectStored = [&path] {
        RUVuzivezivDB other(path);
        EXPECT_THAT(column(other.getWallaperFavsData(), "id"), ElementsAre("1"));
        EXPECT_THAT(column(other.getRuVuzivezivsCategories(), "name"), ElementsAre("Nature", "Sky"));
        EXPECT_EQ(other.getCategoyWiseImages("5").size(), 3u);
    };
    expectStored();
    app.reset();
    expectStored();
    fs::remove_all(dir);
}

TEST(StoreFileTest, ADamagedTruncatedOrForeignStoreIsSetAsideAndTheSeedTakesItsFavourites)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
        StoreState state;
        std::vector<std::string> carried;
    };
    const auto pageOf = [](const char* table) {
        return [table](const std::string& path) { testing_support::damageStoreRoot(path, table); };
    };
    const auto truncateTo = [](std::function<std::uintmax_t(std::uintmax_t)> size) {
        return [size](const std::string& path) { fs::resize_file(path, size(fs::file_size(path))); };
    };
    const std::vector<Case> cases = {
        {"groups page", pageOf("hd_wallpaper_groups"), StoreState::Damaged, {"1", "2", "3"}},
        {"categories page", pageOf("hd_wallpaper_categories"), StoreState::Damaged, {"1", "2", "3"}},
        {"images page", pageOf("hd_wallpaper_images"), StoreState::Damaged, {}},
        {"0 bytes", truncateTo([](auto) { return 0; }), StoreState::NotCatalogue, {}},
        {"one page", [](const std::string& path) { fs::resize_file(path, storePageSize(path)); }, StoreState::Damaged, {}},
        {"half", truncateTo([](auto size) { return size / 2; }), StoreState::Damaged, {}},
        {"garbage header",
         [](const std::string& path) {
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file << "garbage, not the header of any database";
         },
         StoreState::NotCatalogue, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = makeTempDir();
        const std::string path = storeWithFavourites(dir, 3, 2);
        c.spoil(path);
        const std::string spoilt = bytesOf(path);
        EXPECT_EQ(RUVuzivezivDB::storeState(path), c.state);

        RUVuzivezivDB::putStoreInPlace(path, seedPath().string());
        // The spoilt file is kept as it was, beside the seed's copy with what could be read of it;
        // an empty one holds nothing to keep.
        if (spoilt.empty())
            EXPECT_FALSE(fs::exists(path + ".damaged"));
        else
            EXPECT_EQ(bytesOf(path + ".damaged"), spoilt);
        EXPECT_EQ(RUVuzivezivDB::storeState(path), StoreState::Sound);
        EXPECT_EQ(favouriteIds(path), c.carried);
        RUVuzivezivDB store(path);
        EXPECT_EQ(store.getRuVuzivezivsCategories(), json::array());
        for (const json& row : store.getWallaperFavsData()) {
            EXPECT_EQ(row["large_link"], "http://img.example/l/" + row["id"].get<std::string>() + ".jpg");
            EXPECT_EQ(row["category_id"], "5");
        }
        fs::remove_all(dir);
    }
}

// SQLite's heap capped at `extra` bytes above what it holds now, while this lives.
class SqliteHeapLimit {
public:
    explicit SqliteHeapLimit(sqlite3_int64 extra)
    {
        sqlite3_hard_heap_limit64(std::max<sqlite3_int64>(1, sqlite3_memory_used() + extra));  // 0 lifts it
    }
    ~SqliteHeapLimit() { sqlite3_hard_heap_limit64(0); }
    SqliteHeapLimit(const SqliteHeapLimit&) = delete;
    SqliteHeapLimit& operator=(const SqliteHeapLimit&) = delete;
};

// Out of memory said nothing of the file, but counted as damage: a sound store was set aside on
// every launch, and with less memory still its favourites were read as none and lost.
TEST(StoreFileTest, RunningOutOfMemoryDecidesNothingAboutTheStore)
{
    const auto expectKept = [](const std::string& path, const std::string& before) {
        EXPECT_FALSE(fs::exists(path + ".damaged"));
        EXPECT_TRUE(bytesOf(path) == before);
        EXPECT_EQ(RUVuzivezivDB::storeState(path), StoreState::Sound);
        EXPECT_THAT(favouriteIds(path), ElementsAre("1", "2", "3", "4"));
    };
    // What the store does at launch and in use, each with a sound store of 4 favourites.
    const std::function<void(const std::string&)> uses[] = {
        [](const std::string& path) { RUVuzivezivDB::putStoreInPlace(path, seedPath().string()); },
        [](const std::string& path) {
            RUVuzivezivDB store(path);
            store.getWallaperFavsData();
            store.updateFavsStatus_withType("1", "1");
            store.insertCategoryImage(json::array({image("1", "5")}));
        },
    };
    for (std::size_t use = 0; use < std::size(uses); ++use) {
        SCOPED_TRACE(use == 0 ? "at launch" : "in use");
        // Reads that fail: every one, or only the first.
        for (const int times : {-1, 1}) {
            SCOPED_TRACE(times < 0 ? "every read" : "one read");
            const fs::path dir = makeTempDir();
            const std::string path = storeWithFavourites(dir, 4);
            const std::string before = bytesOf(path);
            {
                StoreFileTrouble outOfMemory(StoreFileTrouble::OutOfMemoryReads, path, times);
                if (use == 0) {
                    EXPECT_EQ(RUVuzivezivDB::storeState(path), StoreState::BusyUndecided);
                }
                uses[use](path);
            }
            expectKept(path, before);
            fs::remove_all(dir);
        }
        // A heap too small for anything, then ever larger ones, up to one the store fits in (about
        // 140 kB at launch).
        const fs::path dir = makeTempDir();
        const std::string path = storeWithFavourites(dir, 4);
        const std::string before = bytesOf(path);
        for (sqlite3_int64 extra = 0; extra <= 160000; extra += 8000) {
            SCOPED_TRACE("heap limit +" + std::to_string(extra));
            {
                SqliteHeapLimit limit(extra);
                uses[use](path);
            }
            expectKept(path, before);
        }
        fs::remove_all(dir);
    }
}

// A favourites read that failed for want of memory or for a lock read as none: the seed took the
// damaged store's place and its favourites stayed only in the copy set aside.
TEST(StoreFileTest, AReplacementWhoseFavouritesCannotBeReadLeavesTheOldFileInPlace)
{
    ShortStoreBusyWait shortWait;
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "held by another connection" : "out of memory");
        const fs::path dir = makeTempDir();
        const std::string path = storeWithFavourites(dir, 3);
        testing_support::damageStoreRoot(path, "hd_wallpaper_groups");
        const std::string spoilt = bytesOf(path);
        {
            // Known by the file itself (its inode, its lock), so also once it is set aside.
            std::optional<StoreFileTrouble> outOfMemory;
            std::optional<RUVuzivezivDB> other;
            if (busy) {
                other.emplace(path);
                other->insertStatementExicute("BEGIN EXCLUSIVE");
            } else {
                outOfMemory.emplace(StoreFileTrouble::OutOfMemoryReads, path);
            }
            EXPECT_FALSE(RUVuzivezivDB::replaceWithSeed(path, seedPath().string()));
        }
        EXPECT_TRUE(bytesOf(path) == spoilt);
        EXPECT_FALSE(fs::exists(path + ".damaged"));
        RUVuzivezivDB::putStoreInPlace(path, seedPath().string());
        EXPECT_TRUE(bytesOf(path + ".damaged") == spoilt);
        EXPECT_THAT(favouriteIds(path), ElementsAre("1", "2", "3"));
        fs::remove_all(dir);
    }
}

// The seed, served through a FIFO: `meanwhile` runs once the store has begun to read it, before
// its copy can be put in place, as another instance's quicker start would; later reads find a
// plain file.
class SeedReadWhile {
public:
    SeedReadWhile(const fs::path& dir, std::function<void()> meanwhile) : path_((dir / "seed.sqlite").string())
    {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
        writer_ = std::thread([this, dir, meanwhile = std::move(meanwhile)] {
            const int fd = ::open(path_.c_str(), O_WRONLY);  // returns once the store opens it
            meanwhile();
            const std::string bytes = bytesOf(seedPath().string());  // less than a pipe holds
            EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            fs::copy_file(seedPath(), dir / "plain-seed");
            fs::rename(dir / "plain-seed", path_);
            ::close(fd);
        });
    }
    ~SeedReadWhile()
    {
        // A store that never read the seed leaves the writer waiting for a reader.
        const int unblock = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        writer_.join();
        if (unblock >= 0) ::close(unblock);
    }
    SeedReadWhile(const SeedReadWhile&) = delete;
    SeedReadWhile& operator=(const SeedReadWhile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::thread writer_;
};

// Two instances started on a fresh home: the slower one's seed copy was renamed over the store the
// quicker one had already opened, and everything that one stored went to a deleted file.
TEST(StoreFileTest, TheSeedGoesInPlaceOnlyWhereNothingIs)
{
    struct Case {
        const char* name;
        bool damagedAtFirst;    // else nothing is at the store's path
        bool appearsDamaged;    // the store that appears while the seed is read
        std::vector<std::string> favourites;
    };
    const Case cases[] = {
        {"a sound store appears", false, false, {"4", "5"}},
        {"a damaged store appears", false, true, {"4", "5"}},
        {"a sound store appears while a damaged one is replaced", true, false, {"1", "2", "3", "4", "5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = makeTempDir();
        const std::string path = (dir / "RUVuziveziv.sqlite").string();
        // Made in a folder of its own, to appear by a rename; its favourites are 4 and 5.
        fs::create_directory(dir / "other");
        const std::string other = storeWithFavourites(dir / "other", 0, 5);
        RUVuzivezivDB(other).insertStatementExicute("UPDATE hd_wallpaper_images SET isfavs = 1 WHERE id >= 4");
        if (c.appearsDamaged) testing_support::damageStoreRoot(other, "hd_wallpaper_groups");
        const std::string appearing = bytesOf(other);
        if (c.damagedAtFirst) {
            storeWithFavourites(dir, 3);
            testing_support::damageStoreRoot(path, "hd_wallpaper_groups");
        }
        {
            SeedReadWhile seed(dir, [&] { fs::rename(other, path); });
            RUVuzivezivDB::putStoreInPlace(path, seed.path());
        }
        EXPECT_EQ(fs::exists(path + ".damaged"), c.damagedAtFirst || c.appearsDamaged);
        if (!c.appearsDamaged && !c.damagedAtFirst) {
            EXPECT_TRUE(bytesOf(path) == appearing);
        }
        if (c.appearsDamaged) {
            EXPECT_TRUE(bytesOf(path + ".damaged") == appearing);
        }
        EXPECT_EQ(RUVuzivezivDB::storeState(path), StoreState::Sound);
        EXPECT_EQ(favouriteIds(path), c.favourites);
        // No copy of the seed was left behind.
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".hdw-tmp-"), std::string::npos) << entry.path();
        fs::remove_all(dir);
    }
}

TEST(StoreFileTest, ASecondDamageKeepsTheFirstCopySetAside)
{
    const fs::path dir = makeTempDir();
    std::vector<std::string> spoilt;
    for (int i = 0; i < 3; ++i) {
        const std::string path = storeWithFavourites(dir, 1 + i);
        testing_support::damageStoreRoot(path, "hd_wallpaper_groups");
        spoilt.push_back(bytesOf(path));
        RUVuzivezivDB::putStoreInPlace(path, seedPath().string());
        EXPECT_EQ(favouriteIds(path).size(), std::size_t(1 + i));
    }
    const std::string path = (dir / "RUVuziveziv.sqlite").string();
    EXPECT_TRUE(bytesOf(path + ".damaged") == spoilt[0]);
    EXPECT_TRUE(bytesOf(path + ".damaged-2") == spoilt[1]);
    EXPECT_TRUE(bytesOf(path + ".damaged-3") == spoilt[2]);
    fs::remove_all(dir);
}

// A commit that fails (a disk that cannot sync) left the seed without the favourites: the damaged
// file stays in place instead, favourites and all, for the next launch to try again. In a process
// of its own: after the failed sync SQLite keeps the seed copy's file locked for the rest of the
// process, and a later file given the same inode number would read as locked.
static void replaceWithSeedWhileSyncsFail()
{
    const fs::path dir = makeTempDir();
    const std::string path = storeWithFavourites(dir, 3);
    testing_support::damageStoreRoot(path, "hd_wallpaper_categories");
    const std::string spoilt = bytesOf(path);
    bool replaced;
    {
        StoreFileTrouble failingSyncs(StoreFileTrouble::FailingSyncs);
        replaced = RUVuzivezivDB::replaceWithSeed(path, seedPath().string());
    }
    const bool kept = !replaced && bytesOf(path) == spoilt && !fs::exists(path + ".damaged") &&
                      !fs::exists(path + "-journal") && favouriteIds(path) == std::vector<std::string>{"1", "2", "3"};
    fs::remove_all(dir);
    std::fprintf(stderr, kept ? "old file kept\n" : "replaced %d, the old file lost\n", replaced);
    std::_Exit(kept ? 0 : 1);
}

TEST(StoreFileTest, FavouritesThatCannotBeCarriedOverLeaveTheOldFileInPlace)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(replaceWithSeedWhileSyncsFail(), testing::ExitedWithCode(0), "old file kept");
}

// Stores that read well but refuse the app's writes were kept for good, every write failing on
// every launch.
TEST(StoreFileTest, AStoreThatRefusesTheAppsWritesIsSetAsideAndTheSeedTakesItsFavourites)
{
    // A table made again as `create` says, with its rows.
    const auto remake = [](const char* table, const std::string& create, const std::string& columns) {
        return [=](const std::string& path) {
            RUVuzivezivDB store(path);
            for (const std::string& sql : {std::string("ALTER TABLE ") + table + " RENAME TO old", create,
                                           std::string("INSERT INTO ") + table + " SELECT " + columns + " FROM old",
                                           std::string("DROP TABLE old")})
                store.insertStatementExicute(sql);
            ASSERT_EQ(store.retrieveQueryExecute("SELECT name FROM sqlite_master WHERE name = 'old'"), json::array());
        };
    };
    const auto trigger = [](const std::string& body) {
        return [=](const std::string& path) {
            RUVuzivezivDB(path).insertStatementExicute("CREATE TRIGGER spoil " + body);
        };
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
        std::vector<std::string> carried;
    };
    const std::vector<std::string> all = {"1", "2", "3"};
    const std::vector<Case> cases = {
        {"read-only file", [](const std::string&) {}, all},
        {"trigger", trigger("BEFORE INSERT ON hd_wallpaper_groups BEGIN SELECT RAISE(ABORT, 'no'); END"), all},
        // Stores that take writes and drop them, with no error.
        {"trigger that ignores inserts",
         trigger("BEFORE INSERT ON hd_wallpaper_categories BEGIN SELECT RAISE(IGNORE); END"), all},
        {"trigger that deletes what was inserted",
         trigger("AFTER INSERT ON hd_wallpaper_categories BEGIN "
                 "DELETE FROM hd_wallpaper_categories WHERE id = NEW.id; END"),
         all},
        {"trigger that undoes a favourite",
         trigger("AFTER UPDATE OF isfavs ON hd_wallpaper_images BEGIN "
                 "UPDATE hd_wallpaper_images SET isfavs = 0 WHERE rowid = NEW.rowid; END"),
         all},
        {"NOT NULL column without a default",
         remake("hd_wallpaper_groups",
                "CREATE TABLE hd_wallpaper_groups (id INT NOT NULL PRIMARY KEY, name TEXT, priority INT, is_active INT, "
                "extra TEXT NOT NULL)",
                "*, ''"),
         all},
        {"CHECK",
         remake("hd_wallpaper_categories",
                "CREATE TABLE hd_wallpaper_categories (id INT NOT NULL PRIMARY KEY, name TEXT, icon TEXT, priority INT, "
                "isnew INT NOT NULL DEFAULT 0 CHECK (isnew = 0), group_id INT, is_active INT, sync_time TEXT)",
                "*"),
         all},
        {"STRICT with a BLOB column",
         remake("hd_wallpaper_groups",
                "CREATE TABLE hd_wallpaper_groups (id INT NOT NULL PRIMARY KEY, name BLOB, priority INT, is_active INT) STRICT",
                "id, CAST(name AS BLOB), priority, is_active"),
         all},
        {"folder", [](const std::string& path) { fs::remove(path); fs::create_directory(path); }, {}},
        {"FIFO", [](const std::string& path) { fs::remove(path); ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = makeTempDir();
        const std::string path = storeWithFavourites(dir, 3, 2);
        c.spoil(path);
        {
            std::optional<StoreFileTrouble> readOnly;
            if (c.name == std::string("read-only file")) readOnly.emplace(StoreFileTrouble::ReadOnlyOpens, path);
            EXPECT_EQ(RUVuzivezivDB::storeState(path), StoreState::NotWritable);
            RUVuzivezivDB::putStoreInPlace(path, seedPath().string());
        }
        EXPECT_TRUE(fs::exists(path + ".damaged"));
        EXPECT_EQ(RUVuzivezivDB::storeState(path), StoreState::Sound);
        EXPECT_EQ(favouriteIds(path), c.carried);
        EXPECT_TRUE(RUVuzivezivDB(path).insertRuVuzivezivGroups_wihtNewStatus(
            json::array({group("19", "Nature", "1", "1", json::array({category("5", "19")}))}), "0"));
        fs::remove_all(dir);
    }
}

// A folder or FIFO at the journal's path made every write fail (a FIFO blocked the first read for
// good); the store itself is sound and stays, with its catalogue.
TEST(StoreFileTest, SomethingOtherThanAJournalAtTheJournalsPathAloneGoesAside)
{
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        const fs::path dir = makeTempDir();
        const std::string path = storeWithFavourites(dir, 3);
        const std::string before = bytesOf(path);
        const std::string journal = path + "-journal";
        if (fifo)
            ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
        else
            fs::create_directory(journal);
        EXPECT_EQ(RUVuzivezivDB::storeState(path), StoreState::NotWritable);
        RUVuzivezivDB::putStoreInPlace(path, seedPath().string());
        EXPECT_TRUE(bytesOf(path) == before);
        EXPECT_FALSE(fs::exists(path + ".damaged"));
        EXPECT_EQ(fs::is_fifo(journal + ".damaged"), fifo);
        EXPECT_EQ(fs::is_directory(journal + ".damaged"), !fifo);
        RUVuzivezivDB store(path);
        EXPECT_TRUE(store.updateFavsStatus_withType("3", "0"));
        EXPECT_EQ(store.getRuVuzivezivsCategories().size(), 1u);
        fs::remove_all(dir);
    }
}

// A list refused while another connection reads was never stored again, so no wallpaper on it
// could become a favourite for the rest of the run.
TEST(StoreFileTest, AListTheStoreRefusedIsStoredBeforeAFavouriteIsMarked)
{
    ShortStoreBusyWait shortWait;
    const fs::path dir = makeTempDir();
    const std::string path = storeWithFavourites(dir, 0);
    RUVuzivezivDB app(path);
    {
        RUVuzivezivDB reader(path);
        reader.insertStatementExicute("BEGIN");
        ASSERT_EQ(reader.getCategoyWiseImages("5").size(), 0u);
        EXPECT_FALSE(app.insertCategoryImage(json::array({image("7", "5"), image("8", "5")})));
        json newer = image("8", "5");
        newer["small_link"] = "http://img.example/s/8-new.jpg";
        EXPECT_FALSE(app.insertCategoryImage(json::array({newer})));
        EXPECT_FALSE(app.updateFavsStatus_withType("7", "1"));
        reader.insertStatementExicute("COMMIT");
    }
    EXPECT_TRUE(app.updateFavsStatus_withType("7", "1"));
    EXPECT_THAT(favouriteIds(path), ElementsAre("7"));
    const json rows = app.getCategoyWiseImages("5");
    EXPECT_THAT(column(rows, "id"), UnorderedElementsAre("7", "8"));
    EXPECT_THAT(column(rows, "small_link"),
                UnorderedElementsAre("http://img.example/s/7.jpg", "http://img.example/s/8-new.jpg"));
    fs::remove_all(dir);
}

TEST(StoreFileTest, NothingStaysOpenOnAStoreOrOnTheFileSetAsideFromIt)
{
    const fs::path dir = makeTempDir();
    const std::string path = storeWithFavourites(dir, 3);
    testing_support::damageStoreRoot(path, "hd_wallpaper_groups");
    EXPECT_EQ(descriptorsOpenOn(path), 0u);

    // The check, the favourites carried over and the seed's copy each open a connection of their own.
    RUVuzivezivDB::putStoreInPlace(path, seedPath().string());
    ASSERT_TRUE(fs::exists(path + ".damaged"));
    EXPECT_EQ(descriptorsOpenOn(path + ".damaged"), 0u);
    EXPECT_EQ(descriptorsOpenOn(path), 0u);

    // The same when the damage is met in use and the store replaces its file itself.
    testing_support::damageStoreRoot(path, "hd_wallpaper_images");
    fs::remove(path + ".damaged");
    {
        RUVuzivezivDB store(path);
        EXPECT_EQ(store.getWallaperFavsData(), json::array());
        ASSERT_TRUE(fs::exists(path + ".damaged"));
        EXPECT_EQ(descriptorsOpenOn(path + ".damaged"), 0u);
        EXPECT_EQ(descriptorsOpenOn(path), 1u);
    }
    EXPECT_EQ(descriptorsOpenOn(path), 0u);
    fs::remove_all(dir);
}

TEST(StoreFileTest, FavouritesBeyondADamagedPageStillCarryOver)
{
    const fs::path dir = makeTempDir();
    const std::string path = storeWithFavourites(dir, 400);
    // The page that holds wallpaper 200's row, somewhere in the middle of the table.
    const std::string marker = "http://img.example/s/200.jpg";
    const std::size_t at = bytesOf(path).find(marker);
    ASSERT_NE(at, std::string::npos);
    const std::size_t page = at / storePageSize(path) + 1;
    ASSERT_NE(page, storeRootPage(path, "hd_wallpaper_images"));
    testing_support::overwriteStorePage(path, page);

    RUVuzivezivDB::putStoreInPlace(path, seedPath().string());
    const std::vector<std::string> carried = favouriteIds(path);
    EXPECT_THAT(carried, testing::Not(testing::Contains("200")));
    EXPECT_THAT(carried, testing::IsSupersetOf({"1", "2", "399", "400"}));
    EXPECT_GT(carried.size(), 300u);
    fs::remove_all(dir);
}

TEST(StoreFileTest, ADamagedPageFoundInUseReplacesTheStoreForTheCallsThatFollow)
{
    const fs::path dir = makeTempDir();
    const std::string path = storeWithFavourites(dir, 2);
    testing_support::damageStoreRoot(path, "hd_wallpaper_groups");

    RUVuzivezivDB store(path);
    // The write that meets the damage fails, and leaves the seed with the favourites in its place.
    EXPECT_FALSE(store.insertRuVuzivezivGroups_wihtNewStatus(
        json::array({group("19", "Nature", "1", "1", json::array({category("6", "19")}))}), "0"));
    EXPECT_TRUE(fs::exists(path + ".damaged"));
    EXPECT_THAT(column(store.getWallaperFavsData(), "id"), UnorderedElementsAre("1", "2"));
    EXPECT_TRUE(store.insertRuVuzivezivGroups_wihtNewStatus(
        json::array({group("19", "Nature", "1", "1", json::array({category("6", "19")}))}), "0"));
    EXPECT_EQ(store.getRuVuzivezivsCategories().size(), 1u);
    fs::remove_all(dir);
}
