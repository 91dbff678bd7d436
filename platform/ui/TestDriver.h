#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

class Window;

// Drives a window the way a finger would, on the virtual clock, and reads its view tree. For
// screen tests: every call runs the main loop until nothing more is due, so what the input set off
// has happened when it returns.
class TestDriver {
public:
    // The key window unless one is given.
    explicit TestDriver(Window* window = nullptr);

    Window& window() const;

    // ---- Input (window coordinates) ----
    void tap(Point p);
    // At the centre of the view's visible frame.
    void tap(const View& view);
    // Finger down at `from`, moved in `steps` even steps to `to` over `seconds`, then lifted
    // at once (so the last speed carries into a throw). A slow drag is one that ends with a hold.
    void drag(Point from, Point to, double seconds = 0.25, int steps = 10, double holdBeforeLift = 0);
    // Taps the first shown button whose current title is `title` (alert and sheet buttons
    // included). False when there is none.
    bool tapButton(const std::string& title);

    // ---- Time ----
    void advance(double seconds);
    void runUntilIdle();

    // ---- Reading the tree (front-most first; only views shown on screen unless `all`) ----
    std::vector<View*> find(const std::function<bool(View&)>& pred, bool all = false) const;
    template <class T>
    std::vector<T*> findAll(bool all = false) const
    {
        std::vector<T*> out;
        for (View* v : find([](View& v) { return dynamic_cast<T*>(&v) != nullptr; }, all))
            out.push_back(dynamic_cast<T*>(v));
        return out;
    }
    std::vector<View*> findByClassName(const std::string& name, bool all = false) const;
    View* findByTag(int tag, bool all = false) const;
    // A label with this text or a button with this title.
    View* findText(const std::string& text, bool all = false) const;
    // Shown: in the window, it and its ancestors not hidden and not (nearly) transparent.
    static bool isShown(const View& view);
    // Every text on screen, front-most first (labels and button titles).
    std::vector<std::string> texts() const;
    // The window as drawn now, as a PNG at the screen's scale.
    bool screenshot(const std::string& path) const;

private:
    Window* window_;
};

}  // namespace platform
