// Apart from the tests: Xlib's names (Window, Display) would clash with the platform's.
#include "tests/platform/host/OutsideClient.h"

#include <X11/Xlib.h>

#include <functional>

namespace testing_support {

namespace {

// Calls `act` on each mapped top-level window of `display` from a connection of its own, then
// waits until the server has done what it asked. Their ids.
std::vector<unsigned long> withMappedTopLevelWindows(const std::string& display,
                                                     const std::function<void(Display*, Window)>& act)
{
    std::vector<unsigned long> windows;
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return windows;
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) {
                act(d, children[i]);
                windows.push_back(children[i]);
            }
        }
        if (children)
            XFree(children);
    }
    XSync(d, False);
    XCloseDisplay(d);
    return windows;
}

}  // namespace

int destroyTopLevelWindows(const std::string& display)
{
    return static_cast<int>(withMappedTopLevelWindows(display, XDestroyWindow).size());
}

std::vector<unsigned long> unmapTopLevelWindows(const std::string& display)
{
    return withMappedTopLevelWindows(display, XUnmapWindow);
}

void destroyWindows(const std::string& display, const std::vector<unsigned long>& windows)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return;
    for (unsigned long w : windows)
        XDestroyWindow(d, w);
    XSync(d, False);
    XCloseDisplay(d);
}

}  // namespace testing_support
