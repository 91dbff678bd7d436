/*
 * Drives the app delegate through whole launches on the fixture's fake platform and checks what
 * each launch leaves behind. That covers the seeded store and defaults, the window and controller
 * tree, the services' settings and the delayed banner. It also covers the stored push token, which
 * remote notifications force a catalogue sync, the requests sent around foreground and background,
 * and the rate prompt. Each test calls launch() once or more, then lets queued work and timers
 * fire with runUntilIdle() or advance() before it looks at the results.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/ViewController.h"
#include "screens/ViewController_iPad.h"
#include "tests/app/AppFixture.h"

using platform::Application;
using platform::UserDefaults;

// Empty subclass so these tests report under their own suite name while sharing AppFixture's setup
// and teardown.
class AppDelegateTest : public AppFixture {};

TEST_F(AppDelegateTest, FirstLaunchPutsTheSeedInPlaceAndSetsTheDefaults)
{
    // Precondition: the fixture's fresh home has no store file yet, so this launch is the one that
    // puts the seed in place.
    ASSERT_FALSE(platform::files::exists(storePath()));
    launch();
    EXPECT_EQ(RUVuzivezivDB::storeState(storePath()), RUVuzivezivDB::StoreState::Sound);
    auto& defaults = UserDefaults::standard();
    EXPECT_TRUE(defaults.boolForKey("isFirstTime"));
    // A first launch sets the page limit to 20; the next test shows that an existing value is left
    // alone.
    EXPECT_EQ(defaults.integerForKey("pageBrowseLimit"), 20);
    EXPECT_EQ(defaults.stringForKey("applicationId"), platform::Bundle::main().infoString("APP id"));

    // The window: a navigation controller with a hidden bar around the phone grid.
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(delegate->window()->isKeyWindow());
    auto nav = delegate->applicationNavController();
    ASSERT_TRUE(nav);
    EXPECT_EQ(delegate->window()->rootViewController(), nav);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    ASSERT_TRUE(delegate->viewController());
    EXPECT_EQ(delegate->viewController()->interfaceName(), "ViewController");
    EXPECT_EQ(nav->topViewController(), delegate->viewController());
    EXPECT_FALSE(delegate->viewController_iPad());
    EXPECT_EQ(Application::shared().registeredNotificationTypes(), 7);
}

// Values from an earlier run: the page limit survives the launch, while the stale application id
// is replaced by the bundle's value.
TEST_F(AppDelegateTest, LaterLaunchesKeepThePageLimitButRewriteTheAppId)
{
    auto& defaults = UserDefaults::standard();
    defaults.setBool("isFirstTime", true);
    defaults.setInteger("pageBrowseLimit", 35);
    defaults.setString("applicationId", "stale");
    launch();
    EXPECT_EQ(defaults.integerForKey("pageBrowseLimit"), 35);
    EXPECT_EQ(defaults.stringForKey("applicationId"), platform::Bundle::main().infoString("APP id"));
}

TEST_F(AppDelegateTest, AStoreFileWithoutTheCatalogueTablesIsReplacedByTheSeed)
{
    // A file that is not a database at all must also count as lacking the catalogue tables and be
    // replaced.
    platform::files::writeAtomically(storePath(), "not a database");
    launch();
    EXPECT_EQ(RUVuzivezivDB::storeState(storePath()), RUVuzivezivDB::StoreState::Sound);
}

TEST_F(AppDelegateTest, ServicesStartWithTheirSettings)
{
    launch();
    auto& bundle = platform::Bundle::main();
    auto tracker = platform::Analytics::shared().defaultTracker();
    ASSERT_TRUE(tracker);
    EXPECT_EQ(tracker->trackingId(), bundle.infoString("GoogleAnalyticsId"));
    EXPECT_EQ(tracker->get("&av"), bundle.infoString("CFBundleVersion"));
    EXPECT_EQ(tracker->get("&sf"), "50.0");
    EXPECT_TRUE(platform::Analytics::shared().tracksUncaughtExceptions());
    EXPECT_EQ(platform::Analytics::shared().dispatchInterval(), 20.0);
    EXPECT_EQ(platform::RevMobClient::appId(), bundle.infoString("REVMOB_ID"));
    EXPECT_EQ(platform::AppsfireClient::token(), bundle.infoString("AppsfireSDK_SDKToken"));
    EXPECT_EQ(platform::AppsfireClient::features(), 2);
    EXPECT_EQ(platform::AdColonyClient::appId(), bundle.infoString("AdColony_AppID"));
    EXPECT_EQ(platform::AdColonyClient::zoneIds(), std::vector<std::string>{bundle.infoString("AdColony_zoneIDs_1")});
    EXPECT_TRUE(platform::AppLovinClient::isInitialized());
}

TEST_F(AppDelegateTest, ZoneAvailabilityIsPostedAsANotification)
{
    std::vector<std::string> heard;
    auto& center = platform::NotificationCenter::defaultCenter();
    // One observer per name records names in arrival order; the expected order is the loading
    // notice first, then the ready notice once the zone is set active.
    for (const char* name : {"ZoneReady", "ZoneLoading"})
        center.addObserver(this, name, [&heard](const std::string& n) { heard.push_back(n); });
    launch();
    runUntilIdle();
    platform::AdColonyClient::setZoneStatus(platform::Bundle::main().infoString("AdColony_zoneIDs_1"),
                                            platform::AdColonyClient::kZoneStatusActive);
    runUntilIdle();
    // The lambda captures the local vector by reference, so it is unregistered before the vector
    // goes out of scope.
    center.removeObserver(this);
    EXPECT_EQ(heard, (std::vector<std::string>{"ZoneLoading", "ZoneReady"}));
}

TEST_F(AppDelegateTest, TheBannerComesOneSecondAfterLaunchWithTheDeviceFrame)
{
    struct Case {
        const char* device;
        platform::Rect frame;
    };
    const Case cases[] = {
        {"phone-3.5", {0, 380, 320, 50}},
        {"phone-4", {0, 468, 320, 50}},
        {"phone-5.5", {0, 636, 414, 50}},
        {"tablet", {0, 834, 768, 90}},
    };
    // Each case starts clean: the device is chosen first, then the application and the shared
    // banner are reset, so the check before one second cannot see an earlier case's banner.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        platform::Device::select(c.device);
        Application::reset();
        sharedBannerAd().reset();
        launch();
        // Split as 0.999 then 0.001 to pin the banner's delay at exactly one second: absent just
        // before it, present right at it.
        advance(0.999);
        EXPECT_FALSE(sharedBannerAd());
        advance(0.001);
        auto banner = sharedBannerAd();
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->frame(), c.frame);
        EXPECT_FALSE(banner->isHidden());
        EXPECT_TRUE(banner->isUserInteractionEnabled());
        EXPECT_EQ(banner->controller(), delegate->applicationNavController());
        // Above everything in the navigation controller's view, the waiting overlay included.
        EXPECT_EQ(delegate->applicationNavController()->view()->subviews().back(), banner);
        // The tablet controller exists exactly when the selected device is a pad.
        EXPECT_EQ(platform::Device::isPad(), delegate->viewController_iPad() != nullptr);
        // Taken off the navigation view so the next case's subviews().back() check can only find
        // its own banner.
        banner->removeFromSuperview();
    }
}

TEST_F(AppDelegateTest, ThePushTokenIsStoredAsLowerCaseHex)
{
    // Each byte becomes two lower-case hex digits with leading zeros kept, so five bytes give ten
    // characters; an empty token gives an empty string.
    EXPECT_EQ(AppDelegate::deviceTokenText(std::string("\x00\x0f\xab\xff\x10", 5)), "000fabff10");
    EXPECT_EQ(AppDelegate::deviceTokenText(""), "");

    launch();
    runUntilIdle();  // the registration answers on a later turn
    auto stored = UserDefaults::standard().stringForKey("DeviceToken");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, AppDelegate::deviceTokenText(Application::deviceToken()));
    // Sixty-four characters means the platform's device token is 32 bytes long.
    EXPECT_EQ(stored->size(), 64u);
}

TEST_F(AppDelegateTest, OnlyNotificationTypesOneAndTwoForceTheSync)
{
    seedCatalogue(60);  // a fresh catalogue: nothing else makes the sync due
    launch();
    ASSERT_EQ(sent("gethdCategories"), 0u);

    struct Case {
        json userInfo;
        bool syncs;
    };
    const Case cases[] = {
        {{{"aps", {{"type", 1}}}}, true},
        {{{"aps", {{"type", 2}}}}, true},
        {{{"aps", {{"type", "2"}}}}, true},
        {{{"aps", {{"type", 3}}}}, false},
        {{{"aps", {{"type", 0}}}}, false},
        {{{"aps", {{"type", "abc"}}}}, false},
        {{{"aps", {{"type", nullptr}}}}, false},
        {{{"aps", {{"alert", "hello"}}}}, false},
        {{{"aps", "not a dictionary"}}, false},
        {json::object(), false},
        {json::array({1}), false},
    };
    // Running total of catalogue requests, so each case checks only the request it added.
    std::size_t before = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userInfo.dump());
        // The badge is made non-zero before each notification so the reset to 0 shows for every
        // payload, including the ones that do not sync.
        Application::shared().setIconBadgeNumber(4);
        Application::shared().receiveRemoteNotification(c.userInfo);
        EXPECT_EQ(Application::shared().iconBadgeNumber(), 0);
        EXPECT_EQ(sent("gethdCategories") - before, c.syncs ? 1u : 0u);
        before = sent("gethdCategories");
        EXPECT_FALSE(delegate->isPushEnable());  // the due test took it
    }
}

TEST_F(AppDelegateTest, ALaunchFromATypeOneNotificationSyncsOnceBeforeTheWindowExists)
{
    seedCatalogue(60);
    // launchPush puts the payload in the launch options as a remote notification, so the forced
    // sync runs during the launch itself.
    launch(launchPush({{"type", 1}}));
    // The forced sync ran; the launch's own due test found the catalogue fresh.
    EXPECT_EQ(sent("gethdCategories"), 1u);
    EXPECT_FALSE(delegate->isPushEnable());
    EXPECT_FALSE(delegate->dataLoadingView());
    EXPECT_TRUE(delegate->window()->isUserInteractionEnabled());
}

TEST_F(AppDelegateTest, AFirstLaunchFromANotificationWritesTheCatalogueIntoTheSeed)
{
    launch(launchPush({{"type", "1"}}));
    // The forced sync (no window: no overlay) and the launch's own (empty store: overlay).
    ASSERT_EQ(pending("gethdCategories").size(), 2u);
    ASSERT_TRUE(delegate->dataLoadingView());
    EXPECT_FALSE(delegate->window()->isUserInteractionEnabled());

    // Only the first request, the one sent without a window, is answered; its catalogue alone
    // takes the overlay down and turns touches back on.
    fake->respond(pending("gethdCategories")[0], 200, catalogueReply(json::array({group("5", "1", {"10"})})));
    runUntilIdle();
    EXPECT_FALSE(delegate->dataLoadingView()->superview());
    EXPECT_TRUE(delegate->window()->isUserInteractionEnabled());
    // What was written is in the store file itself, so the seed was in place before the sync
    // opened the store.
    RUVuzivezivDB reopened(storePath());
    EXPECT_EQ(reopened.getRuVuzivezivsCategories().size(), 1u);
}

TEST_F(AppDelegateTest, ReturningToTheForegroundRunsNoSync)
{
    seedCatalogue(200000);  // long overdue
    launch();
    // The overdue catalogue makes the launch send exactly one request, which is answered here so
    // nothing is left pending.
    ASSERT_EQ(sent("gethdCategories"), 1u);
    fake->respond(pending("gethdCategories")[0], 200, catalogueReply(json::array({group("5", "1", {"10"})})));
    runUntilIdle();
    // Moving the clock past a day makes the catalogue due again, so the unchanged count shows that
    // returning to the foreground does not run the due test.
    advance(90000);
    Application::shared().enterBackground();
    Application::shared().enterForeground();
    runUntilIdle();
    EXPECT_EQ(sent("gethdCategories"), 1u);
}

TEST_F(AppDelegateTest, TheSettingsObjectStartsAtLaunchAndInTheForegroundAndTheStayTimeGoesOnLeaving)
{
    launch();
    EXPECT_EQ(sent("getAppSettings"), 1u);
    EXPECT_EQ(sent("getMorsApps"), 1u);
    // Each move to the background sends one statistics request and termination sends another,
    // giving 3 after two backgrounds and one termination.
    Application::shared().enterBackground();
    EXPECT_EQ(sent("intsertUserStatistics"), 1u);
    Application::shared().enterForeground();
    // Returning to the foreground repeats both launch requests, so each count reaches 2.
    EXPECT_EQ(sent("getAppSettings"), 2u);
    EXPECT_EQ(sent("getMorsApps"), 2u);
    Application::shared().enterBackground();
    Application::shared().terminate();  // from the background only the termination hook is left
    EXPECT_EQ(sent("intsertUserStatistics"), 3u);
    EXPECT_EQ(sent("gethdCategories"), 1u);  // the launch's own, on the empty seed
}

TEST_F(AppDelegateTest, TerminationSavesTheDefaultsAtOnce)
{
    launch();
    UserDefaults::standard().setString("DeviceToken", "abcd");
    Application::shared().terminate();  // no loop turn in between
    // The standard defaults object is rebuilt here, so the token can only be read back if
    // termination wrote it out without waiting for a loop turn.
    UserDefaults::resetStandard();
    EXPECT_EQ(UserDefaults::standard().stringForKey("DeviceToken"), "abcd");
}

// The grid runs the daily rate check as it first appears; that must happen once the window can
// show the prompt, or a prompt due at launch is lost until the grid appears again.
TEST_F(AppDelegateTest, ARatePromptDueAtLaunchIsShown)
{
    // A fresh catalogue keeps the launch from syncing, and the two rater flags are cleared.
    seedCatalogue(60);
    auto& defaults = UserDefaults::standard();
    defaults.setBool("APPRATERCANCEL", false);
    defaults.setBool("APPRATERATERREMIND", false);
    // A store date two days before the fake clock, so the daily check finds a prompt due.
    defaults.setDate("storeDate", loop().now() - 2 * 86400.0);
    launch();
    runUntilIdle();
    const auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    auto& bundle = platform::Bundle::main();
    EXPECT_EQ(alerts.front()->title(),
              platform::formatText(bundle.localizedString("RATETITLE"), {bundle.localizedString("AppName")}));
    // The alert must belong to the delegate's window, which shows the prompt was raised after the
    // window existed.
    EXPECT_EQ(alerts.front()->window(), delegate->window().get());
    // Dismissed without animation so no visible alert is left behind.
    alerts.front()->dismissWithClickedButtonIndex(0, false);
}
