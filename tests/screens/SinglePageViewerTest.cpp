/*
 * Drives a single-page wallpaper viewer from end to end: open() yields a viewer over a JSON list
 * of wallpaper records, the fake network answers each page's picture download, and runUntilIdle()
 * and advance() step the event loop and the clock. The helpers build record lists, read which page
 * views exist (scroll-view subviews tagged with their page index), answer downloads, imitate
 * settled scrolls and released drags, and pull impression batches out of multipart upload bodies.
 * The cases cover page creation, the download chain and its budget, trimming, pixel retention and
 * decoding, impression batching, favourites against the store, notices, the slideshow, screen
 * previews, the page-browse ad and layout. Several tests write shared state before the call that
 * reads it: sharedLastPageIndex, sharedBannerAd(), UserDefaults and the selected device.
 */
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/BannerAdController.h"
#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/PictureBytes.h"
#include "platform/services/Analytics.h"
#include "platform/services/ProgressHUD.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "screens/SinglePageViewController.h"
#include "screens/SinglePageViewController_iPad.h"
#include "screens/sharedLastPageIndex.h"
#include "tests/screens/ViewerFixture.h"
#include "tests/support/PaddedPictures.h"
#include "tests/support/StoreFiles.h"

namespace fs = std::filesystem;
using platform::AlertView;
using platform::JsonValue;

namespace {

// Full-size picture URL of record i; finish() and several tests find a page's download by this
// URL, so it must match the "large_link" that wallpapers() writes.
std::string largeLink(int i) { return "http://img.example/l/" + std::to_string(i) + ".jpg"; }

// Returns count records whose ids count up from "100", so record i has the id 100 + i as a string:
// record 1 is "101", record 8 is "108". Tests match impressions and favourites by these ids. Every
// counter and isfavs is the string "0", so any "1" seen later was set by the viewer or the store.
json wallpapers(int count)
{
    // Starting from json::array() makes a zero count an empty array rather than a null value; the
    // opening test passes that empty list straight to open().
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", std::to_string(100 + i)}, {"small_link", "http://img.example/s/" + std::to_string(i) + ".jpg"},
                        {"large_link", largeLink(i)}, {"category_id", "7"}, {"isfavs", "0"},
                        {"no_of_View", "0"}, {"no_of_download", "0"}});
    return list;
}

class ViewerTest : public testing_support::ViewerFixture {
protected:
    // A page view is a SingleImageDonwloader subview and its tag is its page index; other subviews
    // fail the cast and are skipped. A set makes comparisons independent of subview order.
    static std::set<int> pages(const SinglePageViewer& viewer)
    {
        std::set<int> tags;
        for (const auto& sub : viewer.singlePageScrollView()->subviews())
            if (std::dynamic_pointer_cast<SingleImageDonwloader>(sub))
                tags.insert(sub->tag());
        return tags;
    }

    // Answers the running download of page i.
    void finish(int i, bool ok = true)
    {
        // A failing ASSERT_NE returns only from this helper, so the calling test carries on and
        // may report further failures after the missing download.
        const std::size_t at = fake->find(largeLink(i));
        ASSERT_NE(at, fake->npos) << "no download of page " << i;
        // A 404 reply stands for a failed page; tests use it to show that a failure still takes a
        // chain step and brings up the error alert.
        if (ok)
            fake->respond(at, 200, picture);
        else
            fake->respond(at, 404);
        // Running until idle lets the viewer handle the reply, including any next download it
        // starts, before the caller checks the pages.
        runUntilIdle();
    }

    // Imitates the end of a programmatic scroll: the offset is page times the screen width (320 on
    // the default device, so page 8 sits at 2560) and the end-of-animation callback is called
    // directly, with no animation.
    void settleAt(SinglePageViewer& viewer, int page)
    {
        auto& scroll = *viewer.singlePageScrollView();
        scroll.setContentOffset({page * platform::Screen::bounds().size.width, 0});
        viewer.scrollViewDidEndScrollingAnimation(scroll);
    }

    // Imitates a finger lifted over page; the tests set sharedLastPageIndex before calling, and
    // the direction they then expect follows from comparing page with it.
    void releaseDragAt(SinglePageViewer& viewer, int page)
    {
        auto& scroll = *viewer.singlePageScrollView();
        scroll.setContentOffset({page * platform::Screen::bounds().size.width, 0});
        viewer.scrollViewWillBeginDecelerating(scroll);
    }

    // The "image_data" of every impression upload sent so far.
    std::vector<json> uploads() const
    {
        std::vector<json> sent;
        // Requests are read in the order they were started, so element 0 of the result is the
        // first batch sent.
        for (const auto& started : fake->requests()) {
            const std::string& body = started.request.body;
            if (started.request.method != "POST" || body.find("updateImageImpression") == std::string::npos)
                continue;
            // The multipart part named data begins after its header's blank line and ends at the
            // next boundary line, which starts with CRLF and two dashes.
            const std::string open = "name=\"data\"\r\n\r\n";
            const auto from = body.find(open) + open.size();
            const auto to = body.find("\r\n--", from);
            // The part is a JSON object; only data.app_data.image_data, the array of impression
            // records, is kept so tests can compare it with impressionArray().
            const json data = json::parse(body.substr(from, to - from));
            sent.push_back(data["data"]["app_data"]["image_data"]);
        }
        return sent;
    }



    // A 64 by 96 JPEG that serves as every successful download body; tests check for a pixel width
    // of 64 to know a decoded picture came from it.
    const std::string picture = platform::Image(64, 96, 1).jpegData();
};

// Each case opens count records at index and checks the pages made, the page shown, the content
// offset and size, and the loading status. Indexes out of range clamp: {5, 9} opens at the last
// page 4 with pages 3 and 4, {5, -3} opens at 0. With a 320 by 568 screen, 50 pages make content
// 16000 wide. An empty list has no page, so its status is kNoPage.
TEST_F(ViewerTest, OpeningMakesThePageAndItsNeighboursButNeverPageZeroFromIndexOne)
{
    struct Case {
        int count, index, opensAt;
        std::set<int> pages;
    };
    const std::vector<Case> cases = {
        {50, 0, 0, {0, 1}},   {50, 1, 1, {1, 2}},   {50, 5, 5, {4, 5, 6}}, {50, 49, 49, {48, 49}},
        {1, 0, 0, {0}},       {0, 0, 0, {}},        {5, 9, 4, {3, 4}},     {5, -3, 0, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " at " + std::to_string(c.index));
        auto viewer = open(wallpapers(c.count), c.index);
        EXPECT_EQ(pages(*viewer), c.pages);
        EXPECT_EQ(viewer->currentVisitPageNUmber(), c.opensAt);
        EXPECT_EQ(viewer->singlePageScrollView()->contentOffset().x, c.opensAt * 320.0);
        EXPECT_EQ(viewer->singlePageScrollView()->contentSize(), (platform::Size{c.count * 320.0, 568}));
        EXPECT_EQ(viewer->iamgeLoadingStatus(), c.count ? 0 : SinglePageViewer::kNoPage);
        // Popping and running the loop before the next case keeps one case's pages and downloads
        // out of the next.
        nav->popViewController(false);
        runUntilIdle();
    }
}

// From index 5 the opening makes pages 4, 5 and 6; each finished page then makes one page ahead,
// counted by imageDonwload. After pages 4 through 10 finish, the pages reach 10, the count stands
// at 6 and no download of page 11 has started.
TEST_F(ViewerTest, TheChainMakesOnePageAheadPerFinishedPageUntilItsBudgetIsSpent)
{
    auto viewer = open(wallpapers(50), 5);
    // Pages are finished in index order; pages 7 through 10 exist only because earlier finishes
    // made them.
    for (int i : {4, 5, 6, 7, 8, 9, 10})
        finish(i);
    EXPECT_EQ(pages(*viewer), (std::set<int>{4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(viewer->imageDonwload(), 6);
    // A failed page takes its step too; a spent budget makes nothing.
    EXPECT_EQ(fake->find(largeLink(11)), fake->npos);

    // Backward, the chain stops above page 0.
    sharedLastPageIndex = 10;
    // With sharedLastPageIndex at 10, settling at page 3 compares 3 with 10, and the test expects
    // Backward.
    auto back = open(wallpapers(50), 3);
    settleAt(*back, 3);
    EXPECT_EQ(back->SinglePageScrollType(), SinglePageViewer::Backward);
    // Page 2 fails yet page 1 is still made and loaded; page 4 in the expected set is the
    // neighbour made when the viewer opened at 3.
    finish(2, false);
    finish(1);
    EXPECT_EQ(pages(*back), (std::set<int>{1, 2, 3, 4}));
}

// A released drag makes several pages at once in its direction and leaves imageDonwload untouched,
// unlike the chain. Here, released at 6 after 5, pages 7 through 10 join the 4, 5 and 6 made at
// opening.
TEST_F(ViewerTest, AReleasedDragPreloadsFourPagesInItsDirectionWithoutBudget)
{
    auto viewer = open(wallpapers(50), 5);
    // Set after opening so that the release at 6 compares against 5 and reads as Forward.
    sharedLastPageIndex = 5;
    releaseDragAt(*viewer, 6);
    EXPECT_EQ(viewer->SinglePageScrollType(), SinglePageViewer::Forward);
    EXPECT_EQ(pages(*viewer), (std::set<int>{4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(viewer->imageDonwload(), 0);

    // Moving the last index to 6 makes the release at 3 a Backward one; the expected set adds only
    // 1 and 2, with neither page 3 nor page 0 in it.
    sharedLastPageIndex = 6;
    releaseDragAt(*viewer, 3);
    EXPECT_EQ(viewer->SinglePageScrollType(), SinglePageViewer::Backward);
    EXPECT_EQ(pages(*viewer), (std::set<int>{1, 2, 4, 5, 6, 7, 8, 9, 10}));

    // Released inside the settled page: the direction stays.
    sharedLastPageIndex = 3;
    releaseDragAt(*viewer, 3);
    EXPECT_EQ(viewer->SinglePageScrollType(), SinglePageViewer::Backward);
}

// The records say isfavs "0" while the store marks id "101", so the selected heart on page 1 after
// the drag shows the viewer reads favourites from the store.
TEST_F(ViewerTest, ASlowDragOfExactlyOnePageSettlesOnTheNextPage)
{
    json list = wallpapers(10);
    RUVuzivezivDB::database()->insertCategoryImage(list);
    RUVuzivezivDB::database()->updateFavsStatus_withType("101", "1");
    auto viewer = open(list, 0);
    // The drag below runs from x 319.8 to 0.1, 319.7 points, 0.3 short of one 320-point page; the
    // test expects it to land on page 1 at offset 320.
    platform::TestDriver driver(window.get());
    // Released within half a point of page 1, after a hold: nothing is left to decelerate.
    driver.drag({319.8, 300}, {0.1, 300}, 1.0, 20, 0.5);
    driver.advance(1);
    EXPECT_EQ(viewer->singlePageScrollView()->contentOffset().x, 320);
    EXPECT_EQ(viewer->currentVisitPageNUmber(), 1);
    EXPECT_EQ(sharedLastPageIndex, 1);
    EXPECT_TRUE(viewer->favsButton()->isSelected());
    // Settling on page 1 counted one view of id "101" and nothing else.
    EXPECT_EQ(viewer->impressionArray(), json::parse(R"([{"id":"101","no_of_View":"1","no_of_download":"0"}])"));
    EXPECT_EQ(pages(*viewer), (std::set<int>{0, 1, 2, 3, 4}));  // the release preloaded ahead
}

// Opening at 0 makes pages 0 and 1; finishing 0 through 5 lets the chain make 2 through 6, seven
// pages with imageDonwload at 6. Settling at 8 and 10 makes those pages, nine in all, and each
// settle counts a view.
TEST_F(ViewerTest, SettlingCountsAViewMakesThePageAndTrimsFarPagesBehindAtTenPages)
{
    auto viewer = open(wallpapers(50), 0);  // pages 0, 1
    for (int i : {0, 1, 2, 3, 4, 5})
        finish(i);  // the chain: pages 2..6
    EXPECT_EQ(pages(*viewer).size(), 7u);
    EXPECT_EQ(viewer->imageDonwload(), 6);

    settleAt(*viewer, 8);
    settleAt(*viewer, 10);  // nine pages: nothing trimmed
    EXPECT_EQ(pages(*viewer), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 8, 10}));
    EXPECT_EQ(viewer->currentVisitPageNUmber(), 10);
    EXPECT_EQ(sharedLastPageIndex, 10);

    // Page 12 is the tenth page; every other page, 10 included, is at least two behind it and
    // goes, leaving only page 12's download pending.
    settleAt(*viewer, 12);  // ten pages: those two or more behind go, each giving a step back
    EXPECT_EQ(pages(*viewer), (std::set<int>{12}));
    EXPECT_EQ(viewer->imageDonwload(), 0);
    EXPECT_EQ(fake->pendingCount(), 1u);  // the dropped downloads were cancelled

    // The three settles counted views of ids 108, 110 and 112, kept in settle order.
    ASSERT_EQ(viewer->impressionArray().size(), 3u);
    EXPECT_EQ(viewer->impressionArray()[0]["id"], "108");
    EXPECT_EQ(viewer->impressionArray()[2]["id"], "112");
}

// All seven pages are made by opening and the chain and 0 through 5 are loaded, yet only the
// settled page and its neighbours keep an image: at page 0 that is 0 and 1, while 2 through 5
// report kLoaded with no pixels.
TEST_F(ViewerTest, OnlyThePagesASwipeCanShowKeepTheirPixels)
{
    auto viewer = open(wallpapers(50), 0);
    for (int i : {0, 1, 2, 3, 4, 5})
        finish(i);  // pages 0..6, all made by the chain; 0..5 loaded
    // Looks for the first subview whose class is exactly platform::ImageView, not a subclass, and
    // gives nullptr when the page has none.
    auto pictureView = [&](int i) -> std::shared_ptr<platform::ImageView> {
        for (const auto& sub : viewer->pageView(i)->subviews())
            if (sub->isMemberOf<platform::ImageView>())
                return std::static_pointer_cast<platform::ImageView>(sub);
        return nullptr;
    };
    // A page counts as holding pixels only when its picture view exists and has an image.
    auto withPixels = [&] {
        std::set<int> kept;
        for (int i : pages(*viewer))
            if (auto view = pictureView(i); view && view->image())
                kept.insert(i);
        return kept;
    };
    // At page 0 the reach is pages 0 and 1; pages 2 through 5 are checked below to be loaded, so
    // their missing pixels are not a failed download.
    EXPECT_EQ(withPixels(), (std::set<int>{0, 1}));
    for (int i : {2, 3, 4, 5})
        EXPECT_EQ(viewer->pageView(i)->imageLoadingType(), SingleImageDonwloader::kLoaded) << i;

    // The page an edit replaced keeps the edit wherever the viewer goes.
    auto edited = std::make_shared<platform::Image>(8, 8, 1);
    // Page 1 gets an 8 by 8 replacement image; later checks expect this same pointer, so moving
    // away must not drop or reload it.
    pictureView(1)->setImage(edited);

    // Settling at 3 puts pages 2, 3 and 4 in reach; page 0 loses its pixels and page 1 keeps its
    // edit, giving {1, 2, 3, 4}.
    settleAt(*viewer, 3);
    // Asked for before the worker brought the pixels back: the picture is there all the same.
    ASSERT_TRUE(viewer->getSingleImage());
    EXPECT_EQ(viewer->getSingleImage()->pixelWidth(), 64);
    runUntilIdle();
    // The pixels for pages 2 and 4 arrive only after the loop runs, unlike the settled page
    // checked just above.
    EXPECT_EQ(withPixels(), (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(pictureView(1)->image(), edited);

    // At 5 the reach is 4, 5 and 6; pages 2 and 3 lose their pixels and page 6 gains them only
    // once its download finishes.
    settleAt(*viewer, 5);
    runUntilIdle();
    EXPECT_EQ(withPixels(), (std::set<int>{1, 4, 5}));  // page 6 is still loading
    finish(6);
    EXPECT_EQ(withPixels(), (std::set<int>{1, 4, 5, 6}));
    EXPECT_EQ(viewer->pageView(6)->imageLoadingType(), SingleImageDonwloader::kLoaded);
}

// All seven pages are loaded before the scroll, so a black page seen during it is waiting for its
// pixels to come back, not for its download.
TEST_F(ViewerTest, PagesComingIntoViewGetTheirPixelsBackWhileItMoves)
{
    auto viewer = open(wallpapers(50), 0);
    for (int i : {0, 1, 2, 3, 4, 5, 6})
        finish(i);  // pages 0..6 loaded, only 0 and 1 with pixels
    auto hasPixels = [&](int i) {
        for (const auto& sub : viewer->pageView(i)->subviews())
            if (sub->isMemberOf<platform::ImageView>())
                return std::static_pointer_cast<platform::ImageView>(sub)->image() != nullptr;
        return false;
    };
    // Six pages in one scroll animation, a third of a page a frame: each page in view is black
    // for at most two frames, and at most four pages hold pixels at once.
    auto& scroll = *viewer->singlePageScrollView();
    // An animated scroll to page 6, offset 1920; each loop turn advances the clock by one
    // scroll-view frame interval.
    scroll.setContentOffset({6 * 320.0, 0}, true);
    std::map<int, int> blackFrames;
    // The 30-frame cap ends the loop if the animation never stops; otherwise it ends as soon as
    // the scroll stops animating.
    for (int frame = 0; frame < 30 && scroll.isScrollAnimating(); ++frame) {
        advance(platform::ScrollView::kFrameInterval);
        // Position in pages: at an offset of 533.3 it is 1.67, so pages 1 and 2 are in view; at
        // exactly 2.0 only page 2.
        const double at = scroll.contentOffset().x / 320;
        int holding = 0;
        for (int i = 0; i <= 6; ++i) {
            holding += hasPixels(i);
            // Only pages at least partly on screen count black frames; holding counts every page
            // from 0 to 6 that has pixels in this frame.
            if (i >= std::floor(at) && i <= std::ceil(at) && !hasPixels(i)) {
                EXPECT_LE(++blackFrames[i], 2) << "page " << i << " at " << at;
            }
        }
        EXPECT_LE(holding, 4) << at;
    }
    EXPECT_EQ(viewer->currentVisitPageNUmber(), 6);
}

// startedCount is a running total, so the test measures from its value before opening. Finishing 0
// through 6 decodes only 0 and 1, the pages in reach.
TEST_F(ViewerTest, APageLoadedOutOfReachIsDecodedOnceWhenItComesNear)
{
    const std::uint64_t before = platform::ImageDecoder::startedCount();
    auto viewer = open(wallpapers(50), 0);
    for (int i : {0, 1, 2, 3, 4, 5, 6})
        finish(i);
    for (int i : {2, 3, 4, 5, 6})
        EXPECT_EQ(viewer->pageView(i)->imageLoadingType(), SingleImageDonwloader::kLoaded) << i;
    EXPECT_EQ(platform::ImageDecoder::startedCount() - before, 2u);  // pages 0 and 1

    // Settling at 1 through 5 brings pages 2 through 6 into reach one by one, five more decodes
    // for seven, so no page is decoded twice.
    for (int page = 1; page <= 5; ++page) {
        settleAt(*viewer, page);
        runUntilIdle();
    }
    EXPECT_EQ(platform::ImageDecoder::startedCount() - before, 7u);  // each page once
}

// heldInMemory is a running total, so the test measures from its value at the start and expects it
// back there once the viewer is gone.
TEST_F(ViewerTest, WhatPagesKeepOfTheirDownloadsStaysWithinTheBudgetAndStillDecodes)
{
    const std::size_t held = platform::PictureBytes::heldInMemory();
    // Bodies near their cap: seven of them are more than twice the budget.
    const std::string body = testing_support::paddedJpeg(picture, platform::PictureBytes::kMemoryBudget / 3);
    auto viewer = open(wallpapers(50), 0);
    for (int i = 0; i <= 6; ++i) {
        const std::size_t at = fake->find(largeLink(i));
        ASSERT_NE(at, fake->npos) << i;
        fake->respond(at, 200, body);
        runUntilIdle();
    }
    // The held amount must grow, yet stay within one budget above the start although the bodies
    // exceed two budgets.
    EXPECT_GT(platform::PictureBytes::heldInMemory(), held);
    EXPECT_LE(platform::PictureBytes::heldInMemory(), held + platform::PictureBytes::kMemoryBudget);

    // Far pages got theirs from disk: they decode as they come near.
    settleAt(*viewer, 5);
    runUntilIdle();
    // Settling at 5 brings pages 4, 5 and 6 into reach; each must decode to the 64-pixel-wide
    // picture in spite of its padded body.
    for (int i : {4, 5, 6}) {
        ASSERT_TRUE(viewer->pageView(i)->picture()) << i;
        EXPECT_EQ(viewer->pageView(i)->picture()->pixelWidth(), 64) << i;
    }
    // Pop, release and run the loop in this order so every body the viewer held is let go before
    // the total is read.
    nav->popViewController(false);
    viewer.reset();
    runUntilIdle();
    EXPECT_EQ(platform::PictureBytes::heldInMemory(), held);
}

// The share button opens its sheet in any case; its choices ask the gate (SinglePageViewerSharingTest).
TEST_F(ViewerTest, EveryPictureActionAsksTheLoadingGate)
{
    // Six handlers are called with a null sender: while page 1 is loading each shows the loading
    // alert, after page 1 fails each shows the error alert, and with no page at the current index
    // none shows any alert or marks a favourite.
    platform::Analytics::shared().trackerWithTrackingId("UA-TEST");
    auto viewer = open(wallpapers(3), 1);
    const std::string loading = text("PreviewTitle") + "|" + text("ImageLoading");
    const std::string failed = text("PreviewTitle") + "|" + text("ImageLoadingError");
    using Action = void (SinglePageViewer::*)(platform::View*);
    // Each entry is a pointer to a member handler taking a View pointer, so one loop calls every
    // button handler the same way.
    const std::vector<Action> actions = {&SinglePageViewer::favsButtonPressed, &SinglePageViewer::slideShowButtonPressed,
                                         &SinglePageViewer::homeAndLockScreenButtonPressed, &SinglePageViewer::saveButtonPressed,
                                         &SinglePageViewer::photoEditButtonPressed, &SinglePageViewer::gameButtonPressed};
    for (Action action : actions) {
        (viewer.get()->*action)(nullptr);
        runUntilIdle();
        EXPECT_EQ(alertText(), loading);
        // Each alert is dismissed before the next action so the next check sees only that action's
        // alert.
        AlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        runUntilIdle();
    }
    finish(1, false);
    for (Action action : actions) {
        (viewer.get()->*action)(nullptr);
        runUntilIdle();
        EXPECT_EQ(alertText(), failed);
        AlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        runUntilIdle();
    }
    // No page at the current index: nothing at all.
    viewer->singlePageScrollView()->removeAllSubviews();
    // The scroll view was emptied just above, so no page exists at the current index for these
    // calls.
    for (Action action : actions)
        (viewer.get()->*action)(nullptr);
    runUntilIdle();
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_FALSE(viewer->favsButton()->isSelected());

    // Button events go out before the gate, under the viewer's screen name.
    int favouriteEvents = 0;
    // The favourite handler ran once in each of the three rounds, so three events, each under the
    // UX category and the viewer's screen name.
    for (const json& hit : platform::AnalyticsTracker::recordedHits())
        if (hit.value("label", "") == "Favourite_Button_Pressed") {
            ++favouriteEvents;
            EXPECT_EQ(hit["fields"].value("&cd", ""), "Single_View_Controller_iPhone");
            EXPECT_EQ(hit.value("category", ""), "UX");
        }
    EXPECT_EQ(favouriteEvents, 3);
}

// In the records below, type 0 counts a view and type 1 a download. Views of A, B and A, then
// downloads of A and C: a repeated id moves its record to the end and adds to its counts, so the
// order is 101, 100, 102, with the counts as strings.
TEST_F(ViewerTest, ImpressionsGoInBatchesOfTenDistinctWallpapersAndOnBack)
{
    auto viewer = open(wallpapers(20), 0);
    // A second call to wallpapers(20) gives records equal to the viewer's, so list[i] stands for
    // page i.
    const json list = wallpapers(20);
    // A, B, A: B first, then A with both views.
    viewer->updateImageImpressionWithType_impressionObject(0, list[0]);
    // A record without an id, further down, is skipped and leaves the array as it was.
    viewer->updateImageImpressionWithType_impressionObject(0, list[1]);
    viewer->updateImageImpressionWithType_impressionObject(0, list[0]);
    viewer->updateImageImpressionWithType_impressionObject(1, list[0]);
    viewer->updateImageImpressionWithType_impressionObject(1, list[2]);
    viewer->updateImageImpressionWithType_impressionObject(0, json{{"large_link", "x"}});  // no id: skipped
    EXPECT_EQ(viewer->impressionArray(),
              json::parse(R"([{"id":"101","no_of_View":"1","no_of_download":"0"},
                              {"id":"100","no_of_View":"2","no_of_download":"1"},
                              {"id":"102","no_of_View":"0","no_of_download":"1"}])"));
    // Ids 103 through 108 bring the distinct records to nine, one short of a batch, so nothing is
    // uploaded yet.
    for (int i = 3; i < 9; ++i)
        viewer->updateImageImpressionWithType_impressionObject(0, list[i]);
    EXPECT_TRUE(uploads().empty());
    // The tenth distinct id sends all ten in one upload, first record 101, and empties the array.
    viewer->updateImageImpressionWithType_impressionObject(0, list[9]);  // the tenth distinct one
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].size(), 10u);
    EXPECT_EQ(uploads()[0][0]["id"], "101");
    EXPECT_TRUE(viewer->impressionArray().empty());

    // The same id counted twice is one record with two views; back uploads it and pops to the
    // first controller.
    viewer->updateImageImpressionWithType_impressionObject(0, list[10]);
    viewer->updateImageImpressionWithType_impressionObject(0, list[10]);
    viewer->backButtonPressesd(nullptr);
    runUntilIdle();
    ASSERT_EQ(uploads().size(), 2u);
    EXPECT_EQ(uploads()[1], json::parse(R"([{"id":"110","no_of_View":"2","no_of_download":"0"}])"));
    EXPECT_EQ(nav->topViewController(), nav->viewControllers().front());

    // Back with nothing counted sends nothing.
    auto second = open(wallpapers(3), 0);
    // A viewer with nothing counted sends no upload on back, so the count stays at two.
    second->backButtonPressesd(nullptr);
    runUntilIdle();
    EXPECT_EQ(uploads().size(), 2u);
}

// Settling at 1 counts one view so that back has an upload to send; the viewer is then released
// while that upload is neither answered nor cancelled.
TEST_F(ViewerTest, BackEndsTheViewerWhileItsImpressionUploadIsStillUnanswered)
{
    auto viewer = open(wallpapers(3), 0);
    settleAt(*viewer, 1);
    viewer->backButtonPressesd(nullptr);
    // The weak pointer shows the viewer was destroyed while its request was still open.
    std::weak_ptr<SinglePageViewer> gone = viewer;
    viewer.reset();
    advance(1);
    ASSERT_EQ(uploads().size(), 1u);
    std::size_t upload = fake->npos;
    // The last request carrying the impression marker is the one back just sent.
    for (std::size_t i = 0; i < fake->count(); ++i)
        if (fake->request(i).body.find("updateImageImpression") != std::string::npos)
            upload = i;
    ASSERT_FALSE(fake->requests()[upload].answered || fake->requests()[upload].cancelled);
    EXPECT_TRUE(gone.expired());
    // The reply, when it comes, is ignored.
    fake->respond(upload, 200, R"({"status":200,"data":{"ok":1}})");
    // The late reply arrives with the viewer gone; the test passes if this runs through without
    // failing.
    runUntilIdle();
}

// A notice covers the screen from its first frame: a tap on the heart while the favourite's or the
// save's notice fades in changes nothing (a quick double tap used to add and at once ask to remove).
TEST_F(ViewerTest, ANoticeTakesTouchesWhileItFadesIn)
{
    using Pick = std::shared_ptr<platform::Button> (*)(const SinglePageViewer&);
    // Each case names the button tapped first: the heart, which adds a favourite, or save; both
    // put up a notice.
    const struct {
        const char* name;
        Pick first;
    } cases[] = {{"heart", [](const SinglePageViewer& v) { return v.favsButton(); }},
                 {"save", [](const SinglePageViewer& v) { return v.saveButton(); }}};
    // The REDUCEMOTIONOK setting is stored before any viewer opens and stays set for both cases.
    platform::UserDefaults::standard().setBool("REDUCEMOTIONOK", true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json list = wallpapers(3);
        // Storing the records lets the first tap succeed and put up its notice.
        RUVuzivezivDB::database()->insertCategoryImage(list);
        auto viewer = open(list, 0);
        finish(0);
        platform::TestDriver driver(window.get());
        driver.tap(*c.first(*viewer));
        // Waits 0.1 s so the notice is still coming in when the heart is tapped again.
        driver.advance(0.1);
        ASSERT_TRUE(viewer->HUD());
        const bool favourite = viewer->favsButton()->isSelected();
        // The heart state read just before this tap must be unchanged after it, and no alert may
        // appear.
        driver.tap(*viewer->favsButton());
        driver.advance(0.1);
        EXPECT_TRUE(AlertView::visibleAlerts().empty()) << alertText();
        EXPECT_EQ(viewer->favsButton()->isSelected(), favourite);
        for (const auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        nav->popViewController(false);
        driver.advance(10);
    }
}

// Record 3's id becomes "101", the same as record 1, so one wallpaper appears twice in the list.
TEST_F(ViewerTest, FavouritesAgreeWithTheStoreInEveryListAndRecord)
{
    json list = wallpapers(4);
    // Marking page 1 must mark both records with that id and store a single favourite.
    list[3]["id"] = "101";  // the same wallpaper twice in one list
    RUVuzivezivDB::database()->insertCategoryImage(list);
    auto viewer = open(list, 1);
    finish(1);
    viewer->favsButtonPressed(nullptr);
    runUntilIdle();
    EXPECT_TRUE(viewer->favsButton()->isSelected());
    EXPECT_EQ(viewer->imageList()[1]["isfavs"], "1");
    EXPECT_EQ(viewer->imageList()[3]["isfavs"], "1");
    ASSERT_EQ(RUVuzivezivDB::database()->getWallaperFavsData().size(), 1u);
    ASSERT_TRUE(viewer->HUD());
    EXPECT_EQ(viewer->HUD()->labelText(), text("FavsAddedTitle"));
    // The notice is added to the navigation controller's view, not to the viewer's.
    EXPECT_EQ(viewer->HUD()->superview(), nav->view().get());

    // Opened again from the grid's unchanged list, the wallpaper shows as marked.
    auto again = open(list, 3);
    // The list passed in still says isfavs "0" for record 3, so the selected heart comes from the
    // store.
    EXPECT_TRUE(again->favsButton()->isSelected());
    nav->popViewController(false);
    runUntilIdle();

    // Removing asks first; Cancel keeps it, Remove takes it out of the store and the list.
    viewer->favsButtonPressed(nullptr);
    runUntilIdle();
    EXPECT_EQ(alertText(), text("FavsRemoveTitle") + "|" + text("FavsRemoveMessage"));
    platform::TestDriver driver(window.get());
    // Cancel on the removal alert leaves the heart and the store as they were; the later Remove
    // clears the store, the heart and record 3.
    ASSERT_TRUE(driver.tapButton(text("Cancel")));
    EXPECT_TRUE(viewer->favsButton()->isSelected());
    EXPECT_EQ(RUVuzivezivDB::database()->getWallaperFavsData().size(), 1u);
    viewer->favsButtonPressed(nullptr);
    runUntilIdle();
    ASSERT_TRUE(driver.tapButton(text("Remove")));
    EXPECT_FALSE(viewer->favsButton()->isSelected());
    EXPECT_TRUE(RUVuzivezivDB::database()->getWallaperFavsData().empty());
    EXPECT_EQ(viewer->imageList()[3]["isfavs"], "0");
    EXPECT_EQ(viewer->HUD()->labelText(), text("FavsRemoveTitle"));

    // Records without an id cannot be stored, so cannot be marked; nor are they one wallpaper.
    json anonymous = wallpapers(3);
    // With every id removed, pressing the heart on page 0 leaves the heart off and records 0 and 1
    // unmarked.
    for (json& record : anonymous)
        record.erase("id");
    auto noIds = open(anonymous, 0);
    finish(0);
    noIds->favsButtonPressed(nullptr);
    EXPECT_FALSE(noIds->favsButton()->isSelected());
    EXPECT_EQ(noIds->imageList()[0]["isfavs"], "0");
    EXPECT_EQ(noIds->imageList()[1]["isfavs"], "0");
}

// Runs once on a phone and once with the tablet subclass. Record 1 is stored and shown as a
// favourite, record 0 is not.
TEST_F(ViewerTest, AFavouriteTheStoreRefusesIsNotConfirmed)
{
    // The ShortStoreBusyWait object is held for the whole test, across both devices.
    testing_support::ShortStoreBusyWait shortWait;
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        platform::Device::select(tablet ? "tablet" : "phone-4");
        makeWindow();
        const json list = wallpapers(2);
        RUVuzivezivDB::database()->insertCategoryImage(list);
        RUVuzivezivDB::database()->updateFavsStatus_withType("101", "1");
        json shown = list;
        shown[1]["isfavs"] = "1";
        // open<SinglePageViewController_iPad> opens the tablet subclass; the same checks follow
        // for both.
        auto viewer = tablet ? open<SinglePageViewController_iPad>(shown, 0) : open(shown, 0);
        finish(0);

        // Another program holds the store: adding is refused, the button goes back, an alert tells.
        auto other = std::make_unique<RUVuzivezivDB>((fs::path(home.path()) / "RUVuziveziv.sqlite").string());
        // A second connection on the same database file under home takes an exclusive transaction,
        // so the viewer's writes are refused until it is dropped.
        other->insertStatementExicute("BEGIN EXCLUSIVE");
        // Adding on page 0 is refused: heart back off, record 0 unmarked, the store-refused alert
        // shown and no notice.
        viewer->favsButtonPressed(nullptr);
        runUntilIdle();
        EXPECT_FALSE(viewer->favsButton()->isSelected());
        EXPECT_EQ(viewer->imageList()[0]["isfavs"], "0");
        EXPECT_EQ(alertText(), text("FavsNotSavedTitle") + "|" + text("FavsNotSavedMessage"));
        EXPECT_FALSE(viewer->HUD());
        platform::TestDriver driver(window.get());
        ASSERT_TRUE(driver.tapButton(text("Ok")));

        // Removing is refused the same way: the mark stays.
        settleAt(*viewer, 1);
        // Page 1 is marked in the record and the store; removing it is refused the same way, so
        // the mark stays.
        finish(1);
        ASSERT_TRUE(viewer->favsButton()->isSelected());
        viewer->favsButtonPressed(nullptr);
        ASSERT_TRUE(driver.tapButton(text("Remove")));
        EXPECT_TRUE(viewer->favsButton()->isSelected());
        EXPECT_EQ(viewer->imageList()[1]["isfavs"], "1");
        EXPECT_EQ(alertText(), text("FavsNotSavedTitle") + "|" + text("FavsNotSavedMessage"));
        EXPECT_FALSE(viewer->HUD());
        ASSERT_TRUE(driver.tapButton(text("Ok")));

        // Dropping the second connection ends its transaction; the store still holds only id 101,
        // so neither refused change reached it.
        other.reset();
        const json favourites = RUVuzivezivDB::database()->getWallaperFavsData();
        ASSERT_EQ(favourites.size(), 1u);
        EXPECT_EQ(favourites[0]["id"], "101");
        nav->popViewController(false);
        runUntilIdle();
    }
}

// A favourite's notice lives on the navigation controller's view, so it stays there after back and
// the viewer's release, and is removed once two more seconds and the fade have passed.
TEST_F(ViewerTest, ANoticeOutlivesBackWithoutTouchingTheViewer)
{
    RUVuzivezivDB::database()->insertCategoryImage(wallpapers(3));
    auto viewer = open(wallpapers(3), 0);
    finish(0);
    viewer->favsButtonPressed(nullptr);
    auto hud = viewer->HUD();
    ASSERT_TRUE(hud);
    viewer->backButtonPressesd(nullptr);
    std::weak_ptr<SinglePageViewer> gone = viewer;
    viewer.reset();
    advance(1.0);
    EXPECT_TRUE(gone.expired());
    // One second after back the viewer is gone while its notice is still shown.
    EXPECT_EQ(hud->superview(), nav->view().get());
    advance(2.0 + platform::ProgressHUD::kFadeDuration + 0.1);
    EXPECT_EQ(hud->superview(), nullptr);
}

// The bar toggles on each tap; the banner moves down 50 points on the phone (468 to 518) and 100
// on the tablet (833 to 933), then returns, and stays at its shown frame after back.
TEST_F(ViewerTest, TapsToggleTheBarAndMoveTheBanner)
{
    struct Case {
        const char* device;
        bool tablet;
        platform::Rect hiddenBanner, shownBanner, backBanner;  // a tap hides the bar, the next shows it
    };
    const std::vector<Case> cases = {
        {"phone-4", false, {0, 518, 320, 50}, {0, 468, 320, 50}, {0, 468, 320, 50}},
        {"tablet", true, {0, 933, 768, 90}, {0, 833, 768, 90}, {0, 833, 768, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        platform::Device::select(c.device);
        makeWindow();
        // Before the banner exists taps move nothing and fail in no way.
        auto viewer = c.tablet ? open<SinglePageViewController_iPad>(wallpapers(3), 0) : open(wallpapers(3), 0);
        // These taps come before sharedBannerAd is set, so there is no banner to move and the bar
        // must end up shown.
        viewer->oneFingerTapAction();
        viewer->oneFingerTapAction();
        EXPECT_FALSE(viewer->buttonHoldrView()->isHidden());

        platform::TestDriver driver(window.get());
        // The banner is placed at its shown frame and installed as the shared banner before the
        // first tap reads it.
        auto banner = std::make_shared<BannerAdController>();
        banner->setFrame(c.shownBanner);
        sharedBannerAd() = banner;
        driver.tap(platform::Point{100, 300});
        EXPECT_TRUE(viewer->buttonHoldrView()->isHidden());
        EXPECT_TRUE(viewer->favsButton()->isHidden());
        // A tap at (100, 300) lands on the page area and hides the bar.
        EXPECT_EQ(banner->frame(), c.hiddenBanner);
        driver.tap(platform::Point{100, 300});
        EXPECT_FALSE(viewer->buttonHoldrView()->isHidden());
        EXPECT_FALSE(viewer->favsButton()->isHidden());
        EXPECT_EQ(banner->frame(), c.shownBanner);
        viewer->backButtonPressesd(nullptr);
        runUntilIdle();
        EXPECT_EQ(banner->frame(), c.backBanner);
        sharedBannerAd().reset();
    }
}

// ---- Slideshow ----

int events(const std::string& label)
{
    // Counts recorded analytics hits with this label; each match adds 1 through the bool.
    int n = 0;
    for (const json& hit : platform::AnalyticsTracker::recordedHits())
        n += hit.value("label", "") == label;
    return n;
}

// With pageBrowseLimit 2 and four pages opened at 1, the slideshow moves one page every five
// seconds from 1 to 3 and stops at the next tick.
TEST_F(ViewerTest, ASlideshowStepsEveryFiveSecondsAndStopsByItselfAfterTheLastPage)
{
    platform::Analytics::shared().trackerWithTrackingId("UA-TEST");
    platform::UserDefaults::standard().setInteger("pageBrowseLimit", 2);
    auto viewer = open(wallpapers(4), 1);
    auto banner = std::make_shared<BannerAdController>();
    banner->setFrame({0, 468, 320, 50});
    sharedBannerAd() = banner;
    auto& scroll = *viewer->singlePageScrollView();
    auto& notifier = *viewer->slideShowNotifier();

    // Not while the picture loads.
    viewer->slideShowButtonPressed(viewer->slideShowButton().get());
    // Pressed while page 1 is loading, the press shows the loading alert; six seconds later
    // nothing has moved.
    runUntilIdle();
    EXPECT_EQ(alertText(), text("PreviewTitle") + "|" + text("ImageLoading"));
    AlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
    // Six seconds is past one five-second tick, so a timer started by the gated press would have
    // moved the page.
    advance(6);
    EXPECT_FALSE(viewer->isSlidePlay());
    EXPECT_EQ(scroll.contentOffset().x, 320);

    finish(1);
    platform::TestDriver driver(window.get());
    driver.tap(*viewer->slideShowButton());
    EXPECT_TRUE(viewer->isSlidePlay());
    EXPECT_TRUE(viewer->slideShowButton()->isSelected());
    for (const auto* v : std::initializer_list<const platform::View*>{
             viewer->buttonHoldrView().get(), viewer->favsButton().get(), viewer->homeScreenButton().get(),
             viewer->lockScreenButton().get()})
        EXPECT_TRUE(v->isHidden());
    // While playing, the banner moves down 50 points to 518 and the bar and buttons are hidden.
    EXPECT_EQ(banner->frame(), (platform::Rect{0, 518, 320, 50}));
    EXPECT_EQ(notifier.text(), text("SlideShowStarted"));
    EXPECT_EQ(notifier.alpha(), 1);
    EXPECT_EQ(viewer->slideShowPlayLabel()->alpha(), 1);
    const int countBefore = viewer->totalPagescroll();

    // At 4.9 s the offset is still 320; at 5.0 it moves to 640 with a transition.
    advance(4.9);
    EXPECT_EQ(scroll.contentOffset().x, 320);
    EXPECT_EQ(notifier.alpha(), 0);  // the start notice has left
    advance(0.1);
    EXPECT_EQ(scroll.contentOffset().x, 640);
    EXPECT_EQ(viewer->currentVisitPageNUmber(), 2);
    EXPECT_TRUE(scroll.transition().has_value());
    // The second tick at 10 s reaches page 3, the last page, which is already loaded.
    advance(5);
    EXPECT_EQ(viewer->currentVisitPageNUmber(), 3);
    EXPECT_TRUE(viewer->isPageAlreadyLoaded(3));
    EXPECT_EQ(viewer->impressionArray(),
              json::parse(R"([{"id":"102","no_of_View":"1","no_of_download":"0"},
                              {"id":"103","no_of_View":"1","no_of_download":"0"}])"));
    // The page-browse count goes on past its limit without an ad while the slideshow runs.
    EXPECT_EQ(viewer->totalPagescroll(), countBefore + 2);
    EXPECT_EQ(events("Third_Party_Fullview_Ads"), 0);

    // The third tick at 15 s finds no page after 3.
    advance(5);  // nothing after the last page: the slideshow stops where it is
    EXPECT_FALSE(viewer->isSlidePlay());
    EXPECT_FALSE(viewer->slideShowButton()->isSelected());
    EXPECT_EQ(scroll.contentOffset().x, 960);
    EXPECT_FALSE(viewer->buttonHoldrView()->isHidden());
    EXPECT_FALSE(viewer->favsButton()->isHidden());
    EXPECT_EQ(banner->frame(), (platform::Rect{0, 468, 320, 50}));
    EXPECT_EQ(notifier.text(), text("SlideShowEnded"));
    EXPECT_EQ(notifier.alpha(), 1);
    EXPECT_EQ(viewer->slideShowPlayLabel()->alpha(), 0);
    // The gated press, the start and the stop at the end each send the button's event.
    EXPECT_EQ(events("SlideShow_Button_Pressed"), 3);

    // Twenty more seconds: no move, no new impression, and the ended notice has faded out.
    advance(20);
    EXPECT_EQ(scroll.contentOffset().x, 960);
    EXPECT_EQ(viewer->impressionArray().size(), 2u);
    EXPECT_EQ(notifier.alpha(), 0);

    // The first page settled afterwards asks for the ad the slideshow held back.
    settleAt(*viewer, 2);
    // The settle at page 2 is the first after the slideshow and asks for the ad it held back.
    EXPECT_EQ(events("Third_Party_Fullview_Ads"), 1);
}

// Opening on the last page of three pages and of one page, a slideshow stops at its first tick,
// five seconds in.
TEST_F(ViewerTest, ASlideshowStartedOnTheLastPageStopsAtTheFirstTickWithoutMoving)
{
    for (int count : {3, 1}) {
        SCOPED_TRACE(count);
        auto viewer = open(wallpapers(count), count - 1);
        finish(count - 1);
        viewer->slideShowButtonPressed(viewer->slideShowButton().get());
        runUntilIdle();
        advance(5);
        EXPECT_FALSE(viewer->isSlidePlay());
        EXPECT_FALSE(viewer->buttonHoldrView()->isHidden());
        EXPECT_EQ(viewer->slideShowNotifier()->text(), text("SlideShowEnded"));
        // The offset stays on the last page, (count - 1) × 320, and no view is counted.
        EXPECT_EQ(viewer->singlePageScrollView()->contentOffset().x, (count - 1) * 320.0);
        EXPECT_TRUE(viewer->singlePageScrollView()->transition().has_value());  // the ripple still plays
        EXPECT_TRUE(viewer->impressionArray().empty());
        nav->popViewController(false);
        runUntilIdle();
    }
}

// Each way of leaving is tried on a fresh six-page viewer opened at 0; except
// StartAndStopInOneTurn, the slideshow first runs one tick to page 1.
TEST_F(ViewerTest, EveryWayOutOfASlideshowStopsItsTimer)
{
    // StartAndStopInOneTurn presses twice before the loop runs.
    enum Way { Tap, Drag, Back, Popped, StartAndStopInOneTurn };
    for (Way way : {Tap, Drag, Back, Popped, StartAndStopInOneTurn}) {
        SCOPED_TRACE(way);
        auto viewer = open(wallpapers(6), 0);
        finish(0);
        auto banner = std::make_shared<BannerAdController>();
        banner->setFrame({0, 468, 320, 50});
        sharedBannerAd() = banner;
        platform::TestDriver driver(window.get());
        viewer->slideShowButtonPressed(viewer->slideShowButton().get());
        // The second press, before the loop runs, stops the slideshow at once and the bar is back.
        if (way == StartAndStopInOneTurn) {
            viewer->slideShowButtonPressed(viewer->slideShowButton().get());
            EXPECT_FALSE(viewer->buttonHoldrView()->isHidden());
        } else {
            runUntilIdle();
            advance(5);
        }
        // The offset when leaving; twenty seconds later any viewer still alive must be at this
        // same offset.
        const double at = viewer->singlePageScrollView()->contentOffset().x;
        std::weak_ptr<SinglePageViewer> gone = viewer;

        switch (way) {
        case Tap:
            driver.tap(platform::Point{100, 300});
            EXPECT_EQ(viewer->slideShowNotifier()->text(), text("SlideShowStopped"));
            EXPECT_FALSE(viewer->buttonHoldrView()->isHidden());
            EXPECT_EQ(banner->frame(), (platform::Rect{0, 468, 320, 50}));
            break;
        case Drag:
            // Releasing on page 1, where the slideshow already is, stops it: its playing label
            // goes to alpha 0.
            releaseDragAt(*viewer, 1);
            EXPECT_EQ(viewer->slideShowPlayLabel()->alpha(), 0);
            // No notice; bar and banner stay out of the way until the next tap.
            EXPECT_EQ(viewer->slideShowNotifier()->text(), text("SlideShowStarted"));
            EXPECT_TRUE(viewer->buttonHoldrView()->isHidden());
            EXPECT_EQ(banner->frame(), (platform::Rect{0, 518, 320, 50}));
            driver.tap(platform::Point{100, 300});
            EXPECT_FALSE(viewer->buttonHoldrView()->isHidden());
            EXPECT_EQ(banner->frame(), (platform::Rect{0, 468, 320, 50}));
            break;
        case Back:
            viewer->backButtonPressesd(nullptr);
            break;
        case Popped:
            nav->popViewController(false);
            viewer.reset();
            runUntilIdle();
            EXPECT_TRUE(gone.expired());
            break;
        case StartAndStopInOneTurn:
            break;
        }
        advance(20);
        // Only Popped destroys the viewer; otherwise it must not be playing and must not have
        // moved, and the button check is waived for Back.
        if (auto still = gone.lock()) {
            EXPECT_FALSE(still->isSlidePlay());
            EXPECT_FALSE(still->slideShowButton()->isSelected() && way != Back);
            EXPECT_EQ(still->singlePageScrollView()->contentOffset().x, at);
        }
        // Pops back to the first controller so the next way starts with one controller on the
        // stack.
        while (nav->viewControllers().size() > 1)
            nav->popViewController(false);
        runUntilIdle();
        sharedBannerAd().reset();
    }
}

// ---- Home- and lock-screen preview ----

TEST_F(ViewerTest, ThePreviewButtonsLayTheScreensPictureOverThePageUntilTouched)
{
    // Each device has its own home and lock picture; the overlay's picture must be screen-sized
    // and cover the screen.
    struct Case {
        const char* device;
        bool tablet;
        const char *home, *lock;
    };
    const std::vector<Case> cases = {
        {"phone-3.5", false, "Home-Screen-Icon-iPhone.png", "Lock-Screen-iPhone.png"},
        {"phone-4", false, "Home-Screen-Icon-iPhone5.png", "Lock-Screen-iPhone5.png"},
        {"phone-4.7", false, "Screen-Builder-Preview-iPhone6.png", "Lock-Screen-Preview-iPhone6.png"},
        {"phone-5.5", false, "Screen-Builder-Preview-iPhone6Plus.png", "Lock-Screen-Preview-iPhone6Plus.png"},
        {"tablet", true, "Home-Screen-Icon-iPad.png", "Lock-Screen-iPad.png"},
    };
    // The preview switch is stored on, so the two preview buttons work on every device below.
    platform::UserDefaults::standard().setBool("homeNLockScreenStatusKey", true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        platform::Device::select(c.device);
        makeWindow();
        auto viewer = c.tablet ? open<SinglePageViewController_iPad>(wallpapers(3), 0) : open(wallpapers(3), 0);
        finish(0);
        auto banner = std::make_shared<BannerAdController>();
        sharedBannerAd() = banner;
        platform::TestDriver driver(window.get());

        driver.tap(*viewer->homeScreenButton());
        auto overlay = viewer->homeAndLockScreenViewer();
        ASSERT_TRUE(overlay);
        const platform::ImagePtr home = platform::Image::named(c.home);
        ASSERT_TRUE(home);
        EXPECT_EQ(overlay->image(), home);
        EXPECT_EQ(home->size(), platform::Screen::bounds().size);
        EXPECT_EQ(overlay->frame(), platform::Screen::bounds());
        EXPECT_TRUE(platform::TestDriver::isShown(*overlay));
        for (const auto* v : std::initializer_list<const platform::View*>{
                 viewer->buttonHoldrView().get(), viewer->favsButton().get(), viewer->homeScreenButton().get(),
                 viewer->lockScreenButton().get(), banner.get()})
            EXPECT_TRUE(v->isHidden());

        // A touch closes it and goes no further: no tap reaches the pages to hide the bar again.
        driver.tap(platform::Point{100, 300});
        // The tap that closes the overlay drops its image and brings back every view it hid, the
        // banner included.
        EXPECT_TRUE(overlay->isHidden());
        EXPECT_FALSE(overlay->image());
        for (const auto* v : std::initializer_list<const platform::View*>{
                 viewer->buttonHoldrView().get(), viewer->favsButton().get(), viewer->homeScreenButton().get(),
                 viewer->lockScreenButton().get(), banner.get()})
            EXPECT_FALSE(v->isHidden());

        // The same overlay serves the lock screen.
        driver.tap(*viewer->lockScreenButton());
        // The lock button reuses the home overlay object and gives it the lock picture.
        EXPECT_EQ(viewer->homeAndLockScreenViewer(), overlay);
        EXPECT_FALSE(overlay->isHidden());
        EXPECT_EQ(overlay->image(), platform::Image::named(c.lock));
        driver.tap(platform::Point{100, 300});
        EXPECT_TRUE(overlay->isHidden());
        sharedBannerAd().reset();
    }
}

// Two passes: the first stores nothing, the second stores false; in both, after two taps the
// preview buttons are at alpha 0 and tapping them makes no overlay.
TEST_F(ViewerTest, WithThePreviewSwitchOffTheButtonsStayUntouchableWhenATapBringsTheBarBack)
{
    // Unlike the other tests, this one never stores the switch on.
    for (bool set : {false, true}) {
        SCOPED_TRACE(set ? "switch off" : "switch missing");
        if (set)
            platform::UserDefaults::standard().setBool("homeNLockScreenStatusKey", false);
        auto viewer = open(wallpapers(3), 0);
        finish(0);
        platform::TestDriver driver(window.get());
        driver.tap(platform::Point{100, 300});
        driver.tap(platform::Point{100, 300});
        ASSERT_FALSE(viewer->buttonHoldrView()->isHidden());
        // The bar is shown again here, yet each preview button stays at alpha 0.
        for (const auto& button : {viewer->homeScreenButton(), viewer->lockScreenButton()}) {
            EXPECT_EQ(button->alpha(), 0);
            driver.tap(*button);
        }
        EXPECT_FALSE(viewer->homeAndLockScreenViewer());
        nav->popViewController(false);
        runUntilIdle();
    }
}

// On the tablet, previewButtonPressed opens a sheet of choices; before page 0 loads, choosing Home
// Screen Preview shows the loading alert and no overlay.
TEST_F(ViewerTest, TheTabletsPreviewSheetShowsThePhonesPicturesAndLeavesTheBanner)
{
    platform::Device::select("tablet");
    makeWindow();
    auto viewer = open<SinglePageViewController_iPad>(wallpapers(3), 0);
    auto banner = std::make_shared<BannerAdController>();
    sharedBannerAd() = banner;
    platform::TestDriver driver(window.get());

    // The choice waits for the picture like every picture action.
    viewer->previewButtonPressed(nullptr);
    runUntilIdle();
    ASSERT_TRUE(driver.tapButton("Home Screen Preview"));
    EXPECT_EQ(alertText(), text("PreviewTitle") + "|" + text("ImageLoading"));
    AlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
    runUntilIdle();
    EXPECT_FALSE(viewer->previewImageView());

    finish(0);
    viewer->previewButtonPressed(nullptr);
    runUntilIdle();
    // Cancel in the sheet makes no overlay.
    ASSERT_TRUE(driver.tapButton(text("Cancel")));
    EXPECT_FALSE(viewer->previewImageView());

    viewer->previewButtonPressed(nullptr);
    runUntilIdle();
    // The Lock Screen choice lays the phone's lock picture over the full 768 by 1024 screen and
    // hides the bar, while the banner stays visible.
    ASSERT_TRUE(driver.tapButton("Lock Screen Preview"));
    auto overlay = viewer->previewImageView();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(platform::TestDriver::isShown(*overlay));
    EXPECT_EQ(overlay->image(), platform::Image::named("Lock-Screen-iPhone.png"));
    EXPECT_EQ(overlay->frame(), (platform::Rect{0, 0, 768, 1024}));
    EXPECT_TRUE(viewer->buttonHoldrView()->isHidden());
    EXPECT_TRUE(viewer->favsButton()->isHidden());
    // A tap then closes the overlay and brings the bar and heart back.
    EXPECT_FALSE(banner->isHidden());
    driver.tap(platform::Point{300, 300});
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_FALSE(viewer->buttonHoldrView()->isHidden());
    EXPECT_FALSE(viewer->favsButton()->isHidden());

    // The phone has no sheet.
    platform::Device::select("phone-4");
    makeWindow();
    auto phone = open(wallpapers(3), 0);
    phone->previewButtonPressed(nullptr);
    runUntilIdle();
    // On the phone the same call shows no sheet, so the choice cannot be found.
    EXPECT_FALSE(platform::TestDriver(window.get()).tapButton("Home Screen Preview"));
}

TEST_F(ViewerTest, TheLockScreenPreviewLetsTheWallpaperShowThrough)
{
    // A wallpaper of one colour, so the screenshot tells it from the overlay's own drawing.
    platform::Image wallpaper(160, 284, 1);
    // Fills each pixel in byte order B, G, R, A, so every pixel is red 0x30, green 0x60, blue
    // 0xc0.
    for (int i = 0; i < 160 * 284; ++i) {
        std::uint8_t* px = wallpaper.mutableData() + 4 * i;
        px[0] = 0xc0, px[1] = 0x60, px[2] = 0x30, px[3] = 0xff;  // B, G, R, A
    }
    auto viewer = open(wallpapers(2), 0);
    // Page 0's body is this image as PNG; the status check below requires it to be loaded before
    // the lock preview is pressed.
    fake->respond(fake->find(largeLink(0)), 200, wallpaper.pngData());
    runUntilIdle();
    ASSERT_EQ(viewer->iamgeLoadingStatus(), 1);
    viewer->homeAndLockScreenButtonPressed(viewer->lockScreenButton().get());

    platform::TestDriver driver(window.get());
    // The screenshot goes to a temporary file that is read back and removed before any check.
    const std::string shot = testing::TempDir() + "lock-preview.png";
    ASSERT_TRUE(driver.screenshot(shot));
    auto picture = platform::Image::fromFile(shot);
    fs::remove(shot);
    ASSERT_TRUE(picture);
    // Pixels per point: a shot 640 pixels wide gives 2, so point (20, 300) reads pixel (40, 600).
    const double scale = picture->pixelWidth() / 320.0;
    // Reads a BGRA pixel at a point and returns it as red, green, blue.
    auto rgb = [&](double x, double y) {
        const std::uint8_t* px = picture->data() + int(y * scale) * picture->stride() + 4 * int(x * scale);
        return std::vector<int>{px[2], px[1], px[0]};
    };
    // The middle is the wallpaper itself; the bands darken it; the clock's figures are white.
    EXPECT_EQ(rgb(20, 300), (std::vector<int>{0x30, 0x60, 0xc0}));
    // At (5, 550) blue must be between 0x40 and 0xb0, darker than the wallpaper's 0xc0 but not
    // black.
    const auto band = rgb(5, 550);
    EXPECT_LT(band[2], 0xb0);
    EXPECT_GT(band[2], 0x40);
    bool white = false;
    // Scans row 45 from x 40 to 280 and stops at the first pure white pixel.
    for (double x = 40; x < 280 && !white; x += 1)
        white = rgb(x, 45) == std::vector<int>{0xff, 0xff, 0xff};
    EXPECT_TRUE(white) << "no clock drawn over the wallpaper";
}

// ---- Page-browse ad and layout ----

TEST_F(ViewerTest, ThePhonesSettleCountTowardTheFullScreenAdCarriesOverAndTheTabletsStartsAtZero)
{
    // Hits are recorded only once a tracker is set up, so events() has something to count.
    platform::Analytics::shared().trackerWithTrackingId("UA-TEST");
    auto& defaults = platform::UserDefaults::standard();
    auto viewer = open(wallpapers(10), 0);
    // No limit stored: every settle asks for an ad and starts the count again.
    settleAt(*viewer, 1);
    // With no limit stored, every settle asks for the ad and sets the count back to 0.
    EXPECT_EQ(events("Third_Party_Fullview_Ads"), 1);
    EXPECT_EQ(viewer->totalPagescroll(), 0);

    // Limit 3: two settles bring the count to 2; settling the same page twice still counts twice.
    defaults.setInteger("pageBrowseLimit", 3);
    settleAt(*viewer, 2);
    settleAt(*viewer, 2);  // the same page settled again counts too
    EXPECT_EQ(viewer->totalPagescroll(), 2);
    viewer->backButtonPressesd(nullptr);
    runUntilIdle();

    // The next viewer opens with the count of 2 left by the first; its first settle reaches 3,
    // asks for the ad and sets the count to 0.
    auto next = open(wallpapers(10), 0);
    EXPECT_EQ(next->totalPagescroll(), 2);
    settleAt(*next, 1);
    EXPECT_EQ(events("Third_Party_Fullview_Ads"), 2);
    EXPECT_EQ(next->totalPagescroll(), 0);
    settleAt(*next, 2);
    next->backButtonPressesd(nullptr);
    runUntilIdle();

    // The tablet subclass opens with the count at 0 although the phone left it at 1.
    platform::Device::select("tablet");
    makeWindow();
    auto tablet = open<SinglePageViewController_iPad>(wallpapers(10), 0);
    EXPECT_EQ(tablet->totalPagescroll(), 0);
    // Under limit 3 the tablet's first two settles ask for nothing; the third brings the third ad
    // event.
    settleAt(*tablet, 1);
    settleAt(*tablet, 2);
    EXPECT_EQ(events("Third_Party_Fullview_Ads"), 2);
    settleAt(*tablet, 3);
    EXPECT_EQ(events("Third_Party_Fullview_Ads"), 3);
}

TEST_F(ViewerTest, ThePhoneLaysItsControlsOutFromA320By568Design)
{
    platform::Device::select("phone-5.5");  // 414 x 736 points
    makeWindow();
    platform::Analytics::shared().trackerWithTrackingId("UA-TEST");
    auto viewer = open(wallpapers(3), 0);
    // S scales the 320-point design to 414: 1.29375. So save = 207 − 40 − 7.7625 = 159.2375, share
    // = 214.7625, slide = 159.2375 − 15.525 − 40 = 103.7125 and game = 270.2875.
    const double W = 414, H = 736, S = W / 320;
    using R = platform::Rect;
    EXPECT_EQ(viewer->view()->frame(), (R{0, 0, W, H}));
    EXPECT_EQ(viewer->buttonHoldrView()->frame(), (R{0, H - 50, W, 50}));
    EXPECT_EQ(viewer->topBar()->frame(), (R{0, 0, W, 44}));
    // The buttons sit in pairs outward from the centre with gaps of 6 × S and 12 × S, each 40 by
    // 38 at y 6.
    const double save = W / 2 - 40 - 6 * S, share = W / 2 + 6 * S;
    const double slide = save - 12 * S - 40, game = share + 40 + 12 * S;
    const std::vector<std::pair<std::shared_ptr<platform::Button>, R>> buttons = {
        {viewer->saveButton(), {save, 6, 40, 38}},
        {viewer->shareButton(), {share, 6, 40, 38}},
        {viewer->slideShowButton(), {slide, 6, 40, 38}},
        {viewer->thumbnailButton(), {slide - 12 * S - 40, 6, 40, 38}},
        {viewer->gameButton(), {game, 6, 40, 38}},
        {viewer->imageEditorButton(), {game + 40 + 12 * S, 6, 40, 38}},
        {viewer->favsButton(), {W - 44, 0, 44, 44}},
        {viewer->homeScreenButton(), {W / 2 - 44, 0, 44, 44}},
        {viewer->lockScreenButton(), {W / 2, 0, 44, 44}},
    };
    for (std::size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i].first->frame(), buttons[i].second) << "button " << i;
    // The notifier is 50 points of a 568-point design scaled to 736, about 64.79 high, centred
    // vertically and 414 wide.
    const double h = 50 * H / 568;
    EXPECT_EQ(viewer->slideShowNotifier()->frame(), (R{0, H / 2 - h / 2, 320 * W / 320, h}));
    EXPECT_EQ(viewer->slideShowNotifier()->alpha(), 0);
    EXPECT_EQ(viewer->slideShowPlayLabel()->frame(), (R{W - 90, 0, 90, 24}));
    EXPECT_EQ(viewer->slideShowPlayLabel()->alpha(), 0);
    // The preview switch is not stored: its buttons are out of sight.
    EXPECT_TRUE(viewer->homeScreenButton()->isHidden());
    EXPECT_EQ(viewer->lockScreenButton()->alpha(), 0);

    // Opening must have recorded a screenview under the viewer's screen name.
    bool screenView = false;
    for (const json& hit : platform::AnalyticsTracker::recordedHits())
        screenView |= hit.value("type", "") == "screenview" &&
                      hit["fields"].value("&cd", "") == "Single_View_Controller_iPhone";
    EXPECT_TRUE(screenView);
}

// configureHudWithTitle puts a determinate notice on the navigation controller's view and fills it
// over time.
TEST_F(ViewerTest, TheProgressNoticeFillsInAboutSevenTenthsOfASecondThenGoes)
{
    auto viewer = open(wallpapers(3), 0);
    viewer->configureHudWithTitle("Working");
    auto hud = viewer->HUD();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->superview(), nav->view().get());
    EXPECT_EQ(hud->mode(), platform::ProgressHUDMode::Determinate);
    EXPECT_EQ(hud->labelText(), "Working");
    // At 0.35 s progress is between 0.3 and 0.7; by 0.75 s it is full, and after the fade the
    // notice is removed.
    advance(0.35);
    EXPECT_GT(hud->progress(), 0.3f);
    EXPECT_LT(hud->progress(), 0.7f);
    advance(0.4);
    EXPECT_EQ(hud->progress(), 1.0f);
    advance(platform::ProgressHUD::kFadeDuration + 0.1);
    EXPECT_EQ(hud->superview(), nullptr);
}

}  // namespace
