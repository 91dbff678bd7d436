// Picture decode and scale: what the grids and the viewer do with each downloaded wallpaper.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "platform/graphics/Image.h"

using platform::Image;

namespace {

// A wallpaper-sized JPEG with some detail (smooth gradients plus noise-like bands).
const std::string& wallpaperJpeg()
{
    static const std::string bytes = [] {
        Image img(1280, 1136, 2);
        for (int y = 0; y < img.pixelHeight(); ++y)
            for (int x = 0; x < img.pixelWidth(); ++x) {
                std::uint32_t r = (x * 255) / img.pixelWidth(), g = (y * 255) / img.pixelHeight();
                std::uint32_t b = static_cast<std::uint32_t>(128 + 127 * std::sin(x * 0.05) * std::cos(y * 0.07));
                std::uint32_t v = 0xFF000000u | (r << 16) | (g << 8) | b;
                std::memcpy(img.mutableData() + y * img.stride() + x * 4, &v, 4);
            }
        return img.jpegData(85);
    }();
    return bytes;
}

void DecodeFull(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Image::decode(wallpaperJpeg(), 2));
}
BENCHMARK(DecodeFull)->Unit(benchmark::kMillisecond);

// A grid thumbnail: 100 x 100 points at scale 2.
void DecodeForThumbnail(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Image::decode(wallpaperJpeg(), 2, platform::Size{200, 200}));
}
BENCHMARK(DecodeForThumbnail)->Unit(benchmark::kMillisecond);

void ScaleToScreen(benchmark::State& state)
{
    auto img = Image::decode(wallpaperJpeg(), 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(img->scaledTo({320, 284}));
}
BENCHMARK(ScaleToScreen)->Unit(benchmark::kMillisecond);

void PngEncode(benchmark::State& state)
{
    auto img = Image::decode(wallpaperJpeg(), 2, platform::Size{640, 568});
    for (auto _ : state)
        benchmark::DoNotOptimize(img->pngData());
}
BENCHMARK(PngEncode)->Unit(benchmark::kMillisecond);

}  // namespace
