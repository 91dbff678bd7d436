/*
 * Checks the application singleton's life cycle, URL opening, device token and local
 * notifications. SetUp resets Application::shared and installs a recording Delegate, and TearDown
 * resets the singleton again, so no state carries from one test to the next. TempHome gives each
 * test a fresh home folder, and the device token depends on it.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using namespace platform;
using testing_support::VirtualLoopTest;

namespace {

class Delegate : public ApplicationDelegate {
public:
    std::vector<std::string> log;
    std::string token;
    std::vector<LocalNotification> received;
    bool application_didFinishLaunchingWithOptions(Application&, const json& options) override
    {
        // Launch options with a remoteNotification key are logged differently, so the test can see
        // the options were passed through.
        log.push_back(options.contains("remoteNotification") ? "launch(push)" : "launch");
        return true;
    }
    void applicationWillResignActive(Application&) override { log.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { log.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { log.push_back("foreground"); }
    void applicationDidBecomeActive(Application&) override { log.push_back("active"); }
    void applicationWillTerminate(Application&) override { log.push_back("terminate"); }
    void application_didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::string& t) override
    {
        token = t;
    }
    void application_didReceiveLocalNotification(Application&, const LocalNotification& n) override
    {
        received.push_back(n);
    }
};

class ApplicationTest : public VirtualLoopTest {
protected:
    void SetUp() override
    {
        Application::reset();
        app().setDelegate(delegate);
    }
    void TearDown() override { Application::reset(); }
    Application& app() { return Application::shared(); }
    testing_support::TempHome home;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    using Log = std::vector<std::string>;
};

}  // namespace

TEST_F(ApplicationTest, LifeCycleInThePlatformsOrder)
{
    app().launch({{"remoteNotification", {{"aps", {{"alert", "hi"}}}}}});
    // Only the launch callback runs inside launch; becoming active waits for the loop.
    EXPECT_EQ(delegate->log, (Log{"launch(push)"}));
    runUntilIdle();
    EXPECT_EQ(app().state(), ApplicationState::Active);
    app().enterBackground();
    app().enterBackground();  // already there
    app().enterForeground();
    app().terminate();
    // Terminating from the foreground goes through resign and background before terminate, and the
    // repeated enterBackground call adds nothing.
    EXPECT_EQ(delegate->log, (Log{"launch(push)", "active", "resign", "background", "foreground", "active", "resign",
                                  "background", "terminate"}));
    // Terminating also asks the loop to quit.
    EXPECT_TRUE(loop().quitRequested());
}

TEST_F(ApplicationTest, OnlyOurOwnKindsOfURLOpen)
{
    std::vector<std::string> opened;
    app().setURLOpener([&](const std::string& url) { opened.push_back(url); });
    struct Case {
        const char* url;
        bool opens;
    };
    // Only the first three schemes open; other app schemes, text without a scheme and the empty
    // string are refused by both calls.
    for (const Case& c : std::vector<Case>{{"https://example.org/a", true},
                                           {"mailto:someone@example.org", true},
                                           {"itms-apps://itunes.apple.com/app/id1", true},
                                           {"instagram://location?id=1", false},
                                           {"fb://profile", false},
                                           {"no scheme at all", false},
                                           {"", false}}) {
        EXPECT_EQ(app().canOpenURL(c.url), c.opens) << c.url;
        EXPECT_EQ(app().openURL(c.url), c.opens) << c.url;
    }
    EXPECT_TRUE(opened.empty()) << "opened on a later turn";
    runUntilIdle();
    // Each of the three accepted URLs reaches the opener once.
    EXPECT_EQ(opened.size(), 3u);
}

namespace {

// In a death test's child (the environment is its own): a process that ignores SIGPIPE opens a URL
// through a stand-in xdg-open, which writes down which signals it ignores. Exits with 0 when SIGPIPE
// is not among them.
[[noreturn]] void openWithSigpipeIgnored(const std::string& folder)
{
    const std::string opener = folder + "/xdg-open";
    // The script writes its SigIgn line to a temporary file and renames it, so the reader below
    // never sees a half-written file.
    std::ofstream(opener) << "#!/bin/sh\ngrep SigIgn /proc/self/status > \"$0.ignored.tmp\" && mv \"$0.ignored.tmp\" \"$0.ignored\"\n";
    chmod(opener.c_str(), 0755);
    // The folder goes first on PATH, so the xdg-open found there is this script.
    setenv("PATH", (folder + ":" + std::getenv("PATH")).c_str(), 1);
    // The child ignores SIGPIPE, as the app does, before it opens the URL.
    std::signal(SIGPIPE, SIG_IGN);
    Application::shared().openURL("https://example.org/a");
    RunLoop::main().runUntilIdle();
    // Polls up to 1000 times at 10 ms each, so it waits about 10 seconds for the file to appear.
    for (int i = 0; i < 1000 && !std::ifstream(opener + ".ignored"); ++i)
        poll(nullptr, 0, 10);
    std::stringstream ignored;
    ignored << std::ifstream(opener + ".ignored").rdbuf();
    // "SigIgn:\t<hex mask>": SIGPIPE is bit 13.
    const std::string mask = ignored.str().substr(ignored.str().find_first_of("0123456789abcdef"));
    if (mask.empty())
        std::exit(2);
    // Shifting by SIGPIPE minus 1 brings its bit to the bottom, so the exit code is 1 when the
    // opener inherited the ignore and 0 when it did not.
    std::exit((std::stoull(mask, nullptr, 16) >> (SIGPIPE - 1)) & 1);
}

}  // namespace

// The app ignores SIGPIPE; what it starts does not inherit that.
TEST_F(ApplicationTest, TheDesktopOpenerGetsTheDefaultSigpipeAction)
{
    // EXPECT_EXIT runs the function in a child process, so the PATH and SIGPIPE changes never
    // reach the test process.
    EXPECT_EXIT(openWithSigpipeIgnored(home.path()), testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationTest, DeviceTokenIsStablePerHome)
{
    // Badge, Sound and Alert combine as flags, and the test expects them to read back as 7.
    app().registerUserNotificationSettings(Application::Badge | Application::Sound | Application::Alert);
    app().registerForRemoteNotifications();
    EXPECT_TRUE(delegate->token.empty());
    runUntilIdle();
    // The token is expected to be 32 characters long and to match what deviceToken returns.
    ASSERT_EQ(delegate->token.size(), 32u);
    EXPECT_EQ(app().registeredNotificationTypes(), 7);
    EXPECT_EQ(Application::deviceToken(), delegate->token);

    testing_support::TempHome other;
    // A new TempHome changes the home folder, and with it the token.
    EXPECT_NE(Application::deviceToken(), delegate->token);
}

TEST_F(ApplicationTest, LocalNotificationsPersistAndOneFallingDueIsDelivered)
{
    double now = loop().now();
    LocalNotification soon;
    soon.fireDate = now + 60;
    soon.alertBody = "New wallpapers";
    soon.alertAction = "View";
    soon.badgeNumber = 1;
    soon.userInfo = {{"day", 1}};
    LocalNotification later = soon;
    later.fireDate = now + 3600;

    app().scheduleLocalNotification(later);
    app().scheduleLocalNotification(soon);
    ASSERT_EQ(app().scheduledLocalNotifications().size(), 2u);
    // The list is kept in fire-date order, so soon comes first even though it was scheduled
    // second.
    EXPECT_EQ(app().scheduledLocalNotifications().front(), soon);

    // Not running: nothing is delivered, the list stays.
    advance(120);
    EXPECT_TRUE(delegate->received.empty());

    // At launch the one that came due is gone; the other is delivered when due.
    app().launch();
    // soon fell due 60 s in, while the app was not running, and launch drops it without delivering
    // it.
    EXPECT_EQ(app().scheduledLocalNotifications(), std::vector<LocalNotification>{later});
    advance(3600);
    // later, due at 3600 s, is delivered once the clock passes that time and then leaves the list.
    EXPECT_EQ(delegate->received, std::vector<LocalNotification>{later});
    EXPECT_TRUE(app().scheduledLocalNotifications().empty());

    app().scheduleLocalNotification(soon);
    // cancelAllLocalNotifications empties the list at once.
    app().cancelAllLocalNotifications();
    EXPECT_TRUE(app().scheduledLocalNotifications().empty());
}
