/*
 * Drives the grid through GridFixture: launch on a named device, answer the image-list request on
 * the fake loader, then check what the grid shows, stores and asks for. The list tests cover the
 * request's body, the error picture after empty or failed replies, and reuse of a fresh stored
 * list. They also cover the popular, recent and random orders, late replies and content height.
 * The paging tests cover cell frames for each profile and the thumbnail chain that fills the first
 * pages. They also cover fill, preload and trim on each settled scroll, a full-screen ad every
 * pageBrowseLimit settles, and the bars that hide on the first settle.
 */
#include <gmock/gmock.h>

#include "platform/foundation/Dates.h"
#include "tests/screens/GridFixture.h"

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

class GridListTest : public GridFixture {};

// No reply has come yet, so these read the state set-up leaves while its request is out: random
// order chosen, spinner running, and the view locked.
TEST_F(GridListTest, SetUpAsksForTheHomeCategoryInRandomOrderWithTheBarsShown)
{
    launch("phone-4");
    EXPECT_EQ(grid->selectedCategoryId(), "0");
    EXPECT_TRUE(grid->randomButton()->isSelected());
    EXPECT_FALSE(grid->popularButton()->isSelected() || grid->recentButton()->isSelected() ||
                 grid->favsButton()->isSelected());
    EXPECT_NE(pendingListRequest(), testing_support::FakeUrlLoader::npos);
    EXPECT_TRUE(grid->dataLoadingIndicator() && grid->dataLoadingIndicator()->isAnimating());
    EXPECT_FALSE(grid->view()->isUserInteractionEnabled());
    EXPECT_EQ(grid->downArrowButton()->alpha(), 0);
    EXPECT_FALSE(grid->downArrowButton()->isSelected());
    EXPECT_EQ(grid->buttonsView()->frame().origin.y, 0);
    // The bottom bar starts 50 points above the screen's bottom edge, 518 on the 568-point phone.
    EXPECT_EQ(grid->buttonHolderUIView()->frame().origin.y, screenHeight() - 50);
    EXPECT_TRUE(grid->errorView()->isHidden());
}

TEST_F(GridListTest, RequestCarriesTheScreenSizeInPixelsWidthFirst)
{
    // Resolution is width x height in pixels. For example, phone-4's 320x568 points at twice the
    // scale give 640x1136. group_id is "19" on every device listed.
    const struct {
        const char* device;
        const char* resolution;
    } cases[] = {{"phone-3.5", "640x960"}, {"phone-4", "640x1136"}, {"phone-5.5", "1242x2208"}, {"tablet", "1536x2048"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        launch(c.device);
        EXPECT_EQ(grid->categoryImagesRequest(),
                  (json{{"id", "0"}, {"resolution", c.resolution}, {"group_id", "19"}}));
    }
}

// Read only once it is shown: a screenful of pixels the launch would decode for nothing.
TEST_F(GridListTest, ErrorPictureFollowsTheScreenAndIsReadWhenShown)
{
    const struct {
        const char* device;
        const char* picture;
    } cases[] = {{"phone-3.5", "loding-error-iphone.png"}, {"phone-4", "loding-error-iphone5.png"},
                 {"tablet", "loding-error-ipad.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        launch(c.device);
        // Before any reply, the error view holds no image.
        EXPECT_FALSE(grid->errorView()->image());
        // An empty data list is the reply that brings the error picture up.
        fake->respond(pendingListRequest(), 200, R"({"status":200,"data":[]})");
        runUntilIdle();
        const auto expected = platform::Image::named(c.picture);
        ASSERT_TRUE(expected);
        EXPECT_EQ(grid->errorView()->image(), expected);
    }
}

// An empty list, and every kind of failed request, leave the grid unlocked with the error picture.
TEST_F(GridListTest, EmptyOrFailedListShowsTheErrorPictureAndUnlocksTheGrid)
{
    // NotAList sends a well-formed envelope whose data is an object, so it tests the shape check
    // rather than the parsing.
    enum Kind { EmptyData, HttpError, Transport, NotAList };
    for (Kind kind : {EmptyData, HttpError, Transport, NotAList}) {
        SCOPED_TRACE(kind);
        launch("phone-4");
        const auto index = pendingListRequest();
        ASSERT_NE(index, testing_support::FakeUrlLoader::npos);
        switch (kind) {
        case EmptyData: fake->respond(index, 200, R"({"status":200,"data":[]})"); break;
        case HttpError: fake->respond(index, 500, "oops"); break;
        case Transport: fake->fail(index, platform::UrlError::Code::Timeout); break;
        case NotAList: fake->respond(index, 200, R"({"status":200,"data":{"id":"1"}})"); break;
        }
        runUntilIdle();
        EXPECT_FALSE(grid->errorView()->isHidden());
        EXPECT_FALSE(grid->dataLoadingIndicator()->isAnimating());
        EXPECT_TRUE(grid->view()->isUserInteractionEnabled());
        // The launch had selected random, yet after any failure no order button stays selected.
        EXPECT_FALSE(grid->randomButton()->isSelected());
        // The list stays null rather than becoming an empty array.
        EXPECT_TRUE(grid->imageList().is_null());
        EXPECT_TRUE(thumbnailTags().empty());
    }
}

TEST_F(GridListTest, FreshStoredListIsShownWithoutARequestAndWrittenBackEachTime)
{
    launch("phone-4");
    // The reply stores 12 records for category "0" and stamps its sync_time.
    replyList(records(12));
    EXPECT_EQ(listRequestCount(), 1u);
    auto store = RUVuzivezivDB::database();
    // An hour-old stamp is still fresh; every list shown renews it.
    const std::string hourAgo = platform::Dates::formatGmt(platform::Dates::now() - 3600);
    auto stamp = [&] {
        return store->retrieveQueryExecute("SELECT sync_time FROM hd_wallpaper_categories WHERE id = '0'")
            .at(0).value("sync_time", "");
    };
    store->insertStatementExicute("UPDATE hd_wallpaper_categories SET sync_time = ? WHERE id = '0'", {hourAgo});
    // With an hour-old stamp, the press reloads category "0" from the store, so the request count
    // stays at one.
    grid->popularButtonPressed(nullptr);
    EXPECT_EQ(listRequestCount(), 1u);
    EXPECT_EQ(pendingListRequest(), testing_support::FakeUrlLoader::npos);
    EXPECT_FALSE(grid->dataLoadingIndicator() && grid->dataLoadingIndicator()->isAnimating());
    EXPECT_EQ(grid->imageList().size(), 12u);
    EXPECT_EQ(store->getCategoyWiseImages("0").size(), 12u);  // no second copy
    EXPECT_NE(stamp(), hourAgo);

    // The favourites are written back too, and stamp the category shown.
    store->updateFavsStatus_withType("3", "1");
    store->insertStatementExicute("UPDATE hd_wallpaper_categories SET sync_time = ? WHERE id = '0'", {hourAgo});
    grid->favsButtonPressed(nullptr);
    ASSERT_EQ(ids(grid->imageList()), (std::vector<std::string>{"3"}));
    EXPECT_NE(stamp(), hourAgo);
}

TEST_F(GridListTest, OrdersByButtonAndDevice)
{
    // On this list both buttons give 10, 7, 3 on both devices: by sum 12, 7, 5, and by id from
    // high to low as well.
    const json list = json::array({record(3, 2, 3), record(10, 10, 2), record(7, 4, 3)});  // sums 5, 12, 7
    const struct {
        const char* device;
        void (ThumbnailGridController::*press)(platform::View*);
        std::vector<std::string> shown;
    } cases[] = {
        {"phone-4", &ThumbnailGridController::popularButtonPressed, {"10", "7", "3"}},
        {"phone-4", &ThumbnailGridController::recentButtonPressed, {"10", "7", "3"}},
        {"tablet", &ThumbnailGridController::popularButtonPressed, {"10", "7", "3"}},
        {"tablet", &ThumbnailGridController::recentButtonPressed, {"10", "7", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        launch(c.device);
        replyList(list);
        // The store keeps no counts: the orders are tried on a list from the server.
        RUVuzivezivDB::database()->deleteHomeCategoryData("0");
        ((*grid).*c.press)(nullptr);
        replyList(list);
        EXPECT_EQ(ids(grid->imageList()), c.shown);
    }
    // Recent tells the two apart when ids and popularity disagree.
    const json disagree = json::array({record(3, 9, 9), record(10, 0, 0), record(7, 1, 1)});
    for (const auto& [device, shown] : {std::pair{"phone-4", std::vector<std::string>{"10", "7", "3"}},
                                        std::pair{"tablet", std::vector<std::string>{"3", "7", "10"}}}) {
        SCOPED_TRACE(device);
        launch(device);
        replyList(disagree);
        RUVuzivezivDB::database()->deleteHomeCategoryData("0");
        grid->recentButtonPressed(nullptr);
        replyList(disagree);
        EXPECT_EQ(ids(grid->imageList()), shown);
    }
    // Counts past the integer range still sort as the largest.
    json huge = record(4, 1, 1);
    // Both counts get the same oversized string. Popular must still put record 4 ahead of record
    // 2, whose sum is 10.
    huge["no_of_View"] = huge["no_of_download"] = "9223372036854775807";
    launch("phone-4");
    replyList(json::array({record(2, 5, 5), huge}));
    RUVuzivezivDB::database()->deleteHomeCategoryData("0");
    grid->popularButtonPressed(nullptr);
    replyList(json::array({record(2, 5, 5), huge}));
    EXPECT_EQ(ids(grid->imageList()), (std::vector<std::string>{"4", "2"}));
}

TEST_F(GridListTest, RandomOrderDrawsFromTheInstalledSourceOnEveryLoad)
{
    // i = 0 swaps with 0 + 2, i = 1 with 1 + 0, i = 2 with itself.
    platform::RandomSource::install(std::make_shared<platform::ScriptedRandomSource>(std::vector<std::uint32_t>{2, 0}));
    // The three records come back as 3, 2, 1, as the draws traced above give.
    EXPECT_EQ(ids(ThumbnailGridController::shuffleArray(json::array({record(1), record(2), record(3)}))),
              (std::vector<std::string>{"3", "2", "1"}));
    auto source = std::make_shared<platform::ScriptedRandomSource>(std::vector<std::uint32_t>{1});
    platform::RandomSource::install(source);
    launch("phone-4");
    replyList(records(4));
    // Popular is served from the freshly stored list, so the count taken next covers only the
    // random press.
    grid->popularButtonPressed(nullptr);
    const auto before = source->drawn();
    grid->randomButtonPressed(nullptr);  // from the store: shuffled anew
    EXPECT_EQ(source->drawn() - before, 3u);  // ranges 4, 3 and 2; a range of 1 takes none
}

TEST_F(GridListTest, LateReplyForAListTheUserLeftIsIgnored)
{
    launch("phone-4");
    // Record 500 goes straight into the store, so favourites has a list to show while the launch's
    // request is still out.
    RUVuzivezivDB::database()->insertCategoryImage(json::array({record(500)}));
    RUVuzivezivDB::database()->updateFavsStatus_withType("500", "1");
    grid->favsButtonPressed(nullptr);  // the user moved on while the list was out
    ASSERT_TRUE(grid->favsButton()->isSelected());
    // This reply is to the launch's random request, which arrives after favourites was chosen.
    replyList(records(20));
    EXPECT_EQ(ids(grid->imageList()), (std::vector<std::string>{"500"}));
    // One thumbnail, tag 0, for the favourite's only record.
    EXPECT_THAT(thumbnailTags(), ElementsAre(0));
}

TEST_F(GridListTest, ContentHeightIsOneScreenPerNineRecords)
{
    // Pages are n / 9 rounded up. For example, 19 records give 3 pages, so a height of 3 × 568 =
    // 1704 on phone-4.
    for (const auto& [n, pages] : {std::pair{9, 1}, std::pair{10, 2}, std::pair{18, 2}, std::pair{19, 3}}) {
        SCOPED_TRACE(n);
        launch("phone-4");
        replyList(records(n));
        EXPECT_EQ(grid->thumbnailScrollView()->contentSize(), (platform::Size{320, pages * 568.0}));
    }
}

// ---- Paging ----

class GridPagingTest : public GridFixture {};

TEST_F(GridPagingTest, CellFramesOnEachScreen)
{
    // Cell n sits at column n % 3 and row n / 3 of its page. For phone cell 8 on page 2 of a
    // 480-point screen, rows step 160, so y = 2 × 480 + 2 × 160 = 1280. The 375x667 row is the
    // 320x568 layout scaled along each axis.
    const struct {
        const GridProfile& profile;
        platform::Size screen;
        int page, cell;
        platform::Rect frame;
    } cases[] = {
        {GridProfile::phone(), {320, 480}, 2, 8, {214, 1280, 106, 159}},
        {GridProfile::phone(), {320, 480}, 0, 4, {107, 160, 106, 159}},
        {GridProfile::phone(), {320, 568}, 1, 4, {107, 568 + 189, 106, 188}},
        {GridProfile::phone(), {320, 568}, 0, 8, {214, 378, 106, 188}},
        {GridProfile::phone(), {375, 667}, 0, 5, {375 * 214 / 320.0, 667 * 189 / 568.0, 375 * 106 / 320.0, 667 * 188 / 568.0}},
        {GridProfile::pad(), {768, 1024}, 0, 0, {6, 2, 248, 337}},
        {GridProfile::pad(), {768, 1024}, 3, 7, {259, 3 * 1024 + 684, 248, 337}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.height << " page " << c.page << " cell " << c.cell);
        const auto f = c.profile.cellFrame(c.page, c.cell, c.screen);
        EXPECT_DOUBLE_EQ(f.origin.x, c.frame.origin.x);
        EXPECT_DOUBLE_EQ(f.origin.y, c.frame.origin.y);
        EXPECT_DOUBLE_EQ(f.size.width, c.frame.size.width);
        EXPECT_DOUBLE_EQ(f.size.height, c.frame.size.height);
    }
    // Record 13 of a shown list stands in the middle of page 1.
    launch("phone-4");
    replyList(records(30));
    answerThumbnails();
    // Record 13 is cell 4 of page 1, since 13 = 9 + 4.
    auto view = grid->thumbnailScrollView()->viewWithTag<ThumbnailImageDownloader>(13);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame(), GridProfile::phone().cellFrame(1, 4, {320, 568}));
}

TEST_F(GridPagingTest, FreshListFillsItsFirstPagesWithoutScrolling)
{
    const struct {
        const char* device;
        int records;
        int thumbnails;
    } cases[] = {{"phone-4", 50, 45}, {"tablet", 100, 90}, {"phone-4", 5, 5}, {"tablet", 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " " << c.records);
        launch(c.device);
        replyList(records(c.records));
        EXPECT_THAT(thumbnailTags(), ElementsAreArray(range(0, std::min(c.records, 9))));  // page 0 at once
        answerThumbnails();
        EXPECT_THAT(thumbnailTags(), ElementsAreArray(range(0, c.thumbnails)));
    }
    // 50 on the phone: page 5 waits for a scroll toward it.
    launch("phone-4");
    replyList(records(50));
    answerThumbnails();
    // Settling on page 1 preloads pages 2 to 5, which brings in records 45 to 49.
    throwTo(1);
    EXPECT_THAT(thumbnailTags(), ElementsAreArray(range(0, 50)));
}

TEST_F(GridPagingTest, FailedThumbnailsStillTakeTheChainForward)
{
    launch("phone-4");
    replyList(records(20));
    // Every GET out at this moment, the first page's thumbnails, gets a 404 with no body.
    for (std::size_t i = 0; i < fake->count(); ++i)
        if (fake->requests()[i].request.method == "GET")
            fake->respond(i, 404);
    runUntilIdle();
    // One pass answers only the first page, yet the failures still carry the chain on: 18 views
    // stand for 20 records.
    EXPECT_THAT(thumbnailTags(), ElementsAreArray(range(0, 18)));
}

TEST_F(GridPagingTest, RecordWithoutAUsableLinkEndsItsPageQuietly)
{
    platform::RandomSource::install(std::make_shared<platform::ScriptedRandomSource>(std::vector<std::uint32_t>{0}));
    launch("phone-4");  // Random order that keeps the list as it came
    json list = records(20);
    // Record 3 loses its link and record 10's link becomes a number, so neither can be loaded.
    list[3].erase("small_link");
    list[10]["small_link"] = 7;
    replyList(list);
    answerThumbnails();  // three completions: the chain waits for nine
    EXPECT_THAT(thumbnailTags(), ElementsAre(0, 1, 2));
    throwTo(1);  // page 2 preloaded, page 1 stops after its first cell
    EXPECT_THAT(thumbnailTags(), ElementsAre(0, 1, 2, 9, 18, 19));
    throwTo(0);  // a page with its first cell counts as filled
    EXPECT_THAT(thumbnailTags(), ElementsAre(0, 1, 2, 9, 18, 19));
}

TEST_F(GridPagingTest, SettlingFillsPreloadsAndTrimsBehindTheUser)
{
    launch("phone-4");
    replyList(records(200));
    answerThumbnails();
    ASSERT_THAT(thumbnailTags(), ElementsAreArray(range(0, 45)));

    // Down to page 10: pages 11-14 preloaded, page 10 filled, pages 0-4 trimmed on the next turn.
    throwTo(10);
    // scrollType reads 0 after a settle further down and 1 after one further up, as the later
    // checks show.
    EXPECT_EQ(grid->scrollType(), 0);
    // The phone writes the settled page into the shared global.
    EXPECT_EQ(sharedLastPageIndex, 10);
    EXPECT_THAT(thumbnailTags(), ElementsAreArray(range(90, 135)));
    EXPECT_EQ(grid->perRequestImageLoad(), 0);  // 45 made by the chain, 45 trimmed

    // Settling on the same page changes nothing and trims nothing.
    throwTo(10);
    EXPECT_EQ(grid->scrollType(), 0);
    EXPECT_THAT(thumbnailTags(), ElementsAreArray(range(90, 135)));

    // Up to page 3: pages 2 and 1 preloaded (never page 0), page 3 filled, pages 8 and later trimmed.
    throwTo(3);
    // The move from page 10 to page 3 goes up, so scrollType turns to 1.
    EXPECT_EQ(grid->scrollType(), 1);
    EXPECT_THAT(thumbnailTags(), ElementsAreArray(range(9, 36)));

    // Scrolling up never preloads page 0; settling on it fills it.
    auto& scroll = *grid->thumbnailScrollView();
    scroll.setContentOffset({0, 1 * screenHeight()});
    grid->scrollViewWillBeginDecelerating(scroll);
    EXPECT_EQ(thumbnailTags().front(), 9);
    throwTo(0);
    EXPECT_EQ(thumbnailTags().front(), 0);
}

TEST_F(GridPagingTest, TabletPreloadsOnePageAndTrimsFromNinetyThreeViews)
{
    launch("tablet");
    replyList(records(300));
    answerThumbnails();
    ASSERT_THAT(thumbnailTags(), ElementsAreArray(range(0, 90)));
    throwTo(12);  // 90 + 9 (page 13) + 9 (page 12) = 108 views: pages before 7 go
    auto kept = range(63, 90);
    for (int tag : range(108, 126)) kept.push_back(tag);
    EXPECT_THAT(thumbnailTags(), ElementsAreArray(kept));
    EXPECT_EQ(grid->lastSettledPage(), 12);
    EXPECT_EQ(sharedLastPageIndex, 0);  // the tablet keeps its own
}

TEST_F(GridPagingTest, ViewerIndexInTheSharedLastPageTurnsThePhonesNextScrollUpward)
{
    launch("phone-4");
    replyList(records(100));
    answerThumbnails();
    throwTo(2);
    // The shared index now holds a wallpaper index rather than a page.
    sharedLastPageIndex = 37;  // the viewer settled on wallpaper 37
    throwTo(3);
    // With 37 stored, the settle on page 3 counts as a move up even though the grid went down from
    // page 2.
    EXPECT_EQ(grid->scrollType(), 1);
}

TEST_F(GridPagingTest, DelayedTrimForAReplacedListDoesNothing)
{
    launch("phone-4");
    replyList(records(200));
    answerThumbnails();
    auto& scroll = *grid->thumbnailScrollView();
    scroll.setContentOffset({0, 10 * screenHeight()});
    grid->scrollViewDidEndDecelerating(scroll);  // trim queued for the next turn
    grid->popularButtonPressed(nullptr);         // a new list from the store, in the same turn
    runUntilIdle();
    // The queued trim found its list replaced and removed nothing. The new list's first page and
    // its nine loads stand.
    EXPECT_THAT(thumbnailTags(), ElementsAreArray(range(0, 9)));
    EXPECT_EQ(grid->perRequestImageLoad(), 9);
}

TEST_F(GridPagingTest, FullScreenAdEveryPageBrowseLimitSettledScrolls)
{
    const struct {
        const char* device;
        int limit;  // -1: not set
        int settles;
        int ads;
        const char* label;
    } cases[] = {{"phone-4", 20, 41, 2, "FullView_Ad_Called_Third_Party"},
                 {"tablet", 3, 7, 2, "Third_Party_Ad_Called"},
                 {"phone-4", -1, 3, 3, "FullView_Ad_Called_Third_Party"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        auto& defaults = platform::UserDefaults::standard();
        if (c.limit < 0)
            defaults.removeObjectForKey("pageBrowseLimit");
        else
            defaults.setInteger("pageBrowseLimit", c.limit);
        launch(c.device);
        replyList(records(20));
        const auto earlier = eventLabels();
        // Labels already sent are counted first, so only those from these settles are compared.
        const auto before = std::count(earlier.begin(), earlier.end(), std::string(c.label));
        // Alternating pages 0 and 1, so each throw is a real settle.
        for (int i = 0; i < c.settles; ++i) throwTo(i % 2);
        EXPECT_EQ(fullScreenAds(), c.ads);
        const auto labels = eventLabels();
        EXPECT_EQ(std::count(labels.begin(), labels.end(), std::string(c.label)) - before, c.ads);
        EXPECT_EQ(grid->numberOfPageScroll(), c.limit < 0 ? 0 : c.settles % c.limit);
    }
}

TEST_F(GridPagingTest, FirstSettledScrollHidesTheBarsAndLowersTheBannerOnce)
{
    const struct {
        const char* device;
        double drop;
        platform::Rect shown;
    } cases[] = {{"phone-4", 50, {0, 568 - 100, 320, 50}}, {"tablet", 100, {0, 1024 - 191, 768, 90}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        launch(c.device);
        const double W = platform::Screen::bounds().size.width;
        // A new banner goes into the shared slot with a known frame, so its drop can be measured.
        sharedBannerAd() = std::make_shared<BannerAdController>();
        sharedBannerAd()->setFrame({0, 400, W, 50});
        replyList(records(30));
        const double topX = grid->buttonsView()->frame().origin.x;

        // The first settle slides the top bar right by a screen width and the bottom bar off to
        // the left, and shows the arrow at the right edge.
        throwTo(1);
        const auto& arrow = *grid->downArrowButton();
        EXPECT_EQ(sharedBannerAd()->frame().origin.y, 400 + c.drop);
        EXPECT_TRUE(arrow.isSelected());
        EXPECT_EQ(arrow.alpha(), 1);
        EXPECT_EQ(arrow.frame().origin.x, W - arrow.frame().size.width);
        EXPECT_EQ(grid->buttonsView()->frame().origin.x, topX + W);
        EXPECT_EQ(grid->buttonHolderUIView()->frame().origin.x, -grid->buttonHolderUIView()->frame().size.width);

        throwTo(2);
        EXPECT_EQ(sharedBannerAd()->frame().origin.y, 400 + c.drop);

        // The arrow brings both bars back, hides itself and gives the banner its resting frame.
        grid->downArrowButtonPressed(grid->downArrowButton().get());
        EXPECT_EQ(sharedBannerAd()->frame(), c.shown);
        EXPECT_FALSE(arrow.isSelected());
        EXPECT_EQ(arrow.alpha(), 0);
        EXPECT_EQ(grid->buttonsView()->frame().origin.x, topX);
        EXPECT_EQ(grid->buttonHolderUIView()->frame().origin.x, 0);
    }
}

}  // namespace
