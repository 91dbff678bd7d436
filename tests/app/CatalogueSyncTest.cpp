#include <csignal>
#include <cmath>
#include <optional>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "screens/ViewController.h"
#include "tests/app/AppFixture.h"
#include "tests/support/StoreFiles.h"

using platform::UserDefaults;

class CatalogueSyncTest : public AppFixture {
protected:
    // Launches on an empty store: the overlay is up and the catalogue request waits.
    void launchEmpty()
    {
        launch();
        ASSERT_EQ(pending("gethdCategories").size(), 1u);
        ASSERT_TRUE(delegate->dataLoadingView());
    }
    void answer(const std::string& body)
    {
        fake->respond(pending("gethdCategories").front(), 200, body);
        runUntilIdle();
    }
    void expectFailureView(std::size_t buttons, const char* text = AppDelegate::kFailureText)
    {
        auto overlay = delegate->dataLoadingView();
        ASSERT_TRUE(overlay->superview());
        EXPECT_EQ(delegate->textLabel()->text(), text);
        EXPECT_FALSE(delegate->loadingIndicator()->isAnimating());
        EXPECT_TRUE(delegate->loadingIndicator()->isHidden());
        EXPECT_TRUE(delegate->window()->isUserInteractionEnabled());
        auto button = delegate->reloadButton();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->superview(), overlay.get());
        EXPECT_FALSE(button->isHidden());
        EXPECT_EQ(button->frame(), delegate->loadingIndicator()->frame());
        std::size_t found = 0;
        for (const auto& v : overlay->subviews())
            found += dynamic_cast<platform::Button*>(v.get()) != nullptr;
        EXPECT_EQ(found, buttons);
    }
};

TEST_F(CatalogueSyncTest, TheDueTestIsADayAfterTheLastCatalogue)
{
    struct Case {
        std::optional<double> secondsAgo;
        bool due;
    };
    // A stamp ahead of the clock was made by a clock set ahead once: due, not a wait until then.
    const Case cases[] = {{86399, false}, {86400, true}, {60, false}, {std::nullopt, true}, {-3600, true}};
    auto sync = std::make_shared<AppDelegate>();
    seedCatalogue(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsAgo ? std::to_string(*c.secondsAgo) : "absent");
        if (c.secondsAgo)
            UserDefaults::standard().setDate("SYNC_TIME", platform::Dates::now() - *c.secondsAgo);
        else
            UserDefaults::standard().removeObjectForKey("SYNC_TIME");
        EXPECT_EQ(sync->isDataLoadFromServer(), c.due);
    }
}

TEST_F(CatalogueSyncTest, ALaunchADayAfterTheLastCatalogueSyncsAndNotASecondBefore)
{
    seedCatalogue(86399);
    launch();
    EXPECT_EQ(sent("gethdCategories"), 0u);
    platform::Application::reset();
    seedCatalogue(86400);
    launch();
    EXPECT_EQ(sent("gethdCategories"), 1u);
    EXPECT_FALSE(delegate->dataLoadingView());  // a catalogue to show: no overlay
}

TEST_F(CatalogueSyncTest, ANotificationForcesOnlyTheNextDueTest)
{
    seedCatalogue(60);
    auto sync = std::make_shared<AppDelegate>();
    EXPECT_FALSE(sync->isDataLoadFromServer());
    sync->pushDataHandle({{"type", 1}});  // its own sync takes the flag
    EXPECT_FALSE(sync->isPushEnable());
    EXPECT_EQ(sent("gethdCategories"), 1u);
    EXPECT_FALSE(sync->isDataLoadFromServer());
}

TEST_F(CatalogueSyncTest, AStoreWithoutAnActiveGroupIsAlwaysDue)
{
    AppDelegate().dataBaseStore();
    RUVuzivezivDB::database()->insertRuVuzivezivGroups_wihtNewStatus(json::array({group("5", "0", {"10"})}), "0");
    UserDefaults::standard().setDate("SYNC_TIME", platform::Dates::now());
    EXPECT_TRUE(AppDelegate().isDataLoadFromServer());
}

TEST_F(CatalogueSyncTest, AnEmptyStoreWaitsUnderTheOverlayUntilTheCatalogueArrives)
{
    launchEmpty();
    auto overlay = delegate->dataLoadingView();
    EXPECT_EQ(overlay->superview(), delegate->applicationNavController()->view().get());
    EXPECT_EQ(overlay->frame(), platform::Screen::bounds());
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0.65);
    EXPECT_FALSE(delegate->window()->isUserInteractionEnabled());

    auto spinner = delegate->loadingIndicator();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(spinner->style(), platform::ActivityIndicatorStyle::WhiteLarge);
    EXPECT_DOUBLE_EQ(spinner->center().x, 160);
    EXPECT_DOUBLE_EQ(spinner->center().y, 284 - 100);
    auto label = delegate->textLabel();
    EXPECT_EQ(label->text(), "Wait a moment, we are downloading the \"awesome stuff\" of this app!");
    EXPECT_EQ(label->frame(), (platform::Rect{10, spinner->frame().y() + 10, 300, 200}));
    EXPECT_EQ(label->font().pointSize, 12);
    EXPECT_TRUE(label->font().bold);
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(label->textAlignment(), platform::TextAlignment::Center);
    // The label lies under the spinner.
    ASSERT_EQ(overlay->subviews().size(), 2u);
    EXPECT_EQ(overlay->subviews()[0], label);
    EXPECT_EQ(overlay->subviews()[1], spinner);

    double before = platform::Dates::now();
    answer(catalogueReply(json::array({group("5", "1", {"10", "11"})})));
    EXPECT_FALSE(overlay->superview());
    EXPECT_EQ(overlay->alpha(), 0);
    EXPECT_TRUE(delegate->window()->isUserInteractionEnabled());
    EXPECT_GE(UserDefaults::standard().dateForKey("SYNC_TIME").value_or(0), std::floor(before));
    // The first catalogue marks nothing as new.
    auto sections = RUVuzivezivDB::database()->getRuVuzivezivsCategories();
    ASSERT_EQ(sections.size(), 1u);
}

TEST_F(CatalogueSyncTest, TheTabletWaitingTextIsLarger)
{
    platform::Device::select("tablet");
    launchEmpty();
    EXPECT_EQ(delegate->textLabel()->font().pointSize, 24);
    EXPECT_EQ(delegate->textLabel()->frame().width(), 748);
}

TEST_F(CatalogueSyncTest, CategoriesAddedToAStoredCatalogueAreNew)
{
    seedCatalogue(100000);
    launch();
    answer(catalogueReply(json::array({group("5", "1", {"10", "11", "12"})})));
    auto rows = RUVuzivezivDB::database()->retrieveQueryExecute(
        "SELECT id, isnew FROM hd_wallpaper_categories WHERE id <> 0 ORDER BY id");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["isnew"], "0");
    EXPECT_EQ(rows[1]["isnew"], "0");
    EXPECT_EQ(rows[2]["isnew"], "1");
}

TEST_F(CatalogueSyncTest, EveryWayOfGettingNoCatalogueEndsInTheFailureView)
{
    struct Case {
        const char* name;
        std::function<void(testing_support::FakeUrlLoader&, std::size_t)> reply;
        bool stamps;
    };
    const Case cases[] = {
        {"empty WallpaperData", [](auto& f, auto i) { f.respond(i, 200, catalogueReply(json::array())); }, true},
        {"only inactive groups",
         [](auto& f, auto i) { f.respond(i, 200, catalogueReply(json::array({group("5", "0", {"10"})}))); }, true},
        {"no WallpaperData", [](auto& f, auto i) { f.respond(i, 200, R"({"status":200,"data":[{"x":1}]})"); }, true},
        {"data not a list", [](auto& f, auto i) { f.respond(i, 200, R"({"status":200,"data":{"a":1}})"); }, false},
        {"empty data", [](auto& f, auto i) { f.respond(i, 200, R"({"status":200,"data":[]})"); }, false},
        {"HTTP 500", [](auto& f, auto i) { f.respond(i, 500, "oops"); }, false},
        {"malformed", [](auto& f, auto i) { f.respond(i, 200, "{not json"); }, false},
        {"network down", [](auto& f, auto i) { f.fail(i, platform::UrlError::Code::CannotConnect); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Application::reset();
        UserDefaults::standard().removeObjectForKey("SYNC_TIME");
        launchEmpty();
        c.reply(*fake, pending("gethdCategories").front());
        runUntilIdle();
        expectFailureView(1);
        EXPECT_EQ(UserDefaults::standard().hasKey("SYNC_TIME"), c.stamps);
        delegate->dataLoadingView()->removeFromSuperview();
    }
}

TEST_F(CatalogueSyncTest, ReloadHidesTheButtonWaitsAgainAndSendsAgain)
{
    launchEmpty();
    answer(catalogueReply(json::array()));
    expectFailureView(1);
    auto firstButton = delegate->reloadButton();

    platform::TestDriver driver(delegate->window().get());
    driver.tap(*firstButton);
    EXPECT_TRUE(firstButton->isHidden());
    EXPECT_TRUE(delegate->loadingIndicator()->isAnimating());
    EXPECT_FALSE(delegate->loadingIndicator()->isHidden());
    EXPECT_EQ(delegate->textLabel()->text(), AppDelegate::kWaitingText);
    EXPECT_TRUE(delegate->window()->isUserInteractionEnabled());  // touches stay on while it runs
    ASSERT_EQ(pending("gethdCategories").size(), 1u);

    // A further failure lays a new button over the hidden one.
    fake->fail(pending("gethdCategories").front());
    runUntilIdle();
    expectFailureView(2);
    EXPECT_NE(delegate->reloadButton(), firstButton);

    // And a catalogue ends the failure view.
    driver.tap(*delegate->reloadButton());
    answer(catalogueReply(json::array({group("5", "1", {"10"})})));
    EXPECT_FALSE(delegate->dataLoadingView()->superview());
    EXPECT_TRUE(delegate->window()->isUserInteractionEnabled());
}

TEST_F(CatalogueSyncTest, WithoutAWindowTheSyncOnlySendsItsRequest)
{
    AppDelegate().dataBaseStore();
    auto early = std::make_shared<AppDelegate>();
    early->pushDataHandle({{"type", 2}});
    ASSERT_EQ(pending("gethdCategories").size(), 1u);
    EXPECT_FALSE(early->dataLoadingView());
    fake->fail(pending("gethdCategories").front());
    runUntilIdle();  // nothing to show the failure on, and no crash
    EXPECT_FALSE(early->dataLoadingView());
    EXPECT_FALSE(early->reloadButton());
}

TEST_F(CatalogueSyncTest, ANotificationWhileTheOverlayIsUpLeavesNoOverlayBehindOnceTheCatalogueArrives)
{
    launchEmpty();
    answer(catalogueReply(json::array()));  // failure view, touches on
    auto first = delegate->dataLoadingView();
    platform::Application::shared().receiveRemoteNotification({{"aps", {{"type", 1}}}});
    ASSERT_EQ(pending("gethdCategories").size(), 1u);
    EXPECT_FALSE(delegate->window()->isUserInteractionEnabled());

    answer(catalogueReply(json::array({group("5", "1", {"10"})})));
    // Neither overlay is left over the grid to cover it and swallow its touches.
    EXPECT_FALSE(delegate->dataLoadingView()->superview());
    EXPECT_FALSE(first->superview());
    EXPECT_TRUE(delegate->window()->isUserInteractionEnabled());
}

// ---- A store that is busy or damaged ----

class StoreTroubleTest : public CatalogueSyncTest {
protected:
    // A catalogue synced long ago and three favourites, with the store closed.
    void storeWithFavourites()
    {
        seedCatalogue(100000);
        auto store = RUVuzivezivDB::database();
        json images = json::array();
        for (const char* id : {"1", "2", "3", "4"})
            images.push_back({{"id", id}, {"small_link", "s"}, {"large_link", "l"}, {"category_id", "10"}});
        store->insertCategoryImage(images);
        for (const char* id : {"1", "2", "3"})
            ASSERT_TRUE(store->updateFavsStatus_withType(id, "1"));
        RUVuzivezivDB::resetDatabase();
    }
    void damage(const std::string& name) { testing_support::damageStoreRoot(storePath(), name); }
    std::size_t favourites() { return RUVuzivezivDB::database()->getWallaperFavsData().size(); }
    double lastSync() { return UserDefaults::standard().dateForKey("SYNC_TIME").value_or(-1); }

    testing_support::ShortStoreBusyWait shortWait;
};

// Every write to a file fails while it lives, as on a full disk (with EFBIG for ENOSPC).
class FullDisk {
public:
    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = old_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit old_{};
};

TEST_F(StoreTroubleTest, AStoreAnotherProgramHoldsIsKeptAndWhatItRefusesIsNotStamped)
{
    storeWithFavourites();
    const double stamp = lastSync();
    RUVuzivezivDB other(storePath());
    other.insertStatementExicute("BEGIN EXCLUSIVE");
    launch();
    // Nothing can be read, so the app waits for the catalogue; the reply cannot be written.
    ASSERT_EQ(pending("gethdCategories").size(), 1u);
    answer(catalogueReply(json::array({group("5", "1", {"10", "11"})})));
    EXPECT_EQ(lastSync(), stamp);
    expectFailureView(1, AppDelegate::kStoreFailureText);  // the network delivered

    // Once the other program lets go, the store is the user's as it was, and a reload fills it.
    other.insertStatementExicute("COMMIT");
    EXPECT_FALSE(platform::files::exists(storePath() + ".damaged"));
    EXPECT_EQ(favourites(), 3u);
    ASSERT_TRUE(delegate->reloadButton());
    platform::TestDriver(delegate->window().get()).tap(*delegate->reloadButton());
    answer(catalogueReply(json::array({group("5", "1", {"10", "11"})})));
    EXPECT_GT(lastSync(), stamp);
    EXPECT_FALSE(delegate->dataLoadingView()->superview());
}

TEST_F(StoreTroubleTest, ADamagedStoreFoundAtLaunchIsSetAsideAndItsFavouritesCarriedOver)
{
    storeWithFavourites();
    damage("hd_wallpaper_categories");
    launch();
    EXPECT_TRUE(platform::files::exists(storePath() + ".damaged"));
    EXPECT_EQ(favourites(), 3u);
    // The seed has no catalogue: the app waits for it, and it is written and stamped.
    answer(catalogueReply(json::array({group("5", "1", {"10", "11"})})));
    EXPECT_FALSE(delegate->dataLoadingView()->superview());
    EXPECT_EQ(RUVuzivezivDB::database()->getRuVuzivezivsCategories().size(), 1u);
    EXPECT_GE(lastSync(), std::floor(platform::Dates::now()));
}

TEST_F(StoreTroubleTest, ACatalogueWriteThatMeetsADamagedPageIsNotStamped)
{
    storeWithFavourites();
    const double stamp = lastSync();
    // Found in use rather than at launch: the groups' key index, which only the write reads.
    damage("sqlite_autoindex_hd_wallpaper_groups_1");
    auto sync = std::make_shared<AppDelegate>();
    sync->wallpaperDataLoad();
    answer(catalogueReply(json::array({group("5", "1", {"10", "11"})})));
    EXPECT_EQ(lastSync(), stamp);
    EXPECT_TRUE(platform::files::exists(storePath() + ".damaged"));
    EXPECT_EQ(favourites(), 3u);

    // The next sync is due at once, and writes into the seed's copy.
    EXPECT_TRUE(sync->isDataLoadFromServer());
    sync->wallpaperDataLoad();
    answer(catalogueReply(json::array({group("5", "1", {"10", "11"})})));
    EXPECT_GT(lastSync(), stamp);
    EXPECT_EQ(RUVuzivezivDB::database()->getRuVuzivezivsCategories().size(), 1u);
}

TEST_F(StoreTroubleTest, AFirstLaunchOnAFullDiskGetsItsCatalogueAtAReloadOnceThereIsSpace)
{
    {
        FullDisk full;
        launch();
    }
    // The seed could not be copied, and no empty store took its place.
    EXPECT_FALSE(platform::files::exists(storePath()));
    answer(catalogueReply(json::array({group("5", "1", {"10", "11"})})));
    expectFailureView(1, AppDelegate::kStoreFailureText);

    platform::TestDriver(delegate->window().get()).tap(*delegate->reloadButton());
    answer(catalogueReply(json::array({group("5", "1", {"10", "11"})})));
    EXPECT_FALSE(delegate->dataLoadingView()->superview());
    EXPECT_EQ(RUVuzivezivDB::database()->getRuVuzivezivsCategories().size(), 1u);
    EXPECT_FALSE(platform::files::exists(storePath() + ".damaged"));
}

// The grid's first list comes while the store cannot take it (no store yet on a full disk, or
// another program reading): once the store can write, a favourite on that list is saved.
TEST_F(StoreTroubleTest, AListTheStoreRefusedAtFirstTakesItsFavouritesOnceTheStoreCanWrite)
{
    const json records = json::array({{{"id", "1"}, {"small_link", "s1"}, {"large_link", "l1"}, {"category_id", "0"}},
                                      {{"id", "2"}, {"small_link", "s2"}, {"large_link", "l2"}, {"category_id", "0"}}});
    for (const bool fullDisk : {true, false}) {
        SCOPED_TRACE(fullDisk ? "full disk" : "another program reading");
        platform::Application::reset();
        RUVuzivezivDB::resetDatabase();
        platform::files::removeFile(storePath());
        std::optional<RUVuzivezivDB> reader;
        {
            std::optional<FullDisk> full;
            if (fullDisk)
                full.emplace();
            launchEmpty();
        }
        if (!fullDisk) {
            reader.emplace(storePath());
            reader->insertStatementExicute("BEGIN");
            ASSERT_EQ(reader->retrieveQueryExecute("SELECT * FROM hd_wallpaper_categories").size(), 1u);
        }
        fake->respond(pending("getSingleCategoryImages").front(), 200, json{{"status", 200}, {"data", records}}.dump());
        runUntilIdle();
        answer(catalogueReply(json::array({group("5", "1", {"10"})})));
        expectFailureView(1, AppDelegate::kStoreFailureText);
        ASSERT_EQ(delegate->viewController()->imageList().size(), 2u);

        reader.reset();
        platform::TestDriver(delegate->window().get()).tap(*delegate->reloadButton());
        answer(catalogueReply(json::array({group("5", "1", {"10"})})));
        EXPECT_FALSE(delegate->dataLoadingView()->superview());
        EXPECT_TRUE(RUVuzivezivDB::database()->updateFavsStatus_withType("2", "1"));
        EXPECT_EQ(favourites(), 1u);
        EXPECT_EQ(RUVuzivezivDB::database()->getCategoyWiseImages("0").size(), 2u);
        fake->cancelRunning();
    }
}

// With the server away at the first launch the grid's list fails as well as the catalogue: the
// overlay's failure view is the one message shown, and once a reload brings the catalogue the grid
// shows its list in its order at once, its thumbnails loading afresh.
TEST_F(CatalogueSyncTest, AReloadThatBringsTheCatalogueShowsTheGridsListAgain)
{
    const json records = json::array({{{"id", "1"}, {"small_link", "http://img.test/s/1.jpg"}, {"large_link", "x"}},
                                      {{"id", "2"}, {"small_link", "http://img.test/s/2.jpg"}, {"large_link", "y"}}});
    auto answerList = [&] {
        ASSERT_EQ(pending("getSingleCategoryImages").size(), 1u);
        fake->respond(pending("getSingleCategoryImages").front(), 200,
                      json{{"status", 200}, {"data", records}}.dump());
        runUntilIdle();
    };
    auto thumbnailLoads = [&] {
        std::size_t n = 0;
        for (std::size_t i = 0; i < fake->count(); ++i)
            n += fake->request(i).url == "http://img.test/s/1.jpg";
        return n;
    };
    const struct {
        const char* name;
        bool listFirst;  // the list's failure arrives before the catalogue's
        bool listCame;   // the list came, but its thumbnails failed
    } cases[] = {{"list fails first", true, false}, {"catalogue fails first", false, false},
                 {"thumbnails failed", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Application::reset();
        RUVuzivezivDB::resetDatabase();
        platform::files::removeFile(storePath());
        launchEmpty();
        auto grid = delegate->viewController();
        auto failList = [&] {
            if (!c.listCame) {
                fake->fail(pending("getSingleCategoryImages").front(), platform::UrlError::Code::CannotConnect);
                runUntilIdle();
                return;
            }
            answerList();
            fake->fail("http://img.test/s/1.jpg", platform::UrlError::Code::CannotConnect);
            fake->fail("http://img.test/s/2.jpg", platform::UrlError::Code::CannotConnect);
            runUntilIdle();
        };
        if (c.listFirst)
            failList();
        fake->fail(pending("gethdCategories").front(), platform::UrlError::Code::CannotConnect);
        runUntilIdle();
        if (!c.listFirst)
            failList();
        expectFailureView(1);
        EXPECT_TRUE(grid->errorView()->isHidden()) << "one failure message at a time";
        const std::size_t loadsBefore = thumbnailLoads();

        platform::TestDriver driver(delegate->window().get());
        driver.tap(*delegate->reloadButton());
        answer(catalogueReply(json::array({group("5", "1", {"10"})})));
        EXPECT_FALSE(delegate->dataLoadingView()->superview());
        EXPECT_TRUE(grid->randomButton()->isSelected());
        answerList();
        EXPECT_TRUE(grid->errorView()->isHidden());
        EXPECT_EQ(grid->imageList().size(), 2u);
        EXPECT_EQ(thumbnailLoads(), loadsBefore + 1);
        fake->cancelRunning();
    }
}

// The usual first launch: the grid's list and its thumbnails come while the overlay still waits
// for the catalogue. Its arrival leaves the grid as it is (a second load would reshuffle a random
// order under the user's eyes and start every thumbnail again).
TEST_F(CatalogueSyncTest, ACatalogueArrivingAfterTheGridsListLeavesTheGridAsItIs)
{
    launchEmpty();
    auto grid = delegate->viewController();
    const json records = json::array({{{"id", "1"}, {"small_link", "http://img.test/s/1.jpg"}, {"large_link", "x"}},
                                      {{"id", "2"}, {"small_link", "http://img.test/s/2.jpg"}, {"large_link", "y"}}});
    ASSERT_EQ(pending("getSingleCategoryImages").size(), 1u);
    fake->respond(pending("getSingleCategoryImages").front(), 200, json{{"status", 200}, {"data", records}}.dump());
    runUntilIdle();
    const std::size_t requests = fake->count();
    const json shown = grid->imageList();  // in the random order it was dealt
    ASSERT_EQ(shown.size(), 2u);

    answer(catalogueReply(json::array({group("5", "1", {"10"})})));
    EXPECT_FALSE(delegate->dataLoadingView()->superview());
    EXPECT_EQ(fake->count(), requests) << "no second list or thumbnail load";
    EXPECT_EQ(grid->imageList(), shown);
    fake->cancelRunning();
}
