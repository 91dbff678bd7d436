/*
 * Sets up the full-screen ad tests: a key window with a root screen, the ad networks started as at
 * launch with no ads, and a URL opener that only records links. Tests fill the cache with
 * writeFeaturedApp or writeCacheFile, start a request with request(), then call shown(). shown()
 * advances the loop past any slide and reports what sits on the window. newScreen replaces the
 * window and screen, so a loop over cases starts each case clean. The destructor clears the shared
 * interstitial and resets every network, store-page availability and the application.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/FeatureAd.h"
#include "ads/FullViewAdController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/services/AdMobInterstitial.h"
#include "platform/services/AppLovinClient.h"
#include "platform/services/AppsfireClient.h"
#include "platform/services/FullscreenAdView.h"
#include "platform/services/RevMobClient.h"
#include "platform/services/RevMobFullscreen.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "services/util/ReadNWrite.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

// An asking screen in the key window, the ad networks set up as at launch with no ads, and the
// cache folder the settings reply fills.
class FullscreenAdFixture : public testing_support::VirtualLoopTest {
protected:
    FullscreenAdFixture()
    {
        platform::Bundle::main().reload();
        // Links are recorded in opened instead of being opened, so tests can compare them.
        platform::Application::shared().setURLOpener([this](const std::string& url) { opened.push_back(url); });
        ReadNWrite::folderCreateOnDocumentDirecotoryWithName(platform::Bundle::main().infoString("CFBundleDisplayName"));
        newScreen();
        platform::RevMobClient::startSession("revmob-app");
        platform::AppLovinClient::initialize();
        platform::AppsfireClient::connect("token", "secret", 2);
    }
    ~FullscreenAdFixture() override
    {
        // The interstitial a tablet test installs would otherwise carry into later tests.
        sharedInterstitialAd() = nullptr;
        platform::RevMobClient::reset();
        platform::RevMobFullscreen::reset();
        platform::AdMobInterstitial::reset();
        platform::AppLovinClient::reset();
        platform::AppsfireClient::reset();
        platform::StoreProductViewController::setAvailable(true);
        platform::Application::reset();
    }

    void newScreen()
    {
        window = std::make_shared<platform::Window>();
        screen = std::make_shared<platform::ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        // Lets the new window's setup finish before a test asks for an ad.
        runUntilIdle();
    }

    static std::string picturePng(int width = 64, int height = 96) { return platform::Image(width, height, 1).pngData(); }

    static void writeCacheFile(const std::string& name, const std::string& bytes)
    {
        // ASSERT inside a void helper returns from the helper only; the failure is still reported
        // for the test.
        ASSERT_TRUE(platform::files::writeAtomically(ReadNWrite::cacheFilePath(name), bytes));
    }

    // The featured-app list of the settings reply and, unless none, its picture.
    static void writeFeaturedApp(const json& entry, const std::optional<std::string>& picture = picturePng())
    {
        ReadNWrite::writeToDucumentDirectory("featureAdList", json::array({entry}));
        // With std::nullopt, only the list is written and no picture file is made.
        if (picture)
            writeCacheFile("featureAppImage", *picture);
    }

    static json featuredApp(const std::string& cancelPosition = "right")
    {
        return {{"appId", "900000301"}, {"app_itunesLink", "https://store.example.com/app/id900000301"},
                {"app_urlscheme", "starpuzzle"}, {"imagelink", "https://img.example.com/1.jpg"},
                {"cancel_position", cancelPosition}};
    }

    // Starts a request as the screens do (no reference kept) and returns a weak one to watch.
    std::weak_ptr<FullViewAdController> request(const std::shared_ptr<platform::ViewController>& asking = nullptr)
    {
        auto controller = std::make_shared<FullViewAdController>();
        controller->callPageBrowseAdCallWithViewController(asking ? asking : screen);
        // The local shared pointer dies on return, so the weak pointer stays live only while the
        // request holds itself, for example while it waits for a network's answer.
        return controller;
    }

    // What the user sees once presentations have settled: the network of the ad panel or
    // "FeatureAd"; "" for nothing.
    std::string shown()
    {
        // 1.5 seconds lets the presentations and slides settle before looking.
        advance(1.5);
        platform::TestDriver driver(window.get());
        std::vector<std::string> out;
        for (auto* ad : driver.findAll<FeatureAd>())
            out.push_back(ad->className());
        for (auto* panel : driver.findAll<platform::FullscreenAdView>())
            out.push_back(panel->network());
        // Two ads on screen at once report "several" rather than either name.
        return out.empty() ? "" : out.size() == 1 ? out[0] : "several";
    }

    testing_support::TempHome home;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> screen;
    std::vector<std::string> opened;
};
