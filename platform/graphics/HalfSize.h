#pragma once

#include <cstdint>
#include <cstring>

namespace platform {

// Shrinks 32-bit pixels to exactly half their width and height: each channel of a pixel becomes
// the sum of the 2 x 2 it stands for, divided by four and rounded down. That is what a bilinear
// scale by one half computes (it samples each such square at its centre), at a fraction of its
// cost, so a frame shown at half its pixel size looks the same either way. The top byte is kept
// from the same average; a window that ignores it may hold anything there.
inline void halveInto(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* top = src + static_cast<std::ptrdiff_t>(2 * y) * srcStride;
        const std::uint8_t* bottom = top + srcStride;
        std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
        for (int x = 0; x < width; ++x) {
            std::uint32_t a, b, c, d;
            std::memcpy(&a, top + 8 * x, 4);
            std::memcpy(&b, top + 8 * x + 4, 4);
            std::memcpy(&c, bottom + 8 * x, 4);
            std::memcpy(&d, bottom + 8 * x + 4, 4);
            // Two channels at a time, each sum in a 16-bit lane of its own.
            const std::uint32_t even = (a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (c & 0x00FF00FFu) + (d & 0x00FF00FFu);
            const std::uint32_t odd =
                ((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu) + ((c >> 8) & 0x00FF00FFu) + ((d >> 8) & 0x00FF00FFu);
            const std::uint32_t v = ((even >> 2) & 0x00FF00FFu) | (((odd >> 2) & 0x00FF00FFu) << 8);
            std::memcpy(out + 4 * x, &v, 4);
        }
    }
}

}  // namespace platform
