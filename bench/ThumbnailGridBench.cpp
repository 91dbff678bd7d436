// The thumbnail grid's hot paths: turning a downloaded wallpaper into a cell's picture, how much
// memory a long browse keeps, and how long the main thread takes per frame while scrolling.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "bench/BenchSupport.h"
#include "catalogue/RUVuzivezivDB.h"
#include "catalogue/ThumbnailImageDownloader.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UrlConnection.h"
#include "bench/BenchPictures.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "screens/ViewController.h"

using platform::Image;

namespace {

// A phone-size wallpaper (640 x 1136 pixels) with some detail, as the endpoint serves them.
const std::string& phoneWallpaperJpeg()
{
    static const std::string bytes = detailedJpeg(640, 1136);
    return bytes;
}

// A phone-4 cell: 106 x 188 points at scale 2.
constexpr platform::Size kCell{106, 188};
constexpr double kScale = 2;

long currentRssKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Answers every load on a later turn: image lists with `list`, pictures with the wallpaper. With
// `arriving`, each picture comes a few milliseconds after it was asked for (as over loopback), so
// on the real clock thumbnails arrive while the grid scrolls.
class WallpaperLoader : public platform::UrlLoader {
public:
    WallpaperLoader(std::string listReply, bool arriving) : listReply_(std::move(listReply)), arriving_(arriving) {}
    void start(std::shared_ptr<platform::UrlConnection> connection) override
    {
        const bool list = connection->request().method == "POST";
        const double delay = list || !arriving_ ? 0 : 0.004 + 0.001 * static_cast<double>(count_++ % 9);
        const std::string& body = list ? listReply_ : phoneWallpaperJpeg();
        platform::RunLoop::main().after(delay, [connection, &body] {
            connection->deliverResponse(200);
            connection->deliverFinished(body);
        });
    }
    void cancel(platform::UrlConnection&) override {}
    // Loads are not tracked: each one ends by itself.
    std::vector<std::shared_ptr<platform::UrlConnection>> runningConnections() const override { return {}; }

private:
    std::string listReply_;
    bool arriving_;
    unsigned count_ = 0;
};

// A fresh app home with the seed store open, on the phone-4 profile; none when the bundle has no
// seed (the benchmark is skipped).
std::optional<std::filesystem::path> openGridHome(benchmark::State& state)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "hdw-bench-grid-XXXXXX").string();
    const fs::path home = mkdtemp(pattern.data());
    platform::AppHome::setRoot(home.string());
    platform::Device::select("phone-4");
    const auto seed = platform::Bundle::main().pathForResource("RUVuziveziv", "sqlite");
    if (!seed) {
        state.SkipWithError("no seed store in the bundle");
        return std::nullopt;
    }
    fs::copy_file(*seed, home / "store.sqlite");
    RUVuzivezivDB::openDatabaseAtPath((home / "store.sqlite").string());
    return home;
}

void closeGridHome(const std::filesystem::path& home)
{
    platform::UrlLoader::install(nullptr);
    RUVuzivezivDB::resetDatabase();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

// The image-list reply for the home grid: 1,000 wallpapers.
std::string thousandWallpapersReply()
{
    json data = json::array();
    for (int i = 1; i <= 1000; ++i)
        data.push_back({{"id", std::to_string(i)}, {"small_link", "https://img.test/s/" + std::to_string(i) + ".jpg"},
                        {"large_link", "https://img.test/l/" + std::to_string(i) + ".jpg"}, {"category_id", "0"},
                        {"no_of_View", "1"}, {"no_of_download", "1"}});
    return json{{"status", 200}, {"data", data}}.dump();
}

// Opens the phone grid on a list of 1,000 wallpapers and browses 100 pages down, settling on
// each; reports how many thumbnails stay alive and the resident memory.
void BrowseHundredPages(benchmark::State& state)
{
    const auto home = openGridHome(state);
    if (!home)
        return;
    platform::UrlLoader::install(std::make_shared<WallpaperLoader>(thousandWallpapersReply(), false));

    long before = 0, after = 0;
    std::size_t live = 0;
    for (auto _ : state) {
        auto clock = std::make_shared<platform::VirtualClock>();
        platform::RunLoop::installMain(std::make_shared<platform::RunLoop>(clock));
        auto grid = std::make_shared<ViewController>();
        auto navigation = std::make_shared<platform::NavigationController>(grid);
        auto window = std::make_shared<platform::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        platform::RunLoop::main().runUntilIdle();
        before = currentRssKb();

        auto& scroll = *grid->thumbnailScrollView();
        const double H = platform::Screen::bounds().size.height;
        for (int page = 1; page <= 100; ++page) {
            scroll.setContentOffset({0, page * H});
            grid->scrollViewWillBeginDecelerating(scroll);
            grid->scrollViewDidEndDecelerating(scroll);
            platform::RunLoop::main().runUntilIdle();
        }
        after = currentRssKb();
        live = 0;
        for (const auto& v : scroll.subviews()) live += dynamic_cast<ThumbnailImageDownloader*>(v.get()) != nullptr;

        window->setRootViewController(nullptr);
        window.reset();
        navigation.reset();
        grid.reset();
        platform::RunLoop::main().runUntilIdle();
        platform::RunLoop::installMain(nullptr);
    }
    state.counters["live_thumbnails"] = static_cast<double>(live);
    state.counters["rss_growth_MB"] = (after - before) / 1024.0;
    state.counters["peak_rss_MB"] = peakRssKb() / 1024.0;

    closeGridHome(*home);
}
// First, so the peak is the browse's and not a later benchmark's.
BENCHMARK(BrowseHundredPages)->Iterations(1)->Unit(benchmark::kMillisecond);

// The main thread's own CPU time: on a busy machine a frame's wall time also holds the time
// other processes had the core.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

// The phone grid scrolled down 100 pages at 60 frames a second, 8 frames a page, settling on each,
// while its thumbnails arrive and decode. A frame's time is what the main thread spends in it:
// the loop's due work (deliveries, decoded pictures placed), the scroll step and drawing the
// window; the rest of the 16.7 ms is waited out. The anchor is the 16.7 ms frame itself. Wall
// time per frame (p50/p95/max, frames over 33 and 50 ms) and the main thread's CPU time per frame
// (cpu_p95/cpu_max) are both reported: on a loaded machine the first also holds other processes.
void ScrollHundredPagesWhileThumbnailsArrive(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto home = openGridHome(state);
    if (!home)
        return;
    platform::UrlLoader::install(std::make_shared<WallpaperLoader>(thousandWallpapersReply(), true));

    constexpr double kFrame = 1.0 / 60;
    constexpr int kFramesPerPage = 8;
    std::vector<double> frames, cpuFrames;
    for (auto _ : state) {
        auto loop = std::make_shared<platform::RunLoop>();
        platform::RunLoop::installMain(loop);
        auto grid = std::make_shared<ViewController>();
        auto navigation = std::make_shared<platform::NavigationController>(grid);
        auto window = std::make_shared<platform::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        loop->runUntil([] { return finishedThumbnailCount >= 9; }, 10);

        const platform::Size screen = platform::Screen::bounds().size;
        platform::Canvas canvas(screen, platform::Screen::scale(), true);
        auto& scroll = *grid->thumbnailScrollView();
        frames.clear();
        cpuFrames.clear();
        auto next = Clock::now();
        for (int page = 0; page < 100; ++page)
            for (int f = 1; f <= kFramesPerPage; ++f) {
                const auto start = Clock::now();
                const double cpuStart = threadCpuMs();
                loop->runOnce(0);
                scroll.setContentOffset({0, (page + static_cast<double>(f) / kFramesPerPage) * screen.height});
                if (f == kFramesPerPage) {
                    grid->scrollViewWillBeginDecelerating(scroll);
                    grid->scrollViewDidEndDecelerating(scroll);
                }
                canvas.clear(platform::Color::black());
                platform::Renderer::drawTree(*window, canvas);
                frames.push_back(1e3 * std::chrono::duration<double>(Clock::now() - start).count());
                cpuFrames.push_back(threadCpuMs() - cpuStart);
                next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrame));
                std::this_thread::sleep_until(next);
            }

        window->setRootViewController(nullptr);
        window.reset();
        navigation.reset();
        grid.reset();
        loop->runUntil([&] { return !loop->hasIoInFlight(); }, 10);
        loop->runReady();
        platform::RunLoop::installMain(nullptr);
    }
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["p50_ms"] = percentile(frames, 0.50);
    state.counters["p95_ms"] = percentile(frames, 0.95);
    state.counters["max_ms"] = percentile(frames, 1.0);
    state.counters["over_33ms"] = static_cast<double>(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 33; }));
    state.counters["over_50ms"] = static_cast<double>(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 50; }));
    state.counters["cpu_p95_ms"] = percentile(cpuFrames, 0.95);
    state.counters["cpu_max_ms"] = percentile(cpuFrames, 1.0);
    state.counters["anchor_frame_ms"] = 1e3 * kFrame;

    closeGridHome(*home);
}
BENCHMARK(ScrollHundredPagesWhileThumbnailsArrive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The thumbnail's way: DCT-scaled to the nearest size covering the cell, then one small resample.
void ThumbnailDctScaled(benchmark::State& state)
{
    const platform::Size pixels{std::ceil(kCell.width * kScale), std::ceil(kCell.height * kScale)};
    for (auto _ : state) {
        auto picture = Image::decode(phoneWallpaperJpeg(), kScale, pixels);
        benchmark::DoNotOptimize(picture->scaledTo(kCell));
    }
}
BENCHMARK(ThumbnailDctScaled)->Unit(benchmark::kMillisecond);

// The naive way: the whole wallpaper decoded, then scaled to the cell.
void ThumbnailFullDecodeThenScale(benchmark::State& state)
{
    for (auto _ : state) {
        auto picture = Image::decode(phoneWallpaperJpeg(), kScale);
        benchmark::DoNotOptimize(picture->scaledTo(kCell));
    }
}
BENCHMARK(ThumbnailFullDecodeThenScale)->Unit(benchmark::kMillisecond);

}  // namespace
