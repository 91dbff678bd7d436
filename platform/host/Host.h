#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/graphics/Canvas.h"
#include "platform/host/HostOptions.h"
#include "platform/host/DesktopWindow.h"

namespace platform {

class ApplicationDelegate;
class ScrollView;

// Runs the app on the main run loop, in a desktop window or headless: sets the platform up from
// the command line, turns window input into touches and scrolls, redraws the key window when
// something changed, and ends the app through its termination path.
class Host {
public:
    // What the host calls into the app.
    struct AppHooks {
        std::function<void()> launch;        // on the first turn: make the window and start
        std::function<void()> terminate;     // the termination path, once, before the process ends
        std::function<void()> background;    // the window was minimised
        std::function<void()> foreground;    // and restored
    };

    // Applies the options to the platform: device profile and screen scale, app home, settings
    // overrides. False with a message when one cannot be used.
    static bool configure(const HostOptions& options, std::string* error = nullptr);

    // The application object's life cycle as hooks: launch, terminate, background, foreground.
    static AppHooks applicationHooks();
    // The program with this application delegate (the usual main).
    static int main(int argc, const char* const* argv, std::shared_ptr<ApplicationDelegate> delegate);

    // The whole program: parses the command line (usage and status 2 when it is wrong),
    // configures the platform and runs.
    static int main(int argc, const char* const* argv, AppHooks hooks);

    Host(HostOptions options, AppHooks hooks);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Until the window closes, SIGINT/SIGTERM arrive or quit() is called. Returns the exit status
    // (non-zero when no window could be opened).
    int run();
    // Ends the app through its termination path at the end of this turn.
    void quit() { quitRequested_ = true; }
    bool isBackground() const { return background_; }

    // One window event, as the window reports it (tests call this directly).
    void handle(const HostEvent& event);
    // Whether anything changed since the last frame (or something moves).
    bool needsFrame() const;
    // Draws the key window when anything changed since the last frame; true when it drew.
    bool redrawIfNeeded();
    // The last frame drawn; null before the first.
    Canvas* lastFrame() { return frame_.get(); }

private:
    // The scroll view under the pointer that has room to scroll and that nothing covers there.
    ScrollView* scrollViewAt(Point p);
    Point scrollBase(ScrollView& s) const;
    void scrollTo(ScrollView& s, Point target);
    void scrollAt(Point p, Size delta);
    void scrollBy(ScrollView& s, Size delta);
    void scrollByKey(Point p, HostEvent::ScrollKey key);
    struct OpenedWindow {
        std::unique_ptr<DesktopWindow> window;
        std::string error;
    };
    bool startOpeningWindow();
    OpenedWindow takeOpenedWindow();  // waits for it
    bool takeWindow(OpenedWindow opened);
    void finish();

    HostOptions options_;
    AppHooks hooks_;
    std::unique_ptr<DesktopWindow> window_;
    std::future<OpenedWindow> opening_;  // valid while the window opens beside the launch
    std::thread openingThread_;          // that opens it
    std::unique_ptr<Canvas> frame_;
    std::uint64_t drawnGeneration_ = 0;
    bool moving_ = false;
    bool exposed_ = true;
    bool quitRequested_ = false;
    bool background_ = false;
    std::optional<int> touch_;
    std::weak_ptr<ScrollView> scrollView_;
    Point scrollTarget_;
};

}  // namespace platform
