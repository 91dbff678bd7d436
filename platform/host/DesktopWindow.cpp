/*
 * Loads the window module with dlopen when a window is first opened and looks up its one entry
 * point; reachDisplay separately tests whether an X display answers. loadModule keeps the handle,
 * or the first failure message, in statics, so later calls neither reload the module nor retry a
 * load that failed. reachDisplay returns the connection as a shared_ptr whose deleter closes it.
 */
#include "platform/host/DesktopWindow.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/foundation/Paths.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// Beside the program, or above it when run from inside a build folder (tests, benchmarks).
fs::path modulePath()
{
    std::error_code ec;
    // Filesystem errors go to ec and count as "not there"; with no folder found, the bare name
    // leaves the search to dlopen.
    if (auto dir = files::programFolderWhere(
            [&](const std::string& d) { return fs::is_regular_file(fs::path(d) / DesktopWindow::kModule, ec); }))
        return fs::path(*dir) / DesktopWindow::kModule;
    return DesktopWindow::kModule;
}

OpenDesktopWindow loadModule(std::string* error)
{
    static void* module = nullptr;
    static std::string failure;
    // A failed load leaves `failure` non-empty, so later calls repeat the same message without
    // calling dlopen again.
    if (!module && failure.empty()) {
        const fs::path path = modulePath();
        // Kept for the life of the process: windows and the display's handlers point into it.
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = dlerror();
            failure = "cannot load the window module " + path.string() + (why ? std::string(": ") + why : "");
        }
    }
    // Only the load is cached: the symbol is looked up on every call, and a missing one replaces
    // the failure message.
    void* entry = module ? dlsym(module, kOpenDesktopWindowSymbol) : nullptr;
    if (module && !entry)
        failure = std::string("the window module has no ") + kOpenDesktopWindowSymbol;
    if (!entry && error)
        *error = failure;
    return reinterpret_cast<OpenDesktopWindow>(entry);
}

}  // namespace

std::shared_ptr<void> DesktopWindow::reachDisplay()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // An unset or empty SDL_VIDEODRIVER counts as x11; any other driver gives null here.
    if (driver && *driver && strcasecmp(driver, "x11") != 0)
        return nullptr;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return nullptr;
    Display* connection = XOpenDisplay(display);
    if (!connection)
        return nullptr;
    return std::shared_ptr<void>(connection, [](void* c) { XCloseDisplay(static_cast<Display*>(c)); });
}

std::unique_ptr<DesktopWindow> DesktopWindow::open(const std::string& title, Size screenPoints, double screenScale,
                                                   std::string* error)
{
    const OpenDesktopWindow openWindow = loadModule(error);
    // loadModule has already filled `error`.
    if (!openWindow)
        return nullptr;
    return std::unique_ptr<DesktopWindow>(openWindow(title, screenPoints, screenScale, error));
}

}  // namespace platform
