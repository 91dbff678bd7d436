// Preloaded into the program by the launch benchmark: reports each JPEG decode as
// "<CLOCK_MONOTONIC ns> <width> <height>\n" on the file descriptor named by HDW_DECODE_PROBE_FD.
#include <dlfcn.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

// Stands in for turbojpeg's decode and hands each call on to the next definition in load order,
// found once with dlsym and kept in a function static, along with the descriptor number, which is
// read once. The timestamp is taken after the real decode returns, and the line holds the width
// and height the caller passed. The real return code is passed back unchanged. A failed write is
// ignored, and with the variable unset nothing is written.
extern "C" int tjDecompress2(tjhandle handle, const unsigned char* jpegBuf, unsigned long jpegSize,
                             unsigned char* dstBuf, int width, int pitch, int height, int pixelFormat, int flags)
{
    using Decode = int (*)(tjhandle, const unsigned char*, unsigned long, unsigned char*, int, int, int, int, int);
    static const auto real = reinterpret_cast<Decode>(dlsym(RTLD_NEXT, "tjDecompress2"));
    static const int fd = [] {
        const char* text = std::getenv("HDW_DECODE_PROBE_FD");
        return text ? std::atoi(text) : -1;
    }();
    const int rc = real(handle, jpegBuf, jpegSize, dstBuf, width, pitch, height, pixelFormat, flags);
    if (fd >= 0) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%lld %d %d\n",
                                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, width, height);
        if (n > 0)
            (void)!write(fd, line, static_cast<size_t>(n));
    }
    return rc;
}
