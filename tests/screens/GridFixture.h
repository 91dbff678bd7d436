/*
 * Builds the shared stage for the grid screen tests. RecordingGrid counts each hand-off to the
 * full-screen ad, rate prompt, legal pages, more-apps list and sharing, and still calls the base
 * each time. GridFixture seeds the bundle, reachability, a copied store and an analytics tracker.
 * launch() then picks the phone or tablet grid for the selected device, puts it in a navigation
 * controller and window, and runs the loop so that the grid's set-up sends its image-list request.
 * Helpers find and answer that request on the fake loader, answer thumbnail loads, read the grid's
 * thumbnail tags and throw scrolls. The destructor resets the globals that the constructor and the
 * tests change.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/BannerAdController.h"
#include "ads/FullViewAdController.h"
#include "catalogue/RUVuzivezivDB.h"
#include "catalogue/ThumbnailImageDownloader.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RandomSource.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AdColonyClient.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/ViewController.h"
#include "screens/ViewController_iPad.h"
#include "screens/sharedLastPageIndex.h"
#include "tests/support/FakeUrlLoader.h"
#include "tests/support/TempHome.h"

// A grid whose calls into other screens and subsystems are counted as well as made.
template <class Grid>
class RecordingGrid : public Grid {
public:
    // Each override below bumps its counter before calling the base, so these count calls made,
    // not what the base did with them.
    int fullScreenAds = 0;
    int ratePrompts = 0;
    int legalPages = 0;
    int moreAppsLists = 0;
    // Each share choice in call order, stored as its int value.
    std::vector<int> shares;

protected:
    void requestFullScreenAd() override { ++fullScreenAds; Grid::requestFullScreenAd(); }
    void presentRatePrompt() override { ++ratePrompts; Grid::presentRatePrompt(); }
    void presentLegalPages() override { ++legalPages; Grid::presentLegalPages(); }
    void presentMoreAppsList() override { ++moreAppsLists; Grid::presentMoreAppsList(); }
    void shareApp(ThumbnailGridController::ShareChoice choice) override
    {
        shares.push_back(choice);
        Grid::shareApp(choice);
    }
};

using PhoneGrid = RecordingGrid<ViewController>;
using PadGrid = RecordingGrid<ViewController_iPad>;

// A grid in a window on a fake network with a fresh store, app home and analytics tracker.
class GridFixture : public testing_support::FakeUrlLoaderTest {
protected:
    // Runs before each test. Every global it sets here is put back by the destructor.
    GridFixture()
    {
        auto& bundle = platform::Bundle::main();
        bundle.setInfoValue("EndpointHost", "endpoint.test");
        bundle.setInfoValue("EndpointKey", "3F2A9C1E-7B4D-4E8A-9C21-5D6F7A8B9C0D");
        // The injected flags hold until the destructor clears them.
        platform::Reachability::injectFlags(platform::Reachability::kReachable);
        // Both are globals shared with other screens. Zeroing them keeps paging from an earlier
        // test out of this one.
        sharedLastPageIndex = 0;
        finishedThumbnailCount = 0;
        namespace fs = std::filesystem;
        // The bundled store is copied into the temp home, so a test's writes never reach the
        // bundled file. If the resource is missing, the expectation fails but construction carries
        // on without a copy.
        const auto seed = bundle.pathForResource("RUVuziveziv", "sqlite");
        EXPECT_TRUE(seed);
        storePath_ = home.path() + "/store.sqlite";
        if (seed)
            fs::copy_file(*seed, storePath_);
        RUVuzivezivDB::openDatabaseAtPath(storePath_);
        // The home category and two more, as a sync leaves them.
        RUVuzivezivDB::database()->insertRuVuzivezivGroups_wihtNewStatus(
            json::array({{{"id", "1"}, {"name", "Nature"}, {"priority", "1"}, {"is_active", "1"},
                          {"Nature", json::array({category("0", "Home"), category("5", "Beach"), category("6", "Forest")})}}}),
            "0");
        tracker = platform::Analytics::shared().trackerWithTrackingId("UA-TEST-1");
    }
    // Lets animations end, then detaches the window's root so the navigation and grid can be
    // released. It clears both shared ad slots, then resets the store, analytics, ad client,
    // bundle values, device, reachability and random source.
    ~GridFixture() override
    {
        // Presentations still animating hold their controllers until they end.
        advance(10);
        if (window)
            window->setRootViewController(nullptr);
        sharedBannerAd() = nullptr;
        sharedInterstitialAd() = nullptr;
        RUVuzivezivDB::resetDatabase();
        platform::Analytics::shared().reset();
        platform::AdColonyClient::reset();
        platform::Bundle::main().reload();
        platform::Device::reset();
        platform::Reachability::clearInjectedFlags();
        platform::RandomSource::install(nullptr);
    }

    // Opens the grid on `device`; its set-up asks for the home category's list.
    void launch(const char* device)
    {
        // Must come first: isPad() below, and the screen bounds the grid lays out against, read
        // the selected device.
        platform::Device::select(device);
        // Every launch finds no stored list, so it asks the server.
        RUVuzivezivDB::database()->insertStatementExicute("DELETE FROM hd_wallpaper_images");
        // Tests launch several times in one body. Clearing both pointers makes the count accessors
        // read only this launch's grid.
        phone = nullptr;
        pad = nullptr;
        if (platform::Device::isPad()) {
            // The shared_ptr owns the grid. phone and pad are typed raw pointers for the counters,
            // valid while grid holds it.
            auto g = std::make_shared<PadGrid>();
            pad = g.get();
            grid = g;
        } else {
            auto g = std::make_shared<PhoneGrid>();
            phone = g.get();
            grid = g;
        }
        navigation = std::make_shared<platform::NavigationController>(grid);
        navigation->setNavigationBarHidden(true);
        window = std::make_shared<platform::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Drains queued work so the grid's set-up has run and its list request is on the fake
        // loader before launch returns.
        runUntilIdle();
    }

    // These need a launch first: they read whichever of phone or pad that launch set.
    int fullScreenAds() const { return phone ? phone->fullScreenAds : pad->fullScreenAds; }
    int ratePrompts() const { return phone ? phone->ratePrompts : pad->ratePrompts; }
    std::vector<int> shares() const { return phone ? phone->shares : pad->shares; }

    // One category row as a sync stores it. The id also serves as its priority and names its icon
    // URL.
    static json category(const std::string& id, const std::string& name)
    {
        return {{"id", id}, {"name", name}, {"icon", "https://img.test/icon/" + id + ".png"}, {"priority", id},
                {"group_id", "1"}, {"is_active", "1"}};
    }
    // One server image record with every value a string. For example, record(3, 2, 3) gives id
    // "3", no_of_View "2" and no_of_download "3", all in category "0".
    static json record(int id, int views = 0, int downloads = 0)
    {
        const std::string n = std::to_string(id);
        return {{"id", n}, {"small_link", "https://img.test/s/" + n + ".jpg"},
                {"large_link", "https://img.test/l/" + n + ".jpg"}, {"category_id", "0"},
                {"no_of_View", std::to_string(views)}, {"no_of_download", std::to_string(downloads)}};
    }
    // records(3, 5) gives ids 5, 6 and 7, each with zero counts.
    static json records(int n, int firstId = 1)
    {
        json list = json::array();
        for (int i = 0; i < n; ++i) list.push_back(record(firstId + i));
        return list;
    }

    // The image-list request still waiting for its reply, or npos.
    std::size_t pendingListRequest() const
    {
        // Scans in send order and returns the first match, so when several list requests are open
        // the oldest is answered first.
        for (std::size_t i = 0; i < fake->count(); ++i) {
            const auto& r = fake->requests()[i];
            if (!r.answered && !r.cancelled && r.request.method == "POST" &&
                r.request.body.find("getSingleCategoryImages") != std::string::npos)
                return i;
        }
        return testing_support::FakeUrlLoader::npos;
    }
    // Counts every list request ever sent, whether answered, cancelled or pending, so it shows
    // whether a load went to the server or to the store.
    std::size_t listRequestCount() const
    {
        std::size_t n = 0;
        for (const auto& r : fake->requests())
            n += r.request.body.find("getSingleCategoryImages") != std::string::npos;
        return n;
    }
    // Answers the oldest pending list request with 200 and the status/data envelope, then runs the
    // loop. A failed ASSERT_NE returns from this helper only, so the caller keeps going.
    void replyList(const json& data)
    {
        const auto index = pendingListRequest();
        ASSERT_NE(index, testing_support::FakeUrlLoader::npos) << "no list request is out";
        fake->respond(index, 200, json{{"status", 200}, {"data", data}}.dump());
        runUntilIdle();
    }

    static const std::string& smallJpeg()
    {
        // The picture is made once, and its JPEG bytes are reused by every thumbnail answer.
        static const std::string bytes = platform::Image(24, 40, 1).jpegData();
        return bytes;
    }
    // Answers every thumbnail load, and those the answers start, until none is left.
    void answerThumbnails()
    {
        // Loops because each answered load can start the next one in the chain, and stops after a
        // pass that answers nothing. Only GETs are answered, so a pending list POST stays out.
        for (bool any = true; any;) {
            any = false;
            for (std::size_t i = 0; i < fake->count(); ++i) {
                const auto& r = fake->requests()[i];
                if (r.answered || r.cancelled || r.request.method != "GET")
                    continue;
                fake->respond(i, 200, smallJpeg());
                any = true;
            }
            runUntilIdle();
        }
    }

    // Only thumbnail views are kept, so the sorted tags are the positions of the records shown.
    std::vector<int> thumbnailTags() const
    {
        std::vector<int> tags;
        for (const auto& v : grid->thumbnailScrollView()->subviews())
            if (dynamic_cast<ThumbnailImageDownloader*>(v.get()))
                tags.push_back(v->tag());
        std::sort(tags.begin(), tags.end());
        return tags;
    }
    // For example, range(0, 3) is 0, 1, 2.
    static std::vector<int> range(int from, int to)  // [from, to)
    {
        std::vector<int> out;
        for (int i = from; i < to; ++i) out.push_back(i);
        return out;
    }

    double screenHeight() const { return platform::Screen::bounds().size.height; }

    // A thrown drag that comes to rest on `page`.
    void throwTo(int page)
    {
        auto& scroll = *grid->thumbnailScrollView();
        scroll.setContentOffset({0, page * screenHeight()});
        grid->scrollViewWillBeginDecelerating(scroll);
        grid->scrollViewDidEndDecelerating(scroll);
        runUntilIdle();
    }

    // Only hits of type "event" are kept, in recorded order.
    std::vector<std::string> eventLabels() const
    {
        std::vector<std::string> labels;
        for (const auto& hit : platform::AnalyticsTracker::recordedHits())
            if (hit.value("type", "") == "event")
                labels.push_back(hit.value("label", ""));
        return labels;
    }

    std::vector<std::string> ids(const json& list) const
    {
        std::vector<std::string> out;
        for (const auto& r : list) out.push_back(r.value("id", ""));
        return out;
    }

    // Declared first, so it is destroyed after the grid, window and store path that use it.
    testing_support::TempHome home;
    std::string storePath_;
    std::shared_ptr<platform::AnalyticsTracker> tracker;
    std::shared_ptr<ThumbnailGridController> grid;
    PhoneGrid* phone = nullptr;
    PadGrid* pad = nullptr;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<platform::Window> window;
};
