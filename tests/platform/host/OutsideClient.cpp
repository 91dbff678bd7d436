// Apart from the tests: Xlib's names (Window, Display) would clash with the platform's.
#include "tests/platform/host/OutsideClient.h"

#include <X11/Xlib.h>

namespace testing_support {

int destroyTopLevelWindows(const std::string& display)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return 0;
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned count = 0;
    int destroyed = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) {
                XDestroyWindow(d, children[i]);
                ++destroyed;
            }
        }
        if (children)
            XFree(children);
    }
    XSync(d, False);
    XCloseDisplay(d);
    return destroyed;
}

}  // namespace testing_support
