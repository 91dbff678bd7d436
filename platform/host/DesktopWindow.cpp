#include "platform/host/DesktopWindow.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Beside the program, or above it when run from inside a build folder (tests, benchmarks).
fs::path modulePath()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return DesktopWindow::kModule;
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_regular_file(dir / DesktopWindow::kModule, ec))
            return dir / DesktopWindow::kModule;
        if (dir == dir.root_path())
            break;
    }
    return exe.parent_path() / DesktopWindow::kModule;
}

OpenDesktopWindow loadModule(std::string* error)
{
    static void* module = nullptr;
    static std::string failure;
    if (!module && failure.empty()) {
        const fs::path path = modulePath();
        // Kept for the life of the process: windows and the display's handlers point into it.
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = dlerror();
            failure = "cannot load the window module " + path.string() + (why ? std::string(": ") + why : "");
        }
    }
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
    if (!openWindow)
        return nullptr;
    return std::unique_ptr<DesktopWindow>(openWindow(title, screenPoints, screenScale, error));
}

}  // namespace platform
