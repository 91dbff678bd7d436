// Preloaded into the program by the launch benchmark: reports each JPEG decode as
// "<CLOCK_MONOTONIC ns> decode <width> <height> <hash of the file's last bytes>\n" (the same
// picture decoded twice shows the same hash), each frame handed to the window as
// "<ns> frame <ns of the showing thread's CPU time>\n" (followed by "<ns> black\n" when the middle
// of a window surface's frame, between the bars, is black all over: a viewer page with no picture),
// each URL load the program starts as "<ns> start <url>\n" and each one the
// network finishes as "<ns> done <url>\n", on the file descriptor named by HDW_LAUNCH_PROBE_FD.
#include <curl/curl.h>
#include <dlfcn.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void report(const char* what, int width = 0, int height = 0, const char* url = nullptr, const char* tail = "",
            long long cpu = -1)
{
    static const int fd = [] {
        const char* text = std::getenv("HDW_LAUNCH_PROBE_FD");
        return text ? std::atoi(text) : -1;
    }();
    if (fd < 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[512];
    const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    const int n = url           ? std::snprintf(line, sizeof line, "%lld %s %.400s\n", ns, what, url)
                  : width > 0 ? std::snprintf(line, sizeof line, "%lld %s %d %d %s\n", ns, what, width, height, tail)
                  : cpu >= 0  ? std::snprintf(line, sizeof line, "%lld %s %lld\n", ns, what, cpu)
                              : std::snprintf(line, sizeof line, "%lld %s\n", ns, what);
    if (n > 0)
        (void)!write(fd, line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
}

template <class F>
F next(const char* name)
{
    if (void* f = dlsym(RTLD_NEXT, name))
        return reinterpret_cast<F>(f);
    // The program loads its window library privately, out of RTLD_NEXT's reach.
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    return reinterpret_cast<F>(sdl ? dlsym(sdl, name) : nullptr);
}

// A frame shown, with the CPU time its thread (the main one) has used so far.
void reportFrame()
{
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    report("frame", 0, 0, nullptr, "", static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
}

}  // namespace

extern "C" int tjDecompress2(tjhandle handle, const unsigned char* jpegBuf, unsigned long jpegSize,
                             unsigned char* dstBuf, int width, int pitch, int height, int pixelFormat, int flags)
{
    using Decode = int (*)(tjhandle, const unsigned char*, unsigned long, unsigned char*, int, int, int, int, int);
    static const auto real = next<Decode>("tjDecompress2");
    const int rc = real(handle, jpegBuf, jpegSize, dstBuf, width, pitch, height, pixelFormat, flags);
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned long i = jpegSize > 256 ? jpegSize - 256 : 0; i < jpegSize; ++i)
        hash = (hash ^ jpegBuf[i]) * 1099511628211ull;
    char picture[32];
    std::snprintf(picture, sizeof picture, "%016llx", static_cast<unsigned long long>(hash));
    report("decode", width, height, nullptr, picture);
    return rc;
}

// The window's ways of showing a frame: through a renderer, or its surface.
extern "C" void SDL_RenderPresent(void* renderer)
{
    static const auto real = next<void (*)(void*)>("SDL_RenderPresent");
    real(renderer);
    reportFrame();
}

// The start of SDL 2's surface and pixel format (stable in its ABI); its header would clash with
// the functions this file stands in for.
struct PixelFormat {
    std::uint32_t format;
    void* palette;
    std::uint8_t bitsPerPixel;
    std::uint8_t bytesPerPixel;
};
struct Surface {
    std::uint32_t flags;
    PixelFormat* format;
    int w, h;
    int pitch;
    void* pixels;
};

// Whether the frame about to be shown is black at every sampled point of its middle band (off the
// centre, where a loading page's spinner turns).
bool middleIsBlack(void* window)
{
    static const auto surfaceOf = next<Surface* (*)(void*)>("SDL_GetWindowSurface");
    Surface* surface = surfaceOf ? surfaceOf(window) : nullptr;
    if (!surface || !surface->pixels || !surface->format || surface->format->bytesPerPixel != 4)
        return false;
    for (int row = 1; row <= 5; ++row)
        for (int column = 1; column <= 5; ++column) {
            if (row == 3 && column == 3)
                continue;
            const int x = surface->w * column / 6;
            const int y = surface->h / 5 + surface->h * 3 / 5 * row / 6;
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, static_cast<const char*>(surface->pixels) + y * surface->pitch + x * 4, 4);
            if ((pixel & 0xF0F0F0) != 0)
                return false;
        }
    return true;
}

extern "C" int SDL_UpdateWindowSurface(void* window)
{
    static const auto real = next<int (*)(void*)>("SDL_UpdateWindowSurface");
    const bool black = middleIsBlack(window);
    const int rc = real(window);
    reportFrame();
    if (black)
        report("black");
    return rc;
}

extern "C" int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count)
{
    static const auto real = next<int (*)(void*, const void*, int)>("SDL_UpdateWindowSurfaceRects");
    const int rc = real(window, rects, count);
    reportFrame();
    return rc;
}

// A load starts when the program hands its URL to the network library.
extern "C" CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags)
{
    using Set = CURLUcode (*)(CURLU*, CURLUPart, const char*, unsigned int);
    static const auto real = next<Set>("curl_url_set");
    if (what == CURLUPART_URL && part)
        report("start", 0, 0, part);
    return real(handle, what, part, flags);
}

extern "C" CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    using Read = CURLMsg* (*)(CURLM*, int*);
    static const auto real = next<Read>("curl_multi_info_read");
    CURLMsg* msg = real(multi, left);
    char* url = nullptr;
    if (msg && msg->msg == CURLMSG_DONE && curl_easy_getinfo(msg->easy_handle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        report("done", 0, 0, url);
    return msg;
}
