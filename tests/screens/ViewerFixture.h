#pragma once

// The viewer pushed on a navigation stack in a window of the phone-4 screen, over a copy of the
// seed store and the fake network.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ads/BannerAdController.h"
#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/SinglePageViewController.h"
#include "screens/sharedLastPageIndex.h"
#include "tests/support/FakeUrlLoader.h"
#include "tests/support/TempHome.h"

namespace testing_support {

class ViewerFixture : public FakeUrlLoaderTest {
protected:
    ViewerFixture()
    {
        platform::Device::select("phone-4");
        const std::string seed = platform::Bundle::main().pathForResource("RUVuziveziv", "sqlite").value_or("");
        const std::filesystem::path store = std::filesystem::path(home.path()) / "RUVuziveziv.sqlite";
        std::filesystem::copy_file(seed, store);
        RUVuzivezivDB::openDatabaseAtPath(store.string());
        sharedLastPageIndex = 0;
        makeWindow();
    }
    ~ViewerFixture() override
    {
        for (const auto& alert : platform::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // Transitions and fades still running hold their controllers until they end.
        advance(10);
        sharedBannerAd().reset();
        platform::Analytics::shared().reset();
        RUVuzivezivDB::resetDatabase();
        platform::Device::reset();
    }

    // A window of the current device's screen with a navigation stack.
    void makeWindow()
    {
        window = std::make_shared<platform::Window>();
        nav = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
        nav->setNavigationBarHidden(true);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }

    template <class Viewer = SinglePageViewController>
    std::shared_ptr<SinglePageViewer> open(const json& list, int index)
    {
        auto viewer = std::make_shared<Viewer>();
        viewer->setImageList(list);
        viewer->setCurrentImage(index);
        nav->pushViewController(viewer, false);
        runUntilIdle();
        return viewer;
    }

    // The title and message of the alert on top, "" when none shows.
    static std::string alertText()
    {
        auto alerts = platform::AlertView::visibleAlerts();
        return alerts.empty() ? "" : alerts.back()->title() + "|" + alerts.back()->message();
    }
    static std::string text(const char* key) { return platform::Bundle::main().localizedString(key); }

    TempHome home;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> nav;
};

}  // namespace testing_support
