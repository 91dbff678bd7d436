// Launch to first page against the endpoint stand-in on loopback, beside its anchor: the `curl`
// program fetching the same list and nine thumbnails over one connection. Each repetition is a
// pair, the program's launch and a curl run, in turns, so both see the same machine load.
//   headless: from the spawn of the program (phone-4 profile) to its ninth thumbnail decoded, on a
//             fresh home and on a home an earlier launch left behind;
//   window:   from the spawn to the first frame shown after the ninth thumbnail (needs a display:
//             run the program under xvfb-run -a -s "-screen 0 1280x1024x24").
// Read the medians: app_ms, curl_ms, ratio (app / curl within each pair), rss_MB, the program's
// peak resident set at the end of its run, and reply_to_thumbs_ms, from the last endpoint reply
// the network finished before the first thumbnail request to that request (what stands between
// the list and its pictures: in a window, nothing should, not even the first frame).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "services/ZovuruAsyncData.h"
#include "services/util/HashSHA256.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/StandInProcess.h"

namespace fs = std::filesystem;
using testing_support::ChildProcess;

namespace {

constexpr const char* kKey = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
// The stand-in's thumbnails, decoded at their own size in the phone-4 grid.
constexpr int kThumbWidth = 200, kThumbHeight = 355;
constexpr int kFirstPage = 9;
constexpr int kProbeFd = 77;
constexpr int kLaunchLimitMs = 60000;

// The stand-in and a scratch folder for the whole program.
struct Setting {
    Setting()
    {
        standIn = std::make_unique<testing_support::StandInProcess>(dir / "stand-in", kKey);
        if (!standIn->running())
            throw std::runtime_error("the stand-in did not start");
        caFile = platform::PropertyList::readDictionary(standIn->settingsFile().string()).value("TrustedCAFile", "");
    }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(standIn->port()); }

    ScratchFolder scratch{"hdw-launch-bench"};
    const fs::path dir = scratch.path();
    std::unique_ptr<testing_support::StandInProcess> standIn;  // stops before the folder goes
    std::string caFile;
};

Setting& setting()
{
    static Setting s;
    return s;
}

enum class Mode { Headless, Window };

struct Launch {
    double seconds = -1;  // negative: the first page did not arrive within the limit
    double peakRssMb = 0;
    double replyToThumbs = -1;
};

// One launch of the program on `home`, ended with SIGTERM once it has shown its first page.
Launch launch(const fs::path& home, Mode mode)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    std::vector<std::string> args = {HDW_APP, "--home", home.string(), "--settings",
                                     setting().standIn->settingsFile().string()};
    if (mode == Mode::Headless)
        args.push_back("--headless");
    const long long start = monotonicNs();
    ChildProcess app(args, {.env = {"LD_PRELOAD=" HDW_LAUNCH_PROBE, "HDW_LAUNCH_PROBE_FD=" + std::to_string(kProbeFd)},
                            .stdoutPath = "/dev/null",
                            .stderrPath = "/dev/null",
                            .fds = {{fds[1], kProbeFd}}});
    ::close(fds[1]);
    long long done = -1, lastReply = -1, firstThumbRequest = -1;
    int thumbs = 0;
    std::string pending;
    pollfd p{fds[0], POLLIN, 0};
    while (app.started() && done < 0 && ::poll(&p, 1, kLaunchLimitMs) > 0) {
        char buf[512];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t eol; done < 0 && (eol = pending.find('\n')) != std::string::npos;) {
            std::istringstream line(pending.substr(0, eol));
            pending.erase(0, eol + 1);
            long long at = 0;
            std::string what;
            int w = 0, h = 0;
            line >> at >> what;
            std::string url;
            if ((what == "start" || what == "done") && line >> url && firstThumbRequest < 0) {
                if (what == "done" && url.find("/UserSDK") != std::string::npos)
                    lastReply = at;
                else if (what == "start" && url.find("/images/thumbs/") != std::string::npos)
                    firstThumbRequest = at;
                continue;
            }
            if (what == "decode" && line >> w >> h && w == kThumbWidth && h == kThumbHeight && ++thumbs == kFirstPage &&
                mode == Mode::Headless)
                done = at;
            else if (what == "frame" && thumbs >= kFirstPage)
                done = at;
        }
    }
    ::close(fds[0]);
    app.stop();
    Launch result;
    result.peakRssMb = app.peakRssKb() / 1024.0;
    if (done >= 0)
        result.seconds = (done - start) / 1e9;
    if (lastReply >= 0 && firstThumbRequest >= 0)
        result.replyToThumbs = (firstThumbRequest - lastReply) / 1e6;
    return result;
}

// A home one launch has filled; that launch also has the stand-in draw its pictures, which it
// keeps for the timed launches.
const fs::path& keptHome()
{
    static const fs::path home = [] {
        fs::path h = setting().dir / "kept-home";
        launch(h, Mode::Headless);
        return h;
    }();
    return home;
}

// The home category's first list request, as the program sends it, and its reply's first nine
// thumbnails, over one connection: seconds, negative when curl failed.
double curlRun()
{
    static const std::vector<std::string> list = [] {
        const json user = {{"device_name", "iPhone"}, {"devicemodel", "iPhone"}, {"device_resolution", "640x1136"},
                           {"platform", "%[ios]%"}, {"app_name", "HDWallpapers"}, {"app_version", "1.0"},
                           {"user_id", "bench-0123456789"}, {"app_id", "1000000001"}, {"company_id", "7"}};
        const std::string text = ZovuruAsyncData::jsonText(
            user, {{"group_id", "19"}, {"id", "0"}, {"resolution", "640x1136"}});
        const std::string body = ZovuruAsyncData::multipartBody(text, "getSingleCategoryImages",
                                                                HashSHA256::hashWithData_withKey(text, kKey));
        const fs::path bodyFile = setting().dir / "list-request";
        std::ofstream(bodyFile, std::ios::binary) << body;
        return std::vector<std::string>{
            "/usr/bin/curl", "--cacert", setting().caFile, "-s", "-S", "-H",
            std::string("Content-Type: multipart/form-data; boundary=") + ZovuruAsyncData::kBoundary, "-A",
            "ZovuruApplication", "--data-binary", "@" + bodyFile.string(), "-o", (setting().dir / "list-reply").string(),
            setting().base() + "/PHP/SDK/V4/UserSDK/?"};
    }();
    // The thumbnails the reply names, read once, so the timed runs fetch the same ones.
    static const std::vector<std::string> full = [] {
        std::vector<std::string> a = list;
        ChildProcess(list).wait();
        std::ifstream in(setting().dir / "list-reply");
        std::stringstream text;
        text << in.rdbuf();
        const json reply = json::parse(text.str(), nullptr, false);
        a.insert(a.end(), {"--next", "--cacert", setting().caFile, "-s", "-S"});
        int n = 0;
        for (const auto& record : reply.value("data", json::array()))
            if (record.is_object() && record.contains("small_link") && n++ < kFirstPage)
                a.insert(a.end(), {"-o", "/dev/null", record["small_link"].get<std::string>()});
        return a;
    }();
    const auto start = std::chrono::steady_clock::now();
    if (ChildProcess(full).wait() != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void LaunchAndCurl(benchmark::State& state, Mode mode, bool freshHome)
{
    if (mode == Mode::Window && !std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    keptHome();
    curlRun();
    int run = 0;
    for (auto _ : state) {
        const fs::path home = freshHome ? setting().dir / ("fresh-" + std::to_string(monotonicNs())) : keptHome();
        // In turns which goes first, so neither always finds the caches the other warmed.
        const bool curlFirst = ++run % 2 == 1;
        double curl = curlFirst ? curlRun() : 0;
        const Launch app = launch(home, mode);
        if (!curlFirst)
            curl = curlRun();
        if (freshHome) {
            std::error_code ignored;
            fs::remove_all(home, ignored);
        }
        if (app.seconds < 0 || curl < 0) {
            state.SkipWithError(app.seconds < 0 ? "the first page did not arrive" : "curl failed");
            break;
        }
        state.SetIterationTime(app.seconds);
        state.counters["app_ms"] = app.seconds * 1e3;
        state.counters["curl_ms"] = curl * 1e3;
        state.counters["ratio"] = app.seconds / curl;
        state.counters["rss_MB"] = app.peakRssMb;
        state.counters["reply_to_thumbs_ms"] = app.replyToThumbs;
    }
}

}  // namespace

#define LAUNCH_PAIR(name, mode, fresh)                                                                    \
    BENCHMARK_CAPTURE(LaunchAndCurl, name, mode, fresh)                                                   \
        ->UseManualTime()                                                                                 \
        ->Iterations(1)                                                                                   \
        ->Repetitions(11)                                                                                 \
        ->ReportAggregatesOnly(true)                                                                      \
        ->Unit(benchmark::kMillisecond)

LAUNCH_PAIR(headless_fresh_home, Mode::Headless, true);
LAUNCH_PAIR(headless_second_launch, Mode::Headless, false);
LAUNCH_PAIR(window_fresh_home, Mode::Window, true);
