/*
 * Drives Host, headless unless noted, to check how it runs an app: the launch and termination
 * hooks, signals caught before or during the run, a loop that sleeps while idle, the short grace
 * termination gives its own requests, pointer, wheel and key events turned into touches and
 * scrolling, redraws, and the start-up configuration of device, settings and home. Most tests
 * build a Host from options and four hooks (launch, termination, background, foreground) and call
 * run(), which returns the exit status. Hooks that must quit reach the Host through a pointer set
 * after construction, since only run() calls them.
 */
#include "platform/host/Host.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/UrlConnection.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/host/TerminationSignals.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeUrlLoader.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using namespace platform;

namespace {

// Records each touch phase as a letter (b, m, e, c) followed by the first touch's position in this
// view, so a test can compare a whole gesture as one string.
class TouchLog : public View {
public:
    using View::View;
    std::string log;
    void touchesBegan(const TouchSet& t) override { note('b', t); }
    void touchesMoved(const TouchSet& t) override { note('m', t); }
    void touchesEnded(const TouchSet& t) override { note('e', t); }
    void touchesCancelled(const TouchSet& t) override { note('c', t); }

private:
    void note(char c, const TouchSet& t)
    {
        // The position is local to the pad and cut to whole points: a window point (20,30) on a
        // pad at (10,20) logs as 10,10.
        Point p = t.front()->locationIn(this);
        log += c + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " ";
    }
};

class HostTest : public testing_support::VirtualLoopTest {
protected:
    // Options with only headless set, so the device stays at its default (phone-4) and no window
    // is opened.
    HostOptions headless()
    {
        HostOptions o;
        o.headless = true;
        return o;
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TouchLog> pad;
    // A blue 320 x 568 window with a red 100 x 100 touch pad whose top left is at (10,20); the
    // pixel and touch checks below depend on these frames.
    void makeWindow()
    {
        window = std::make_shared<Window>(Rect{0, 0, 320, 568});
        window->setBackgroundColor(Color::rgba(0, 0, 1));
        pad = std::make_shared<TouchLog>(Rect{10, 20, 100, 100});
        pad->setBackgroundColor(Color::rgba(1, 0, 0));
        window->addSubview(pad);
        window->makeKeyAndVisible();
    }
};

}  // namespace

TEST_F(HostTest, HeadlessRunLaunchesEndsThroughTerminationAndSavesTheLastFrame)
{
    const std::string shot = (std::filesystem::temp_directory_path() / "host-shot.png").string();
    std::filesystem::remove(shot);
    HostOptions o = headless();
    o.screenshot = shot;
    int terminated = 0;
    Host* self = nullptr;
    // Launch builds the window and quits at once, so the run is launch, termination and the saved
    // frame.
    Host host(o, {[&] {
                      makeWindow();
                      self->quit();
                  },
                  [&] {
                      ++terminated;
                      // Turning the pad green here and finding green in the file shows the shot is
                      // taken after the termination hook.
                      pad->setBackgroundColor(Color::rgba(0, 1, 0));  // the frame saved is the last one
                  },
                  {}, {}});
    // Set before run(), the only call that runs the launch hook that reads it.
    self = &host;
    EXPECT_EQ(host.run(), 0);
    EXPECT_EQ(terminated, 1);
    ImagePtr img = Image::fromFile(shot);
    std::filesystem::remove(shot);
    ASSERT_TRUE(img);
    // The 320 x 568 points at scale 2 give 640 x 1136 pixels.
    EXPECT_EQ(img->pixelWidth(), 640);  // phone-4 at scale 2
    EXPECT_EQ(img->pixelHeight(), 1136);
    std::uint32_t inPad, outside;
    // Pixel (40,60) is point (20,30), inside the pad (points 10 to 110 across, 20 to 120 down); at
    // 4 bytes a pixel its offset is 60 rows of stride plus 160 bytes.
    std::memcpy(&inPad, img->data() + 60 * img->stride() + 40 * 4, 4);
    // Pixel (400,600) is point (200,300), right of the pad, so it shows the window's background.
    std::memcpy(&outside, img->data() + 600 * img->stride() + 400 * 4, 4);
    EXPECT_EQ(inPad, 0xFF00FF00u);
    EXPECT_EQ(outside, 0xFF0000FFu);
}

TEST_F(HostTest, SignalsEndTheAppThroughTerminationToo)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        int terminated = 0;
        // Each signal is raised from inside the launch hook, so it arrives while the loop is
        // running.
        Host host(headless(), {[sig] { std::raise(sig); }, [&] { ++terminated; }, {}, {}});
        EXPECT_EQ(host.run(), 0);
        EXPECT_EQ(terminated, 1) << sig;
    }
}

namespace {

// Counts the loop's looks at its I/O: two for each turn that waits.
struct TurnCounter : IoSource {
    std::atomic<int> looks{0};
    bool busy() const override
    {
        // busy() is const in IoSource; the counter is bumped through a cast so that each look the
        // loop takes is counted.
        ++const_cast<TurnCounter*>(this)->looks;
        return false;
    }
    void deliver() override {}
};

}  // namespace

// Idle, the loop sleeps until something is due: no turns of its own. A signal then wakes it from
// whatever thread it came to, and the app ends through termination.
TEST_F(HostTest, IdleTheLoopSleepsUntilATimerOrASignalWakesIt)
{
    // Replaces the fixture's virtual clock with a real-time loop, so the idle stretch actually
    // sleeps.
    RunLoop::installMain(std::make_shared<RunLoop>());  // real time: the waits are the point
    RunLoop& loop = RunLoop::main();
    TurnCounter counter;
    int looksWhileIdle = -1;
    std::atomic<bool> ended{false};
    std::thread signaller;
    std::chrono::steady_clock::time_point signalled;
    int terminated = 0;
    Host host(headless(), {[&] {
                               loop.addIoSource(&counter);
                               // Looks taken while the source was being added are not counted,
                               // only those from the idle wait.
                               counter.looks = 0;
                               loop.after(0.3, [&] {
                                   // Taken 0.3 s after launch with nothing else due; at 20 ms a
                                   // look that would be some 30.
                                   looksWhileIdle = counter.looks;
                                   signalled = std::chrono::steady_clock::now();
                                   // Sent to that thread alone: the main thread's wait is not
                                   // interrupted by it, only woken by the handler.
                                   signaller = std::thread([&] {
                                       std::raise(SIGTERM);
                                       // Unstuck by hand if the handler did not wake the loop.
                                       for (int i = 0; i < 1000 && !ended; ++i)
                                           std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                       // Without this fallback a loop the handler failed to wake
                                       // would sleep on for good; the fallback fires only after up
                                       // to 10 s.
                                       RunLoop::wakeForIo();
                                   });
                               });
                           },
                           [&] { ++terminated; }, {}, {}});
    EXPECT_EQ(host.run(), 0);
    const double toEnd = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    ended = true;
    signaller.join();
    loop.removeIoSource(&counter);
    EXPECT_EQ(terminated, 1);
    // A loop that looked every 20 ms would have looked some 30 times.
    EXPECT_LE(looksWhileIdle, 8);
    // The fallback waits up to 1000 x 10 ms = 10 s, so ending within 5 s shows the signal handler
    // woke the loop itself.
    EXPECT_LT(toEnd, 5);
}

namespace {

// The program with stderr a pipe whose reader is gone, and a wrong option to complain about.
[[noreturn]] void complainIntoAClosedPipe()
{
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(3);
    // Closing the read end leaves a pipe with no reader, so a write to it fails with EPIPE or
    // raises SIGPIPE.
    close(fds[0]);
    dup2(fds[1], STDERR_FILENO);
    const char* argv[] = {"hdwallpapers", "--device", "phone-9"};
    // An unknown device is an option error; the exit is status 2, where a failed pipe() gives 3
    // and an unhandled SIGPIPE would kill the process instead.
    std::exit(Host::main(3, argv, Host::AppHooks{}));
}

}  // namespace

// The message fails to be written, and that is all.
TEST(HostDeathTest, AMessageToAStderrWhoseReaderIsGoneIsNotFatal)
{
    // The child must exit normally with status 2, the option error, and not die of the failed
    // write.
    EXPECT_EXIT(complainIntoAClosedPipe(), testing::ExitedWithCode(2), "");
}

namespace {

// Counts a connection's endings: finished loads apart from every other callback, so a test can
// check that a dropped load reported nothing.
struct Ends : UrlConnectionDelegate {
    int finished = 0;
    int other = 0;  // any other callback
    void didReceiveResponse(int) override { ++other; }
    void didFinishLoading(std::string) override { ++finished; }
    void didFail(const UrlError&) override { ++other; }
};

UrlRequest request(const std::string& method, const std::string& url)
{
    UrlRequest r;
    r.method = method;
    r.url = url;
    return r;
}

// Decode work that builds an image without reading anything, enough to see whether its completion
// ever runs.
ImageDecoder::Work aPicture()
{
    return [] { return std::make_shared<Image>(1, 1, 1); };
}

}  // namespace

// Quitting while the server is silent: what is in flight is dropped, nothing new starts, and only
// what the termination path sends (the stay-time report) holds the end up, for a short grace.
TEST_F(HostTest, TerminationDropsWhatIsInFlightAndGivesOnlyItsOwnRequestsAShortGrace)
{
    const struct {
        double answerAfter;  // < 0: never
        double endsAfter;
    } cases[] = {{-1, 1.0}, {0.2, 0.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answerAfter);
        // A loop of its own: termination is final for the loop it began on.
        auto clock = std::make_shared<VirtualClock>();
        // The virtual clock makes the grace measurable exactly with loop.now().
        RunLoop::installMain(std::make_shared<RunLoop>(clock));
        RunLoop& loop = RunLoop::main();
        auto fake = testing_support::FakeUrlLoader::install();
        auto others = std::make_shared<Ends>();
        auto report = std::make_shared<Ends>();
        int decoded = 0;
        std::vector<std::shared_ptr<ImageDecoder::Job>> decodes;
        double terminatedAt = 0;
        Host* self = nullptr;
        Host host(headless(), {[&] {
                                   UrlConnection::start(request("GET", "https://x/picture"), others);
                                   UrlConnection::start(request("POST", "https://x/settings"), others);
                                   decodes.push_back(ImageDecoder::start(aPicture(), [&](ImagePtr) { ++decoded; }));
                                   // Quits on the launch turn, so the two loads and the decode are
                                   // still in flight when termination begins.
                                   self->quit();
                               },
                               [&] {
                                   terminatedAt = loop.now();
                                   UrlConnection::start(request("POST", "https://x/report"), report);
                                   // A reply handled meanwhile would start more.
                                   loop.after(0.1, [&] {
                                       UrlConnection::start(request("GET", "https://x/late"), others);
                                       decodes.push_back(ImageDecoder::start(aPicture(), [&](ImagePtr) { ++decoded; }));
                                   });
                                   if (c.answerAfter >= 0)
                                       loop.after(c.answerAfter, [&] { fake->respond(2, 200, "ok"); });
                               },
                               {}, {}});
        self = &host;
        EXPECT_EQ(host.run(), 0);
        // Picture, settings and report: the load asked for 0.1 s into termination was never
        // started.
        ASSERT_EQ(fake->count(), 3u);  // the late load never started
        EXPECT_TRUE(fake->requests()[0].cancelled);
        EXPECT_TRUE(fake->requests()[1].cancelled);
        EXPECT_FALSE(fake->requests()[2].cancelled);
        // Dropped loads call none of their delegate's methods, not even a failure.
        EXPECT_EQ(others->finished + others->other, 0);
        EXPECT_EQ(decoded, 0);
        EXPECT_EQ(report->finished, c.answerAfter >= 0 ? 1 : 0);
        // Tolerance 0.051 s around the expected end, 1.0 with no answer or 0.2 when the report is
        // answered.
        EXPECT_NEAR(loop.now() - terminatedAt, c.endsAfter, 0.051);
        fake->cancelRunning();
        // Leaves no fake loader installed for the next case or test.
        UrlLoader::install(nullptr);
    }
}

TEST_F(HostTest, ASignalBeforeTheRunIsKeptAndEndsItThroughTermination)
{
    // As main() does: caught before the settings file is read, which may take long.
    TerminationSignals::install();
    // Raised before the Host exists; the handler keeps it, and run() goes straight to termination.
    std::raise(SIGTERM);
    bool launched = false;
    int terminated = 0;
    Host* self = nullptr;
    Host host(headless(), {[&] {
                               launched = true;
                               self->quit();
                           },
                           [&] { ++terminated; }, {}, {}});
    self = &host;
    EXPECT_EQ(host.run(), 0);
    // The kept signal ends the run before launch, so the launch hook never runs.
    EXPECT_FALSE(launched);
    EXPECT_EQ(terminated, 1);
}

TEST_F(HostTest, PointerBecomesTouchesAndMinimisingIsBackground)
{
    makeWindow();
    int background = 0, foreground = 0;
    Host host(headless(), {{}, {}, [&] { ++background; }, [&] { ++foreground; }});
    using K = HostEvent::Kind;
    // Pointer (20,30) lands on the pad at (10,20) and logs as local (10,10); (25,40) logs as
    // (15,20).
    host.handle({K::PointerDown, {20, 30}, {}});
    host.handle({K::PointerMove, {25, 40}, {}});
    host.handle({K::PointerUp, {25, 40}, {}});
    runUntilIdle();
    EXPECT_EQ(pad->log, "b10,10 m15,20 e15,20 ");

    // A touch still down when the window is minimised is cancelled.
    pad->log.clear();
    host.handle({K::PointerDown, {20, 30}, {}});
    host.handle({K::Minimized, {}, {}});
    // Minimized twice, then Restored twice, still counts as one background and one foreground
    // change.
    host.handle({K::Minimized, {}, {}});
    // The up after the cancel logs nothing: the touch has already ended.
    host.handle({K::PointerUp, {20, 30}, {}});
    EXPECT_EQ(pad->log, "b10,10 c10,10 ");
    EXPECT_TRUE(host.isBackground());
    host.handle({K::Restored, {}, {}});
    host.handle({K::Restored, {}, {}});
    EXPECT_EQ(background, 1);
    EXPECT_EQ(foreground, 1);
    EXPECT_FALSE(host.isBackground());
}

TEST_F(HostTest, RedrawsOnlyAfterAChange)
{
    makeWindow();
    Host host(headless(), {});
    // The first call always draws; a second with no change has nothing to do.
    EXPECT_TRUE(host.redrawIfNeeded());
    EXPECT_FALSE(host.redrawIfNeeded());
    pad->setBackgroundColor(Color::rgba(0, 1, 0));
    EXPECT_TRUE(host.redrawIfNeeded());
    EXPECT_FALSE(host.redrawIfNeeded());
    // An expose from the window system asks for a redraw even though no view changed.
    host.handle({HostEvent::Kind::Exposed, {}, {}});
    EXPECT_TRUE(host.redrawIfNeeded());
}

namespace {

struct SettleCount : ScrollViewDelegate {
    int settled = 0;
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { ++settled; }
};

}  // namespace

TEST_F(HostTest, WheelAndKeysScrollTheScrollViewAndSettleIt)
{
    makeWindow();
    // The list is 400 points high over 2000 of content, so its offsets run from 0 to 1600.
    auto list = std::make_shared<ScrollView>(Rect{0, 100, 320, 400});
    list->setContentSize({320, 2000});
    auto counter = std::make_shared<SettleCount>();
    list->setDelegate(counter);
    window->addSubview(list);
    auto pages = std::make_shared<ScrollView>(Rect{0, 0, 320, 100});
    pages->setContentSize({320 * 4, 100});
    pages->setPagingEnabled(true);
    window->addSubview(pages);
    Host host(headless(), {});

    using K = HostEvent::Kind;
    using Key = HostEvent::ScrollKey;
    auto wheel = [&](Point p, double dy) { host.handle({K::Wheel, p, {0, dy}}); };
    // Each key event comes with the pointer over the list and is given one second to settle.
    auto key = [&](Key k) {
        HostEvent e{K::Key, {160, 300}, {}};
        e.key = k;
        host.handle(e);
        advance(1);
    };

    wheel({160, 300}, 40);
    wheel({160, 300}, 40);  // before the first one has arrived: they add up
    advance(1);
    // Two wheel steps of 40 add up to 80.
    EXPECT_EQ(list->contentOffset(), (Point{0, 80}));
    EXPECT_GE(counter->settled, 1);  // ends like a settled scroll
    wheel({160, 300}, -500);
    advance(1);
    // -500 from 80 would pass the top, and the offset stops at 0.
    EXPECT_EQ(list->contentOffset(), (Point{0, 0}));  // never past the content

    key(Key::PageDown);
    // PageDown moves 360, 40 less than the list's 400-point height.
    EXPECT_EQ(list->contentOffset(), (Point{0, 360}));
    key(Key::End);
    // End goes to the bottom: 2000 - 400 = 1600.
    EXPECT_EQ(list->contentOffset(), (Point{0, 1600}));
    key(Key::Up);
    // Up moves one line of 40 points.
    EXPECT_EQ(list->contentOffset(), (Point{0, 1560}));
    key(Key::Home);
    EXPECT_EQ(list->contentOffset(), (Point{0, 0}));

    // A sideways pager turns a whole page per notch of the vertical wheel.
    wheel({160, 50}, 40);
    advance(1);
    // The pointer at y 50 is over the pager (0 to 100), which moves one 320-point page for 40.
    EXPECT_EQ(pages->contentOffset(), (Point{320, 0}));
    wheel({160, 50}, -3);
    advance(1);
    // Even a step of -3 turns a whole page back, and the list below is not touched.
    EXPECT_EQ(pages->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(list->contentOffset(), (Point{0, 0}));
}

TEST_F(HostTest, WheelAndKeysReachOnlyAScrollViewThatNothingCovers)
{
    // The list starts at y 150, so pointer (60,70) is over the pad, not the list.
    makeWindow();  // a touch pad at the top left, beside the list
    auto list = std::make_shared<ScrollView>(Rect{0, 150, 320, 400});
    list->setContentSize({320, 2000});
    window->addSubview(list);
    Host host(headless(), {});

    auto screenWide = [](bool interaction) {
        auto v = std::make_shared<View>(Rect{0, 0, 320, 568});
        v->setUserInteractionEnabled(interaction);
        return v;
    };
    struct Case {
        const char* name;
        // Each call makes a new view, so the wheel and key rounds of a case get a cover of their
        // own.
        std::function<std::shared_ptr<View>()> cover;  // put in front of everything; null: none
        Point pointer;
        bool wheelScrolls, keyScrolls;
    };
    const Case cases[] = {
        {"nothing in front", {}, {160, 300}, true, true},
        // Keys fall back to the front-most scroll view in sight; the wheel only turns what it is over.
        {"pointer beside the list", {}, {60, 70}, false, true},
        {"a screen-wide view in front", [&] { return screenWide(true); }, {160, 300}, false, false},
        {"a screen-wide view sliding in",
         [&] {
             auto v = screenWide(true);
             // Starts below the screen and animates up over 1 s; the event arrives while it slides
             // in.
             v->setFrame({0, 568, 320, 568});
             window->addSubview(v);
             ViewAnimation::begin("slide");
             ViewAnimation::setDuration(1.0);
             v->setFrame({0, 0, 320, 568});
             ViewAnimation::commit();
             return v;
         },
         {160, 300}, false, false},
        {"a view in front that takes no touches", [&] { return screenWide(false); }, {160, 300}, true, true},
        {"a view in front beside the pointer",
         [&] {
             auto v = screenWide(true);
             // Only 200 high, it covers the top of the list but not the pointer at y 300.
             v->setFrame({0, 0, 320, 200});
             return v;
         },
         {160, 300}, true, true},
    };
    using K = HostEvent::Kind;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool byKey : {false, true}) {
            list->setContentOffset({0, 0});
            std::shared_ptr<View> cover = c.cover ? c.cover() : nullptr;
            // The sliding cover adds itself while setting up its animation; the others are added
            // here, in front of everything.
            if (cover && !cover->superview())
                window->addSubview(cover);
            HostEvent e{byKey ? K::Key : K::Wheel, c.pointer, {0, 40}};
            e.key = HostEvent::ScrollKey::PageDown;
            host.handle(e);
            // 1.5 s outlasts the 1 s slide and any scroll the event starts.
            advance(1.5);
            // Only whether the list moved is checked, not how far.
            EXPECT_EQ(list->contentOffset().y > 0, byKey ? c.keyScrolls : c.wheelScrolls) << (byKey ? "key" : "wheel");
            if (cover)
                cover->removeFromSuperview();
        }
    }
}

namespace {

// Logs each life-cycle call by a word, so the whole sequence can be compared as one string.
struct LifeLog : ApplicationDelegate {
    std::string log;
    std::function<void()> onLaunch;
    bool application_didFinishLaunchingWithOptions(Application&, const json&) override
    {
        log += "launch ";
        if (onLaunch)
            onLaunch();
        return true;
    }
    void applicationWillResignActive(Application&) override { log += "resign "; }
    void applicationDidEnterBackground(Application&) override { log += "background "; }
    void applicationWillEnterForeground(Application&) override { log += "foreground "; }
    void applicationDidBecomeActive(Application&) override { log += "active "; }
    void applicationWillTerminate(Application&) override { log += "terminate "; }
};

}  // namespace

TEST_F(HostTest, DrivesTheApplicationLifeCycle)
{
    Application::reset();
    auto app = std::make_shared<LifeLog>();
    Application::shared().setDelegate(app);
    Host* self = nullptr;
    app->onLaunch = [&] {
        // After the turn on which the app becomes active.
        loop().post([&] {
            loop().post([&] {
                self->handle({HostEvent::Kind::Minimized, {}, {}});
                self->handle({HostEvent::Kind::Restored, {}, {}});
                // Close ends the app through resign, background and terminate, as the expected log
                // shows.
                self->handle({HostEvent::Kind::Close, {}, {}});
            });
        });
    };
    // applicationHooks() routes the four hooks to the shared Application's delegate set above.
    Host host(headless(), Host::applicationHooks());
    self = &host;
    EXPECT_EQ(host.run(), 0);
    EXPECT_EQ(app->log, "launch active resign background foreground active resign background terminate ");
    // Leaves no delegate behind for other tests.
    Application::reset();
}

TEST(HostConfigure, AppliesTheDeviceAndRejectsWhatCannotBeUsed)
{
    HostOptions o;
    o.device = "phone-5.5";
    ASSERT_TRUE(Host::configure(o));
    // phone-5.5 sets the screen scale to 3, phone-4 back to 2.
    EXPECT_EQ(Image::screenScale(), 3);
    o.device = "phone-4";
    o.settings = "/nonexistent/settings.plist";
    std::string error;
    // A settings file that cannot be read makes configure fail with a message that names the
    // settings.
    EXPECT_FALSE(Host::configure(o, &error));
    EXPECT_NE(error.find("settings"), std::string::npos);
    o.settings.clear();
    ASSERT_TRUE(Host::configure(o));
    EXPECT_EQ(Image::screenScale(), 2);
}

TEST(HostConfigure, StartUpRemovesTheLeftoversOfKilledWritesInTheHome)
{
    testing_support::TempHome home;
    namespace fs = std::filesystem;
    const std::string caches = AppHome::cachesDirectory(), prefs = AppHome::preferencesDirectory();
    // writeAtomically below does not create this subdirectory.
    ASSERT_TRUE(files::createDirectory(files::join(caches, "HD Wallpapers")));
    const struct {
        std::string path;
        bool old, removed;
    } cases[] = {
        {files::join(caches, "HD Wallpapers/BannerAdAdvitiserList.hdw-tmp-Ab3dE9"), true, true},
        {files::join(prefs, "UserDefaults.plist.hdw-tmp-QWERTY"), true, true},
        {files::join(home.path(), "Library/local-notifications.json.hdw-tmp-x1y2z3"), true, true},
        {files::join(prefs, "UserDefaults.plist.hdw-tmp-ZXCVBN"), false, false},  // a write still running
        {files::join(caches, "HD Wallpapers/BannerAdAdvitiserList"), true, false},
        // Other programs' temporaries, in a home shared with them.
        {files::join(caches, "notes.tmp-Ab3dE9"), true, false},
        {files::join(home.path(), "Documents/report.odt.tmp-x1y2z3"), true, false},
        {files::join(caches, "notes.hdw-tmp-abc"), true, false},
        {files::join(caches, "notes.hdw-tmp-abcdefg"), true, false},
        {files::join(caches, "notes.hdw-tmp-ab.def"), true, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(files::writeAtomically(c.path, "x")) << c.path;
        if (c.old)
            fs::last_write_time(c.path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    HostOptions o;
    o.home = home.path();
    ASSERT_TRUE(Host::configure(o));
    for (const auto& c : cases)
        EXPECT_EQ(files::exists(c.path), !c.removed) << c.path;
}

// The window opens on its own thread, and its library sets the process's locale from the
// environment meanwhile (as another thread does here): numbers on the app's thread keep their
// point, written and read.
TEST_F(HostTest, NumbersKeepTheirPointWhileAnotherThreadSetsTheLocale)
{
    char pattern[] = "/tmp/hdw-locale-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string dir = pattern;
    // A comma locale of our own, from the C library's sources.
    if (testing_support::ChildProcess({"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", dir + "/de_DE.UTF-8"},
                                      {.stdoutPath = "/dev/null", .stderrPath = "/dev/null"})
            .wait() != 0) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "no de_DE locale sources for localedef";
    }
    // LOCPATH makes the C library look for locales in the directory just built.
    setenv("LOCPATH", dir.c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);

    std::string written;
    json read;
    Host* self = nullptr;
    Host host(headless(), {[&] {
                               // setlocale(LC_ALL, "") on another thread sets the process-wide
                               // locale from LC_ALL, as the window library does.
                               std::thread([] { setlocale(LC_ALL, ""); }).join();
                               char text[32];
                               // With the comma locale in effect for this thread, %f would write
                               // 1,500000.
                               std::snprintf(text, sizeof text, "%f", 1.5);
                               written = text;
                               read = PropertyList::parse(
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                   "<key>r</key><real>1.5</real></dict></plist>");
                               self->quit();
                           },
                           {}, {}, {}});
    self = &host;
    EXPECT_EQ(host.run(), 0);
    const char* global = setlocale(LC_NUMERIC, nullptr);
    // Checked after the run: without the comma locale in place the test would prove nothing.
    const bool commaLocale = global && std::string(global) == "de_DE.UTF-8";
    setlocale(LC_ALL, "C");
    // Puts this thread back on the global locale, undoing any locale of its own it was given
    // during the run.
    uselocale(LC_GLOBAL_LOCALE);
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(commaLocale) << "the other thread could not set the comma locale";
    EXPECT_EQ(written, "1.500000");
    EXPECT_EQ(read.value("r", 0.0), 1.5);
}
