#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/graphics/Image.h"

// A wallpaper-like JPEG with the detail of a real photo (gradients, fine texture and sensor-like
// noise): at 640x1136 and quality 90 it takes about 130 KB, as a photo does, and decodes as slowly.
// Smooth pictures compress to a third of that and flatter every decode figure.
inline std::string detailedJpeg(int pixelWidth, int pixelHeight, int quality = 90)
{
    platform::Image img(pixelWidth, pixelHeight, 2);
    std::uint32_t state = 2463534242u;  // xorshift: the same picture every run
    auto noise = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int>(state % 10) - 5;
    };
    auto channel = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x) {
            const double texture = 12 * std::sin(x * 0.31 + 2 * std::sin(y * 0.13)) * std::cos(y * 0.27);
            const double r = (x * 255.0) / img.pixelWidth() + texture + noise();
            const double g = (y * 255.0) / img.pixelHeight() + texture + noise();
            const double b = 128 + 127 * std::sin(x * 0.05) * std::cos(y * 0.07) + texture + noise();
            const std::uint32_t v = 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
            std::memcpy(img.mutableData() + y * img.stride() + x * 4, &v, 4);
        }
    return img.jpegData(quality);
}
