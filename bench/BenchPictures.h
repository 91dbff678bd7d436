#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/graphics/Image.h"

// A wallpaper-like JPEG with some detail (smooth gradients plus noise-like bands), so decoding
// costs what a real one does.
inline std::string detailedJpeg(int pixelWidth, int pixelHeight)
{
    platform::Image img(pixelWidth, pixelHeight, 2);
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x) {
            std::uint32_t r = (x * 255) / img.pixelWidth(), g = (y * 255) / img.pixelHeight();
            std::uint32_t b = static_cast<std::uint32_t>(128 + 127 * std::sin(x * 0.05) * std::cos(y * 0.07));
            std::uint32_t v = 0xFF000000u | (r << 16) | (g << 8) | b;
            std::memcpy(img.mutableData() + y * img.stride() + x * 4, &v, 4);
        }
    return img.jpegData(85);
}
