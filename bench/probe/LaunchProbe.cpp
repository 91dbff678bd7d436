// Preloaded into the program by the launch benchmark: reports each JPEG decode as
// "<CLOCK_MONOTONIC ns> decode <width> <height>\n", each frame handed to the window as
// "<ns> frame <ns of the showing thread's CPU time>\n", each URL load the program starts as "<ns> start <url>\n" and each one the
// network finishes as "<ns> done <url>\n", on the file descriptor named by HDW_LAUNCH_PROBE_FD.
#include <curl/curl.h>
#include <dlfcn.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void report(const char* what, int width = 0, int height = 0, const char* url = nullptr, long long cpu = -1)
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
                  : width > 0 ? std::snprintf(line, sizeof line, "%lld %s %d %d\n", ns, what, width, height)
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
    report("frame", 0, 0, nullptr, static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
}

}  // namespace

extern "C" int tjDecompress2(tjhandle handle, const unsigned char* jpegBuf, unsigned long jpegSize,
                             unsigned char* dstBuf, int width, int pitch, int height, int pixelFormat, int flags)
{
    using Decode = int (*)(tjhandle, const unsigned char*, unsigned long, unsigned char*, int, int, int, int, int);
    static const auto real = next<Decode>("tjDecompress2");
    const int rc = real(handle, jpegBuf, jpegSize, dstBuf, width, pitch, height, pixelFormat, flags);
    report("decode", width, height);
    return rc;
}

// The window's ways of showing a frame: through a renderer, or its surface.
extern "C" void SDL_RenderPresent(void* renderer)
{
    static const auto real = next<void (*)(void*)>("SDL_RenderPresent");
    real(renderer);
    reportFrame();
}

extern "C" int SDL_UpdateWindowSurface(void* window)
{
    static const auto real = next<int (*)(void*)>("SDL_UpdateWindowSurface");
    const int rc = real(window);
    reportFrame();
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
