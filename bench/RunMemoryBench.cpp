// Peak memory of a scripted run in a real window against the endpoint stand-in: the home grid
// dragged up 20 pages, the viewer opened on the middle cell, 10 swipes to later wallpapers, then
// SIGTERM. Page-browse ads are off (the stand-in's settings reply sets a limit no run reaches).
// idle: nothing else of ours runs; busy: one spinning process per core beside the program, so
// its threads wait for a core as on a loaded machine.
// The *_caps cases serve every thumbnail and wallpaper padded to just under its body cap (JPEG
// comment segments after the start marker): 7.3 MB thumbnails, 15.8 MB wallpapers.
// Read peak_rss_MB (the program's peak resident set over the whole run) per device and load;
// grid_peak_MB and grid_rss_MB are the peak and the resident set when the grid's drags end,
// viewer_open_peak_MB the peak two seconds after the tap that opens the viewer.
// Needs a display with xdotool: xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_RunMemoryBench
// HDW_RUN_BENCH_APP=PATH runs another build of the program (to compare); HDW_RUN_BENCH_SHOTS=DIR
// keeps each run's last frame there, to see that the script reached the viewer.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchPictures.h"
#include "bench/BenchSupport.h"
#include "platform/foundation/Json.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PaddedPictures.h"
#include "tests/support/StandInProcess.h"

namespace fs = std::filesystem;
using testing_support::ChildProcess;

namespace {

// Every wallpaper of the stand-in's catalogue, at every size, as one padded file linked under
// each name: the stand-in serves a picture it finds in its folder as it is.
void padEveryPicture(const fs::path& work)
{
    json catalogue;
    std::ifstream(work / "catalogue.json") >> catalogue;
    struct Kind {
        const char* folder;
        int width, height;
        std::size_t size;
    };
    const Kind kinds[] = {{"thumbs", 200, 355, std::size_t(7.3 * (1 << 20))},
                          {"phone", 640, 1136, std::size_t(15.8 * (1 << 20))},
                          {"tablet", 1536, 2048, std::size_t(15.8 * (1 << 20))}};
    for (const Kind& kind : kinds) {
        const fs::path folder = work / "images" / kind.folder;
        fs::create_directories(folder);
        const fs::path original = folder / "padded.jpg";
        std::ofstream(original, std::ios::binary) << testing_support::paddedJpeg(detailedJpeg(kind.width, kind.height, 88), kind.size);
        for (const json& w : catalogue.value("wallpapers", json::array()))
            fs::create_hard_link(original, folder / (w.value("id", "") + ".jpg"));
    }
}

struct Setting {
    explicit Setting(bool atCaps)
    {
        // No page-browse ad within the run.
        const json config = {
            {"settings", {{"homeNLockScreen", json::array({{{"is_active", "1"}, {"pageBrowseLimit", "1000"}}})}}}};
        std::ofstream(dir / "config.json") << config.dump();
        standIn = std::make_unique<testing_support::StandInProcess>(
            dir / "stand-in", "", std::vector<std::string>{"--config", (dir / "config.json").string()});
        if (!standIn->running())
            throw std::runtime_error("the stand-in did not start");
        if (atCaps)
            padEveryPicture(dir / "stand-in" / "work");
    }
    ScratchFolder scratch{"hdw-run-memory-bench"};
    const fs::path dir = scratch.path();
    std::unique_ptr<testing_support::StandInProcess> standIn;  // stops before the folder goes
};

Setting& setting(bool atCaps)
{
    if (atCaps) {
        static Setting padded(true);
        return padded;
    }
    static Setting own(false);
    return own;
}

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// xdotool, its output or "" when it failed.
std::string xdotool(const std::vector<std::string>& args)
{
    std::string command = "xdotool";
    for (const auto& a : args)
        command += " '" + a + "'";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        if (::pclose(p) != 0)
            out.clear();
    }
    return out;
}

// A press at `from`, moves every 16 ms in `steps` steps to `to`, a release: a drag in window points.
void drag(const std::string& window, double fx, double fy, double tx, double ty, int steps = 12)
{
    std::vector<std::string> a = {"mousemove", "--window", window, std::to_string(int(fx)), std::to_string(int(fy)),
                                  "mousedown", "1"};
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        a.insert(a.end(), {"sleep", "0.016", "mousemove", "--window", window, std::to_string(int(fx + (tx - fx) * t)),
                           std::to_string(int(fy + (ty - fy) * t))});
    }
    a.insert(a.end(), {"mouseup", "1"});
    xdotool(a);
}

void tap(const std::string& window, double x, double y)
{
    xdotool({"mousemove", "--window", window, std::to_string(int(x)), std::to_string(int(y)), "click", "1"});
}

// Processes that spin on every core until the object goes.
class BusyCores {
public:
    explicit BusyCores(bool on)
    {
        for (unsigned i = 0; on && i < std::thread::hardware_concurrency(); ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (unsigned long n = 0;; ++n)
                    benchmark::DoNotOptimize(n);
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~BusyCores()
    {
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> pids_;
};

struct Device {
    const char* name;
    double width, height;  // points: the window has one pixel per point
};

// A line of /proc/PID/status ("VmHWM", "VmRSS") in MB.
double statusMb(pid_t pid, const std::string& key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::atof(line.c_str() + key.size() + 1) / 1024;
    return 0;
}

struct RunFigures {
    double peak = -1;          // negative when the run failed
    double peakAfterGrid = 0;  // the peak so far when the grid's drags end
    double rssAfterGrid = 0;   // what is resident then
    double peakAfterViewer = 0;
};

// The scripted run on a fresh home.
RunFigures scriptedRun(const Device& device, bool busy, bool atCaps)
{
    const Setting& setting = ::setting(atCaps);
    const fs::path home = setting.dir / ("home-" + std::to_string(::getpid()) + "-" + device.name +
                                           (busy ? "-busy" : "-idle") + "-" +
                                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    BusyCores load(busy);
    const char* other = std::getenv("HDW_RUN_BENCH_APP");
    std::vector<std::string> args = {other ? other : HDW_APP, "--device", device.name, "--home", home.string(),
                                     "--settings", setting.standIn->settingsFile().string()};
    if (const char* shots = std::getenv("HDW_RUN_BENCH_SHOTS"))
        args.insert(args.end(), {"--screenshot", (fs::path(shots) / home.filename()).string() + ".png"});
    ChildProcess app(args,
                     {.stdoutPath = "/dev/null", .stderrPath = (setting.dir / "app.log").string()});
    std::string window;
    for (int i = 0; i < 200 && window.empty() && !app.ended(); ++i) {
        window = xdotool({"search", "--onlyvisible", "--pid", std::to_string(app.pid())});
        if (window.empty())
            pause(0.1);
    }
    if (auto eol = window.find('\n'); eol != std::string::npos)
        window.resize(eol);
    if (window.empty())
        return {};
    pause(3);  // the launch and the first page
    const double W = device.width, H = device.height;
    for (int page = 0; page < 20; ++page) {
        drag(window, W / 2, H * 0.8, W / 2, H * 0.1);
        pause(0.6);
    }
    RunFigures figures;
    figures.peakAfterGrid = statusMb(app.pid(), "VmHWM");
    figures.rssAfterGrid = statusMb(app.pid(), "VmRSS");
    tap(window, W / 2, H / 2);
    pause(2);
    figures.peakAfterViewer = statusMb(app.pid(), "VmHWM");
    for (int swipe = 0; swipe < 10; ++swipe) {
        drag(window, W * 0.8, H / 2, W * 0.1, H / 2);
        pause(0.8);
    }
    pause(2);
    app.stop();
    std::error_code ignored;
    fs::remove_all(home, ignored);
    figures.peak = app.peakRssKb() / 1024.0;
    return figures;
}

void ScriptedRun(benchmark::State& state, Device device, bool busy, bool atCaps)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    setting(atCaps);
    for (auto _ : state) {
        const RunFigures run = scriptedRun(device, busy, atCaps);
        if (run.peak < 0) {
            state.SkipWithError("no window appeared");
            break;
        }
        state.counters["peak_rss_MB"] = run.peak;
        state.counters["grid_peak_MB"] = run.peakAfterGrid;
        state.counters["grid_rss_MB"] = run.rssAfterGrid;
        state.counters["viewer_open_peak_MB"] = run.peakAfterViewer;
    }
}

}  // namespace

#define RUN(name, device, busy, atCaps) \
    BENCHMARK_CAPTURE(ScriptedRun, name, device, busy, atCaps)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond)

RUN(phone4_idle, (Device{"phone-4", 320, 568}), false, false);
RUN(phone4_busy, (Device{"phone-4", 320, 568}), true, false);
RUN(tablet_idle, (Device{"tablet", 768, 1024}), false, false);
RUN(tablet_busy, (Device{"tablet", 768, 1024}), true, false);
RUN(phone4_caps_idle, (Device{"phone-4", 320, 568}), false, true);
RUN(phone4_caps_busy, (Device{"phone-4", 320, 568}), true, true);
RUN(tablet_caps_idle, (Device{"tablet", 768, 1024}), false, true);
RUN(tablet_caps_busy, (Device{"tablet", 768, 1024}), true, true);
