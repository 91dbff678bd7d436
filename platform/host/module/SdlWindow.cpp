#include "platform/host/module/SdlWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <cairo.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/graphics/HalfSize.h"

namespace platform {

namespace {

int gSdlUsers = 0;

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using CairoSurface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using SdlSurface = std::unique_ptr<SDL_Surface, Deleter<SDL_Surface, SDL_FreeSurface>>;

// SDL falls back to a driver that shows nothing when no display can be reached.
bool showsNothing(const char* driver)
{
    return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0 ||
                      SDL_strcasecmp(driver, "evdev") == 0);
}

// Whether SDL_VIDEODRIVER (a comma-separated list) names `driver`.
bool askedFor(const char* driver)
{
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (!wanted || !driver)
        return false;
    const std::string list = wanted;
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (SDL_strcasecmp(list.substr(start, end - start).c_str(), driver) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string noDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string names;
    if (x && *x)
        names = "DISPLAY \"" + std::string(x) + "\"";
    if (wayland && *wayland)
        names += (names.empty() ? "" : " or ") + std::string("WAYLAND_DISPLAY \"") + wayland + "\"";
    return names.empty() ? "no display: DISPLAY is not set" : "no display: cannot connect to " + names;
}

char gLostMessage[256] = "the connection to the display was lost; the app ends\n";
char gDisplayName[128] = "";

using ErrorText = int (*)(Display*, int, char*, int);
ErrorText gErrorText = nullptr;

extern "C" int onDisplayLost(Display*)
{
    // Xlib would exit() once this returns, running static destructors under objects that still
    // use what those tear down: end at once instead.
    const ssize_t written = write(STDERR_FILENO, gLostMessage, std::strlen(gLostMessage));
    (void)written;
    _exit(1);
}

// Ends the process at once with a message naming the display: the window is gone, and nothing of
// the app can be shown any more. Only local calls here: no request goes out.
[[noreturn]] void endForLostWindow(const char* why)
{
    char message[320];
    const int n = std::snprintf(message, sizeof message, "the window failed on the display%s (%s); the app ends\n",
                                gDisplayName, why);
    if (n > 0) {
        const ssize_t written = write(STDERR_FILENO, message, std::min<std::size_t>(std::size_t(n), sizeof message - 1));
        (void)written;
    }
    _exit(1);
}

extern "C" int onProtocolError(Display* display, XErrorEvent* error)
{
    // The window went from under us (closed by another client, say); Xlib's own handler would
    // print and exit() the same way as above.
    char what[96] = "";
    if (gErrorText)
        gErrorText(display, error->error_code, what, sizeof what);
    char why[160];
    std::snprintf(why, sizeof why, "X error %d: %s, request %d", error->error_code, what, error->request_code);
    endForLostWindow(why);
}

void* xlibSymbol(const char* name)
{
    void* symbol = dlsym(RTLD_DEFAULT, name);
    if (!symbol)
        if (void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
            symbol = dlsym(lib, name);
            dlclose(lib);
        }
    return symbol;
}

// Xlib's error hooks, looked up among the libraries loaded (the program links Xlib; SDL may open
// it itself). SDL chains its own error hook to the one set before it starts.
void watchForLostDisplay()
{
    using SetIoHandler = XIOErrorHandler (*)(XIOErrorHandler);
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    void* setIo = xlibSymbol("XSetIOErrorHandler");
    void* set = xlibSymbol("XSetErrorHandler");
    gErrorText = reinterpret_cast<ErrorText>(xlibSymbol("XGetErrorText"));
    if (const char* display = std::getenv("DISPLAY")) {
        std::snprintf(gLostMessage, sizeof gLostMessage,
                      "lost the connection to the display \"%s\"; the app ends\n", display);
        std::snprintf(gDisplayName, sizeof gDisplayName, " \"%s\"", display);
    }
    if (setIo)
        reinterpret_cast<SetIoHandler>(setIo)(onDisplayLost);
    if (set)
        reinterpret_cast<SetHandler>(set)(onProtocolError);
}

bool startVideo(std::string* error)
{
    if (gSdlUsers++ > 0)
        return true;
    // Signals are ours: SIGINT/SIGTERM go through the app's termination path, window or not.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's own pixels, not a texture on a GPU renderer that SDL would start for them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Before the video starts: a display lost, or an error on the window, while it starts (on
    // its own thread, beside the launch) ends the process the same way.
    watchForLostDisplay();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = SDL_GetError();
        --gSdlUsers;
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (showsNothing(driver) && !askedFor(driver)) {
        if (error)
            *error = noDisplay();
        SDL_Quit();
        --gSdlUsers;
        return false;
    }
    return true;
}

void stopVideo()
{
    if (--gSdlUsers == 0)
        SDL_Quit();
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const std::string& title, Size screenPoints, double screenScale,
                                           std::string* error)
{
    if (!startVideo(error))
        return nullptr;
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->points_ = screenPoints;

    // One window pixel per point, shrunk to fit the desktop's usable area when the device is taller.
    double zoom = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        zoom = std::min({1.0, 0.95 * usable.w / screenPoints.width, 0.92 * usable.h / screenPoints.height});
    w->zoom_ = zoom;
    const int ww = std::max(1, static_cast<int>(std::lround(screenPoints.width * zoom)));
    const int wh = std::max(1, static_cast<int>(std::lround(screenPoints.height * zoom)));
    (void)screenScale;

    w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, SDL_WINDOW_SHOWN);
    // Frames are drawn whole by Cairo, so they go straight to the window's own pixels: no GPU
    // renderer to start (under a software GL that alone took a second and 70 MB).
    if (!w->window_ || !SDL_GetWindowSurface(w->window_)) {
        if (error)
            *error = SDL_GetError();
        if (w->window_)
            SDL_DestroyWindow(w->window_);
        w->window_ = nullptr;
        stopVideo();
        return nullptr;
    }
    // Input comes over the display connection: the run loop's wait watches it.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(w->window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        w->eventDescriptor_ = ConnectionNumber(info.info.x11.display);
        w->xWindow_ = info.info.x11.window;
        // SDL passes over a DestroyNotify: its X events come through as they are, to see that one.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    return w;
}

SdlWindow::~SdlWindow()
{
    if (window_) {
        SDL_DestroyWindow(window_);
        stopVideo();
    }
}

void SdlWindow::present(const std::uint8_t* pixels, int pixelWidth, int pixelHeight, int stride)
{
    // The surface is made again after the window's size changed.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w <= 0 || surface->h <= 0)
        return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    const Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        // Cairo's RGB24 and ARGB32 are SDL's (X)RGB8888 words: scale straight into the window,
        // bilinear, as a GPU would. A window of half the frame's pixels (scale 2) is the common
        // case, and averaging each square of four gives the same pixels for a fraction of the work.
        if (surface->w * 2 == pixelWidth && surface->h * 2 == pixelHeight) {
            halveInto(pixels, stride, static_cast<std::uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h);
        } else {
            CairoSurface src(cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(pixels), CAIRO_FORMAT_ARGB32,
                                                                 pixelWidth, pixelHeight, stride));
            CairoSurface dst(cairo_image_surface_create_for_data(static_cast<unsigned char*>(surface->pixels),
                                                                 CAIRO_FORMAT_RGB24, surface->w, surface->h,
                                                                 surface->pitch));
            Cairo cr(cairo_create(dst.get()));
            cairo_scale(cr.get(), static_cast<double>(surface->w) / pixelWidth,
                        static_cast<double>(surface->h) / pixelHeight);
            cairo_set_source_surface(cr.get(), src.get(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BILINEAR);
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr.get());
        }
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
    } else {
        // Any other desktop format: SDL converts (and scales, nearest).
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
        SdlSurface frame(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels), pixelWidth,
                                                            pixelHeight, 32, stride, SDL_PIXELFORMAT_ARGB8888));
        if (!frame)
            return;
        SDL_BlitScaled(frame.get(), nullptr, surface, nullptr);
    }
    SDL_UpdateWindowSurface(window_);
}

Point SdlWindow::toPoints(int x, int y) const
{
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    return {x * points_.width / std::max(ww, 1), y * points_.height / std::max(wh, 1)};
}

std::vector<HostEvent> SdlWindow::poll(double seconds)
{
    std::vector<HostEvent> out;
    SDL_Event e;
    bool have = SDL_WaitEventTimeout(&e, std::max(0, static_cast<int>(std::lround(seconds * 1000)))) == 1;
    while (have) {
        switch (e.type) {
        case SDL_QUIT:
            out.push_back({HostEvent::Kind::Close, {}, {}});
            break;
        case SDL_SYSWMEVENT: {
            // Destroyed by another client. A mapped window's end also shows as an error on the
            // next request that names it; an unmapped one is sent none (nothing draws into it),
            // so this is the only sign.
            const SDL_SysWMmsg* m = e.syswm.msg;
            if (m && m->subsystem == SDL_SYSWM_X11 && m->msg.x11.event.type == DestroyNotify &&
                m->msg.x11.event.xdestroywindow.window == xWindow_)
                endForLostWindow("destroyed by another client");
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                out.push_back({HostEvent::Kind::Close, {}, {}});
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                if (!minimized_) {
                    minimized_ = true;
                    out.push_back({HostEvent::Kind::Minimized, {}, {}});
                }
                break;
            case SDL_WINDOWEVENT_RESTORED:
                if (minimized_) {
                    minimized_ = false;
                    out.push_back({HostEvent::Kind::Restored, {}, {}});
                }
                out.push_back({HostEvent::Kind::Exposed, {}, {}});
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                out.push_back({HostEvent::Kind::Exposed, {}, {}});
                break;
            default:
                break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !buttonDown_) {
                buttonDown_ = true;
                out.push_back({HostEvent::Kind::PointerDown, toPoints(e.button.x, e.button.y), {}});
            }
            break;
        case SDL_MOUSEMOTION:
            if (buttonDown_)
                out.push_back({HostEvent::Kind::PointerMove, toPoints(e.motion.x, e.motion.y), {}});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && buttonDown_) {
                buttonDown_ = false;
                out.push_back({HostEvent::Kind::PointerUp, toPoints(e.button.x, e.button.y), {}});
            }
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            // One notch scrolls three lines of about 13 points, as desktop lists do.
            const double step = 40;
            double dx = e.wheel.x * step, dy = -e.wheel.y * step;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dx = -dx;
                dy = -dy;
            }
            out.push_back({HostEvent::Kind::Wheel, toPoints(mx, my), {dx, dy}});
            break;
        }
        case SDL_KEYDOWN: {
            HostEvent k{HostEvent::Kind::Key, {}, {}};
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            k.point = toPoints(mx, my);
            bool known = true;
            switch (e.key.keysym.sym) {
            case SDLK_UP: k.key = HostEvent::ScrollKey::Up; break;
            case SDLK_DOWN: k.key = HostEvent::ScrollKey::Down; break;
            case SDLK_LEFT: k.key = HostEvent::ScrollKey::Left; break;
            case SDLK_RIGHT: k.key = HostEvent::ScrollKey::Right; break;
            case SDLK_PAGEUP: k.key = HostEvent::ScrollKey::PageUp; break;
            case SDLK_PAGEDOWN: k.key = HostEvent::ScrollKey::PageDown; break;
            case SDLK_HOME: k.key = HostEvent::ScrollKey::Home; break;
            case SDLK_END: k.key = HostEvent::ScrollKey::End; break;
            default: known = false; break;
            }
            if (known)
                out.push_back(k);
            break;
        }
        default:
            break;
        }
        have = SDL_PollEvent(&e) == 1;
    }
    return out;
}

}  // namespace platform

// The module's entry point (see DesktopWindow::open).
extern "C" __attribute__((visibility("default"))) platform::DesktopWindow* hdwOpenDesktopWindow(
    const std::string& title, platform::Size screenPoints, double screenScale, std::string* error)
{
    platform::DesktopWindow* window = platform::SdlWindow::open(title, screenPoints, screenScale, error).release();
    // It may run on a thread of its own that ends here: SDL frees what it keeps per thread only for
    // threads it made.
    SDL_TLSCleanup();
    return window;
}
