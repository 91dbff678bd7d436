// The host in a real window, on a private X server (Xvfb) that the test starts and stops.
#include "platform/host/Host.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/TextLayout.h"
#include "tests/platform/host/OutsideClient.h"
#include "platform/ui/Window.h"
#include "tests/support/TestLoop.h"

using namespace platform;

#if defined(__SANITIZE_ADDRESS__)
// SDL unloads the X libraries it opened when it quits. What they hold for the whole process is then
// out of the leak check's sight and reported as leaked from an unnamed module: keep them loaded.
extern "C" int dlclose(void*) { return 0; }
#endif

namespace {

// An X server on a free display number for the life of the object.
class PrivateXServer {
public:
    PrivateXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);  // the child of a threaded process must not allocate
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the display number once it accepts connections.
        pollfd p{fds[0], POLLIN, 0};
        char buf[32] = {};
        if (pid_ > 0 && poll(&p, 1, 15000) == 1 && read(fds[0], buf, sizeof buf - 1) > 0)
            display_ = ":" + std::string(buf, std::strcspn(buf, "\n"));
        // Open until the server ends: a write of its number that finds the pipe closed is fatal to it.
        numberPipe_ = fds[0];
    }
    ~PrivateXServer()
    {
        if (numberPipe_ >= 0)
            close(numberPipe_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int numberPipe_ = -1;
    std::string display_;
};

class Pad : public View {
public:
    using View::View;
    std::string log;
    void touchesBegan(const TouchSet&) override { log += "began "; }
    void touchesEnded(const TouchSet&) override { log += "ended "; }
};

void pushButton(Uint32 type, int x, int y)
{
    SDL_Event e = {};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// `then` runs once `holds` does, looked at every 10 ms on the loop (a real-time one).
void when(std::function<bool()> holds, std::function<void()> then)
{
    RunLoop::main().after(0.01, [holds = std::move(holds), then = std::move(then)]() mutable {
        if (holds())
            return then();
        when(std::move(holds), std::move(then));
    });
}

// The window opens beside the launch: `then` runs once it has shown a frame.
void whenShown(Host& host, std::function<void()> then)
{
    when([&host] { return host.lastFrame() != nullptr; }, std::move(then));
}

// In a death test's child: the program's window on `display`, in real time so the loop waits on
// the window as the app's does; `whenUp` runs once the window shows its first frame. A run that
// ends by itself says so and exits with 0.
[[noreturn]] void runWindowUntilItEnds(const std::string& display, std::function<void(Host&, Window&)> whenUp)
{
    setenv("DISPLAY", display.c_str(), 1);
    RunLoop::installMain(std::make_shared<RunLoop>());
    std::shared_ptr<Window> window;
    Host host(HostOptions{}, {[&] {
                                 window = std::make_shared<Window>(Rect{0, 0, 320, 568});
                                 window->makeKeyAndVisible();
                                 whenShown(host, [&] { whenUp(host, *window); });
                             },
                             {}, {}, {}});
    host.run();
    std::fputs("the run ended by itself\n", stderr);
    std::exit(0);
}

class HostWindowTest : public testing_support::VirtualLoopTest {
protected:
    // Windows of this test open on `x`, in real time: the window opens beside the launch, in its
    // own time.
    static void windowsInThisProcessOn(const PrivateXServer& x)
    {
        setenv("DISPLAY", x.display().c_str(), 1);
        RunLoop::installMain(std::make_shared<RunLoop>());
    }
};

}  // namespace

TEST_F(HostWindowTest, OpensAWindowTakesATapAndClosesThroughTermination)
{
    PrivateXServer x;
    if (x.display().empty())
        GTEST_SKIP() << "no Xvfb";
    windowsInThisProcessOn(x);

    std::shared_ptr<Window> window;
    std::shared_ptr<Pad> pad;
    int terminated = 0;
    Uint32 videoAtTermination = SDL_INIT_VIDEO;
    HostOptions options;  // phone-4, with a window
    Host host(options, {[&] {
                            window = std::make_shared<Window>(Rect{0, 0, 320, 568});
                            pad = std::make_shared<Pad>(Rect{50, 60, 40, 40});
                            pad->setBackgroundColor(Color::rgba(1, 0, 0));
                            window->addSubview(pad);
                            window->makeKeyAndVisible();
                            whenShown(host, [] {
                                // A 320 x 568 screen fits a 1280 x 1024 desktop at one pixel a point.
                                pushButton(SDL_MOUSEBUTTONDOWN, 70, 80);
                                pushButton(SDL_MOUSEBUTTONUP, 70, 80);
                                SDL_Event quit = {};
                                quit.type = SDL_QUIT;
                                SDL_PushEvent(&quit);
                            });
                        },
                        [&] {
                            ++terminated;
                            // The window went first: it does not stay on screen, frozen, while the
                            // termination path runs.
                            videoAtTermination = SDL_WasInit(SDL_INIT_VIDEO);
                        },
                        {}, {}});
    EXPECT_EQ(host.run(), 0);
    unsetenv("DISPLAY");
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->log, "began ended ");
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(videoAtTermination, 0u);
    ASSERT_TRUE(host.lastFrame());
    EXPECT_EQ(host.lastFrame()->pixelWidth(), 640);
}

namespace {

class QuitsWhenDrawn : public View {
public:
    using View::View;
    Host* host = nullptr;
    void draw(Canvas&) override { host->quit(); }
};

}  // namespace

// The window opens beside the launch while the loop sleeps, with nothing else due: its arrival
// wakes the loop, which draws the first frame at once.
TEST_F(HostWindowTest, TheWindowsArrivalWakesTheLoop)
{
    PrivateXServer x;
    if (x.display().empty())
        GTEST_SKIP() << "no Xvfb";
    windowsInThisProcessOn(x);
    std::shared_ptr<Window> window;
    bool timedOut = false;
    Host* self = nullptr;
    Host host(HostOptions{}, {[&] {
                                  window = std::make_shared<Window>(Rect{0, 0, 320, 568});
                                  auto view = std::make_shared<QuitsWhenDrawn>(Rect{0, 0, 10, 10});
                                  view->host = self;
                                  window->addSubview(view);
                                  window->makeKeyAndVisible();
                                  RunLoop::main().after(10, [&] {
                                      timedOut = true;
                                      self->quit();
                                  });
                              },
                              {}, {}, {}});
    self = &host;
    EXPECT_EQ(host.run(), 0);
    unsetenv("DISPLAY");
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(host.lastFrame());
}

TEST_F(HostWindowTest, LosingTheDisplayEndsTheProcessAtOnceWithAMessage)
{
    PrivateXServer x;
    if (x.display().empty())
        GTEST_SKIP() << "no Xvfb";
    EXPECT_EXIT(runWindowUntilItEnds(x.display(), [&](Host&, Window&) { kill(x.pid(), SIGKILL); }),
                testing::ExitedWithCode(1),
                "lost the connection to the display \"" + x.display() + "\"; the app ends");
}

TEST_F(HostWindowTest, AWindowDestroyedFromOutsideEndsTheProcessAtOnceWithAMessage)
{
    PrivateXServer x;
    if (x.display().empty())
        GTEST_SKIP() << "no Xvfb";
    EXPECT_EXIT(runWindowUntilItEnds(x.display(),
                                     [&](Host&, Window& window) {
                                         if (testing_support::destroyTopLevelWindows(x.display()) != 1)
                                             std::fputs("no window to destroy\n", stderr);
                                         // The next frame goes to a window that is gone.
                                         window.setBackgroundColor(Color::rgba(0, 1, 0));
                                     }),
                testing::ExitedWithCode(1), "the window failed on the display \"" + x.display() + "\".*; the app ends");
}

// Unmapped first, the window is drawn into no more: nothing the app sends names it, so no error
// can tell it went.
TEST_F(HostWindowTest, AWindowUnmappedThenDestroyedFromOutsideEndsTheProcessToo)
{
    PrivateXServer x;
    if (x.display().empty())
        GTEST_SKIP() << "no Xvfb";
    const std::string display = x.display();
    EXPECT_EXIT(runWindowUntilItEnds(display,
                                     [display](Host& host, Window&) {
                                         const auto windows = testing_support::unmapTopLevelWindows(display);
                                         if (windows.size() != 1)
                                             std::fputs("no window to unmap\n", stderr);
                                         // Once the app has taken the unmap: it went to the background.
                                         when([&host] { return host.isBackground(); }, [display, windows] {
                                             testing_support::destroyWindows(display, windows);
                                             RunLoop::main().after(10, [] {
                                                 std::fputs("still running 10 s after the window went\n", stderr);
                                                 std::exit(0);
                                             });
                                         });
                                     }),
                testing::ExitedWithCode(1),
                "the window failed on the display \"" + display + "\" \\(destroyed by another client\\); the app ends");
}

TEST_F(HostWindowTest, RefusesToRunUnseenWhenNoDisplayCanBeReached)
{
    struct Case {
        const char* display;  // null: unset
        const char* driver;   // SDL_VIDEODRIVER; null: unset
        int status;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, nullptr, 1, "cannot open a window (no display: DISPLAY is not set); --headless runs without one"},
        // A display number no server listens on.
        {":4711", nullptr, 1, "(no display: cannot connect to DISPLAY \":4711\")"},
        // Asked for by name, an invisible window is what the user wants.
        {nullptr, "offscreen", 0, ""},
    };
    // The fonts load on a thread of their own that reads the environment; setenv beside it is a
    // race. Measuring text waits until they are in.
    (void)TextLayout("x", Font{}).size();
    unsetenv("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "no DISPLAY") + ", driver " + (c.driver ? c.driver : "unset"));
        c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
        c.driver ? setenv("SDL_VIDEODRIVER", c.driver, 1) : unsetenv("SDL_VIDEODRIVER");
        bool launched = false;
        Host* running = nullptr;
        Host host(HostOptions{}, {[&] {
                                     launched = true;
                                     running->quit();
                                 },
                                 {}, {}, {}});
        running = &host;
        testing::internal::CaptureStderr();
        EXPECT_EQ(host.run(), c.status);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(launched, c.status == 0);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
}
