// The thumbnail grid's hot paths: turning a downloaded wallpaper into a cell's picture, and how
// much memory a long browse keeps.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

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
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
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

// Answers every load on the next turn: image lists with `list`, pictures with the wallpaper.
class InstantLoader : public platform::UrlLoader {
public:
    explicit InstantLoader(std::string listReply) : listReply_(std::move(listReply)) {}
    void start(std::shared_ptr<platform::UrlConnection> connection) override
    {
        const std::string body = connection->request().method == "POST" ? listReply_ : phoneWallpaperJpeg();
        platform::RunLoop::main().post([connection, body] {
            connection->deliverResponse(200);
            connection->deliverData(body);
            connection->deliverFinished();
        });
    }
    void cancel(platform::UrlConnection&) override {}
    // Every load ends on the next turn.
    std::vector<std::shared_ptr<platform::UrlConnection>> runningConnections() const override { return {}; }

private:
    std::string listReply_;
};

// Opens the phone grid on a list of 1,000 wallpapers and browses 100 pages down, settling on
// each; reports how many thumbnails stay alive and the resident memory.
void BrowseHundredPages(benchmark::State& state)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "hdw-bench-grid-XXXXXX").string();
    const fs::path home = mkdtemp(pattern.data());
    platform::AppHome::setRoot(home.string());
    platform::Device::select("phone-4");
    const auto seed = platform::Bundle::main().pathForResource("RUVuziveziv", "sqlite");
    if (!seed) {
        state.SkipWithError("no seed store in the bundle");
        return;
    }
    fs::copy_file(*seed, home / "store.sqlite");
    RUVuzivezivDB::openDatabaseAtPath((home / "store.sqlite").string());

    json data = json::array();
    for (int i = 1; i <= 1000; ++i)
        data.push_back({{"id", std::to_string(i)}, {"small_link", "https://img.test/s/" + std::to_string(i) + ".jpg"},
                        {"large_link", "https://img.test/l/" + std::to_string(i) + ".jpg"}, {"category_id", "0"},
                        {"no_of_View", "1"}, {"no_of_download", "1"}});
    platform::UrlLoader::install(std::make_shared<InstantLoader>(json{{"status", 200}, {"data", data}}.dump()));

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

    platform::UrlLoader::install(nullptr);
    RUVuzivezivDB::resetDatabase();
    std::error_code ec;
    fs::remove_all(home, ec);
}
// First, so the peak is the browse's and not a later benchmark's.
BENCHMARK(BrowseHundredPages)->Iterations(1)->Unit(benchmark::kMillisecond);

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
