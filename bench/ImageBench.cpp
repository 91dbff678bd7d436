// Picture decode and scale: what the grids and the viewer do with each downloaded wallpaper.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <turbojpeg.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstring>
#include <vector>

#include "bench/BenchPictures.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"
#include "tests/support/HostilePictures.h"

using platform::Image;

namespace {

// A wallpaper-sized JPEG with some detail (smooth gradients plus noise-like bands).
const std::string& wallpaperJpeg()
{
    static const std::string bytes = detailedJpeg(1280, 1136);
    return bytes;
}

// A phone wallpaper (640 x 1136 pixels), as the grid receives it for each cell.
const std::string& phoneWallpaperJpeg()
{
    static const std::string bytes = detailedJpeg(640, 1136);
    return bytes;
}

// A phone-4 grid cell: 106 x 188 points at scale 2.
constexpr platform::Size kCell{106, 188};
constexpr double kScale = 2;
const platform::Size kCellPixels{std::ceil(kCell.width * kScale), std::ceil(kCell.height * kScale)};

// What a thumbnail does with its bytes: decoded at the DCT scale nearest the cell, then resampled
// to the cell.
platform::ImagePtr cellPicture(const std::string& jpeg)
{
    auto picture = Image::decode(jpeg, kScale, kCellPixels, Image::thumbnailPixelLimit());
    if (picture && (picture->pixelWidth() > kCellPixels.width || picture->pixelHeight() > kCellPixels.height))
        picture = picture->scaledTo(kCell);
    return picture;
}

// The anchor: libjpeg-turbo alone at the same DCT scale, with its handle and buffer made once (as
// tjbench measures it).
class PlainDecode {
public:
    explicit PlainDecode(const std::string& jpeg) : jpeg_(jpeg), handle_(tjInitDecompress())
    {
        auto decoded = Image::decode(jpeg, kScale, kCellPixels);
        width_ = decoded->pixelWidth();
        height_ = decoded->pixelHeight();
        buffer_.resize(static_cast<std::size_t>(width_) * height_ * 4);
    }
    ~PlainDecode() { tjDestroy(handle_); }
    void run()
    {
        tjDecompress2(handle_, reinterpret_cast<const unsigned char*>(jpeg_.data()), jpeg_.size(), buffer_.data(),
                      width_, 0, height_, TJPF_BGRA, 0);
        benchmark::DoNotOptimize(buffer_.data());
    }

private:
    const std::string& jpeg_;
    tjhandle handle_;
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> buffer_;
};

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Ours beside the anchor in interleaved pairs, so both see the same machine load; the counters
// give each one's mean, the ratio and our page faults per picture. The pictures made stay alive
// three grid pages long (27 cells), as in the grid, so the heap looks as it does there.
void CellDecodeAndScaleVsPlainDecode(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    PlainDecode anchor(phoneWallpaperJpeg());
    std::vector<platform::ImagePtr> shown(27);
    std::size_t next = 0;
    double oursSeconds = 0, anchorSeconds = 0;
    long faults = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        anchor.run();
        const auto t1 = Clock::now();
        const long before = minorFaults();
        shown[next] = cellPicture(phoneWallpaperJpeg());
        faults += minorFaults() - before;
        const auto t2 = Clock::now();
        next = (next + 1) % shown.size();
        anchorSeconds += std::chrono::duration<double>(t1 - t0).count();
        oursSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1e3 * oursSeconds / n;
    state.counters["anchor_ms"] = 1e3 * anchorSeconds / n;
    state.counters["ratio"] = anchorSeconds > 0 ? oursSeconds / anchorSeconds : 0;
    state.counters["faults_per_picture"] = static_cast<double>(faults) / n;
}
BENCHMARK(CellDecodeAndScaleVsPlainDecode)->Unit(benchmark::kMillisecond);

// The resample alone: the picture decoded at the DCT scale nearest the cell, scaled to the cell.
void ScaleDecodedToCell(benchmark::State& state)
{
    auto decoded = Image::decode(phoneWallpaperJpeg(), kScale, kCellPixels);
    for (auto _ : state)
        benchmark::DoNotOptimize(decoded->scaledTo(kCell));
}
BENCHMARK(ScaleDecodedToCell)->Unit(benchmark::kMillisecond);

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

// Decode and scale as the app runs them: on the decoder's workers, a page of nine at a time,
// results taken on a real main loop, the pictures kept three pages long as the grid keeps them.
// Counters per picture: worker_cpu_ms (the worker thread's CPU time for decode and scale) and
// worker_faults (its minor page faults); page_ms is the wall time for a page of nine. Each job
// gets its own copy of the bytes, made on this thread, as a download's body is.
// Arg: 0 the stand-in's 200 x 355 thumbnail, shown at its own size in a phone-4 cell;
//      1 a 640 x 1136 wallpaper decoded for a viewer page of the same size.
void DecodeOnWorkers(benchmark::State& state)
{
    const bool page = state.range(0) == 1;
    static const std::string thumbnail = detailedJpeg(200, 355);
    const std::string& bytes = page ? phoneWallpaperJpeg() : thumbnail;
    const platform::Size pixels = page ? platform::Size{640, 1136} : kCellPixels;
    const platform::Size points{pixels.width / kScale, pixels.height / kScale};
    const std::int64_t limit = Image::screenPixelLimit();

    auto loop = std::make_shared<platform::RunLoop>();
    platform::RunLoop::installMain(loop);
    std::atomic<long long> cpuNs{0};
    std::atomic<long> faults{0};
    std::vector<platform::ImagePtr> shown(27);
    std::size_t next = 0;
    long pictures = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int arrived = 0;
        std::vector<std::shared_ptr<platform::ImageDecoder::Job>> jobs;
        for (int i = 0; i < 9; ++i)
            jobs.push_back(platform::ImageDecoder::start(
                [bytes = std::string(bytes), pixels, points, limit, &cpuNs, &faults] {
                    timespec t0{}, t1{};
                    rusage r0{}, r1{};
                    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
                    getrusage(RUSAGE_THREAD, &r0);
                    auto picture = Image::decode(bytes, kScale, pixels, limit);
                    if (picture && (picture->pixelWidth() > pixels.width || picture->pixelHeight() > pixels.height))
                        picture = picture->scaledTo(points);
                    getrusage(RUSAGE_THREAD, &r1);
                    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
                    cpuNs += (t1.tv_sec - t0.tv_sec) * 1000000000LL + (t1.tv_nsec - t0.tv_nsec);
                    faults += r1.ru_minflt - r0.ru_minflt;
                    return picture;
                },
                [&](platform::ImagePtr picture) {
                    shown[next] = std::move(picture);
                    next = (next + 1) % shown.size();
                    ++arrived;
                }));
        loop->runUntil([&] { return arrived == 9; }, 30);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        pictures += 9;
    }
    state.counters["worker_cpu_ms"] = cpuNs.load() / 1e6 / static_cast<double>(pictures);
    state.counters["worker_faults"] = static_cast<double>(faults.load()) / static_cast<double>(pictures);
    state.counters["page_ms"] = 1e3 * wallSeconds / static_cast<double>(state.iterations());
    shown.clear();
    platform::RunLoop::installMain(nullptr);
}
BENCHMARK(DecodeOnWorkers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A PNG within every limit whose data inflates far past its rows: 1400 x 1400 RGBA (under the
// thumbnail's 2 megapixels) with 5 MB of data that holds about 5 GB of zeros.
void PngWithDataPastItsRows(benchmark::State& state)
{
    static const std::string bomb = testing_support::pngWithZerosPastRows(1400, 1400, 5ull << 30, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(Image::decode(bomb, 1, std::nullopt, 2'000'000));
    state.counters["data_MB"] = static_cast<double>(bomb.size()) / (1 << 20);
}
BENCHMARK(PngWithDataPastItsRows)->Unit(benchmark::kMillisecond);

void PngEncode(benchmark::State& state)
{
    auto img = Image::decode(wallpaperJpeg(), 2, platform::Size{640, 568});
    for (auto _ : state)
        benchmark::DoNotOptimize(img->pngData());
}
BENCHMARK(PngEncode)->Unit(benchmark::kMillisecond);

}  // namespace
