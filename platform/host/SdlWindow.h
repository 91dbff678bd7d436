#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"

struct SDL_Window;

namespace platform {

// What the desktop window reports, with positions already in screen points.
struct HostEvent {
    enum class Kind {
        PointerDown,  // left button
        PointerMove,  // while the button is held
        PointerUp,
        Wheel,        // delta in points, positive down/right
        Key,          // scrolling keys only
        Close,
        Minimized,
        Restored,
        Exposed,      // the window needs its last frame again
    };
    enum class ScrollKey { Up, Down, Left, Right, PageUp, PageDown, Home, End };

    Kind kind;
    Point point;
    Size delta;
    ScrollKey key = ScrollKey::Down;
};

// The one desktop window: the device's screen scaled to fit the desktop. Only this folder uses
// SDL.
class SdlWindow {
public:
    // nullptr (with a message in `error`) when there is no display, including when SDL would fall
    // back to a driver that shows nothing and SDL_VIDEODRIVER did not ask for it. Once open, losing
    // the display ends the process with a message.
    static std::unique_ptr<SdlWindow> open(const std::string& title, Size screenPoints, double screenScale,
                                           std::string* error = nullptr);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Shows a frame of premultiplied ARGB32 pixels (an opaque one: the screen has no alpha).
    void present(const std::uint8_t* pixels, int pixelWidth, int pixelHeight, int stride);
    // Waits up to `seconds` for the first event, then takes every pending one.
    std::vector<HostEvent> poll(double seconds);
    // Window pixels per screen point.
    double zoom() const { return zoom_; }

private:
    SdlWindow() = default;
    Point toPoints(int x, int y) const;

    SDL_Window* window_ = nullptr;
    Size points_;
    double zoom_ = 1;
    bool buttonDown_ = false;
    bool minimized_ = false;
};

}  // namespace platform
