// Picture decode and scale: what the grids and the viewer do with each downloaded wallpaper.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bench/BenchPictures.h"
#include "platform/graphics/Image.h"

using platform::Image;

namespace {

// A wallpaper-sized JPEG with some detail (smooth gradients plus noise-like bands).
const std::string& wallpaperJpeg()
{
    static const std::string bytes = detailedJpeg(1280, 1136);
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
