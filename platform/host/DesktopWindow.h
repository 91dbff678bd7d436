#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"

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

// The one desktop window: the device's screen scaled to fit the desktop. Its code, and the chain
// of libraries a window needs, live in a module beside the program that is loaded only when a
// window opens, so a headless run never maps them.
class DesktopWindow {
public:
    // The module's file name.
    static constexpr const char* kModule = "libhdw-window.so";

    // nullptr (with a message in `error`) when the module cannot be loaded or there is no display,
    // including when the window library would fall back to a driver that shows nothing unasked.
    // Once open, losing the display, or an error on the window (one destroyed from outside), ends
    // the process with a message.
    static std::unique_ptr<DesktopWindow> open(const std::string& title, Size screenPoints, double screenScale,
                                               std::string* error = nullptr);

    // A connection to the X display named by DISPLAY, for holding while the window opens (an X
    // server whose last client leaves resets, refusing connections meanwhile). Null when DISPLAY
    // is unset or does not answer, or when SDL_VIDEODRIVER asks for another way to show the
    // window: then only open() can tell.
    static std::shared_ptr<void> reachDisplay();

    virtual ~DesktopWindow() = default;

    // Shows a frame of premultiplied ARGB32 pixels (an opaque one: the screen has no alpha).
    virtual void present(const std::uint8_t* pixels, int pixelWidth, int pixelHeight, int stride) = 0;
    // Waits up to `seconds` for the first event, then takes every pending one.
    virtual std::vector<HostEvent> poll(double seconds) = 0;
    // Window pixels per screen point.
    virtual double zoom() const = 0;
    // A descriptor that becomes readable when input may have come, for the run loop's wait; -1
    // when the window cannot tell (then input waits for the loop's next turn).
    virtual int eventDescriptor() const { return -1; }
};

// The module's one entry point, looked up by this name.
using OpenDesktopWindow = DesktopWindow* (*)(const std::string& title, Size screenPoints, double screenScale,
                                             std::string* error);
inline constexpr const char* kOpenDesktopWindowSymbol = "hdwOpenDesktopWindow";

}  // namespace platform
