// Frame pacing while a finger drags the grid, in a real window: the program (against the endpoint
// stand-in on loopback) shows its first page, then XTest drags the grid with a motion every 16 ms,
// as a mouse reports; the launch probe stamps each frame the program shows, with the main thread's
// CPU time then. Cases: phone4_upAndBack drags the phone-4 grid 150 points up and back down six
// times; phone4_flicks and tablet_flicks start 3 s after launch and flick it eight times, each 20
// motions up 0.7 of the window's height, 600 ms apart.
// Counters: the gaps between frames shown during the drags, p50_ms, p95_ms and max_ms, over17_pct
// (the share of gaps longer than one 60 Hz frame), frames; the main thread's CPU time for each of
// those frames (from the frame before, or from the press for a drag's first), cpu_p50_ms,
// cpu_p95_ms and cpu_max_ms; first_ms, the median time from the press to the first frame shown
// (the content moves on the first motion, 16 ms after the press); and load1 (the machine's
// one-minute load average when it ran: the pacing figures mean little on a busy machine, the CPU
// figures less so).
// Needs a display with XTest: xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_DragPacingBench
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/StandInProcess.h"

namespace fs = std::filesystem;
using testing_support::ChildProcess;

namespace {

constexpr const char* kKey = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
constexpr int kThumbWidth = 200, kThumbHeight = 355;  // the stand-in's thumbnails in the grids
constexpr int kFirstPage = 9;
constexpr int kProbeFd = 77;
constexpr auto kMotionEvery = std::chrono::milliseconds(16);

struct DragPlan {
    const char* device;
    int drags;
    double startAt;     // where the finger goes down, as a share of the window's height from its top
    int steps;          // motions up, 16 ms apart
    double reach;       // how far up they go in all, as a share of the window's height
    bool back;          // then as many motions back down to where the drag began
    int pauseMs;        // from a release to the next press
    int sinceLaunchMs;  // the first press comes no sooner than this after the launch
};

struct Frame {
    long long at;
    long long cpu;  // the main thread's CPU time when it was shown
};

// What the probe reports, collected on a thread of its own while the drags run.
class ProbeLog {
public:
    explicit ProbeLog(int fd) : fd_(fd), reader_([this] { read(); }) {}
    ~ProbeLog()
    {
        reader_.join();
        ::close(fd_);
    }
    std::vector<Frame> frames() const
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    int thumbnails() const
    {
        std::lock_guard lock(mutex_);
        return thumbnails_;
    }

private:
    void read()
    {
        std::string pending;
        char buf[512];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
            pending.append(buf, static_cast<std::size_t>(n));
            for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
                std::istringstream line(pending.substr(0, eol));
                pending.erase(0, eol + 1);
                long long at = 0, cpu = 0;
                std::string what;
                int w = 0, h = 0;
                line >> at >> what;
                std::lock_guard lock(mutex_);
                if (what == "frame" && line >> cpu)
                    frames_.push_back({at, cpu});
                else if (what == "decode" && line >> w >> h && w == kThumbWidth && h == kThumbHeight)
                    ++thumbnails_;
            }
        }
    }

    int fd_;
    mutable std::mutex mutex_;
    std::vector<Frame> frames_;
    int thumbnails_ = 0;
    std::thread reader_;
};

// The program's window: the one mapped top-level window of the display.
bool findWindow(Display* d, int* x, int* y, int* w, int* h)
{
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = count; i-- > 0 && !found;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.width < 100)
            continue;
        Window child = 0;
        found = XTranslateCoordinates(d, children[i], root, 0, 0, x, y, &child);
        *w = a.width;
        *h = a.height;
    }
    if (children)
        XFree(children);
    return found;
}

double loadAverage()
{
    double load = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

// The CPU time the process's main thread has used so far (the scheduler's count, as the probe's).
long long mainThreadCpuNs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return ns;
}

void GridDrag(benchmark::State& state, DragPlan plan)
{
    Display* display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        state.SkipWithError("no display with XTest: run under xvfb-run");
        if (display)
            XCloseDisplay(display);
        return;
    }
    const ScratchFolder scratch("hdw-drag-bench");
    const fs::path dir = scratch.path();
    {
        testing_support::StandInProcess standIn(dir / "stand-in", kKey);
        int fds[2];
        if (!standIn.running() || ::pipe2(fds, O_CLOEXEC) != 0) {
            state.SkipWithError("the stand-in did not start");
        } else {
            const long long launched = monotonicNs();
            ChildProcess app({HDW_APP, "--device", plan.device, "--home", (dir / "home").string(), "--settings",
                              standIn.settingsFile().string()},
                             {.env = {"LD_PRELOAD=" HDW_LAUNCH_PROBE, "HDW_LAUNCH_PROBE_FD=" + std::to_string(kProbeFd)},
                              .stdoutPath = "/dev/null",
                              .stderrPath = "/dev/null",
                              .fds = {{fds[1], kProbeFd}}});
            ::close(fds[1]);
            ProbeLog probe(fds[0]);
            int x = 0, y = 0, w = 0, h = 0;
            const bool shown = testing_support::waitFor(
                [&] {
                    return probe.thumbnails() >= kFirstPage && !probe.frames().empty() && findWindow(display, &x, &y, &w, &h);
                },
                60);
            // What the first page started (the next pages, the icons) has come in by then.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const long long earliest = launched + plan.sinceLaunchMs * 1000000LL;
            if (monotonicNs() < earliest)
                std::this_thread::sleep_for(std::chrono::nanoseconds(earliest - monotonicNs()));
            std::vector<double> gaps, cpu, first;
            for (auto _ : state) {
                for (int drag = 0; shown && drag < plan.drags; ++drag) {
                    const int px = x + w / 2, py0 = y + static_cast<int>(h * plan.startAt);
                    const int steps = plan.back ? 2 * plan.steps : plan.steps;
                    XTestFakeMotionEvent(display, -1, px, py0, CurrentTime);
                    XFlush(display);
                    const long long cpuAtPress = mainThreadCpuNs(app.pid());
                    XTestFakeButtonEvent(display, 1, True, CurrentTime);
                    XFlush(display);
                    const long long pressed = monotonicNs();
                    auto due = std::chrono::steady_clock::now();
                    for (int step = 1; step <= steps; ++step) {
                        due += kMotionEvery;
                        std::this_thread::sleep_until(due);
                        const int up = step <= plan.steps ? step : steps - step;
                        XTestFakeMotionEvent(display, -1, px, py0 - static_cast<int>(up * plan.reach * h / plan.steps),
                                             CurrentTime);
                        XFlush(display);
                    }
                    std::this_thread::sleep_until(due + kMotionEvery);
                    const long long released = monotonicNs();
                    XTestFakeButtonEvent(display, 1, False, CurrentTime);
                    XFlush(display);
                    // Whatever the release starts settles before the next drag.
                    std::this_thread::sleep_for(std::chrono::milliseconds(plan.pauseMs));
                    // Gaps between frames shown from the first frame after the press to the release.
                    const Frame* last = nullptr;
                    const std::vector<Frame> frames = probe.frames();
                    for (const Frame& f : frames) {
                        if (f.at <= pressed || f.at > released)
                            continue;
                        if (last)
                            gaps.push_back((f.at - last->at) / 1e6);
                        else
                            first.push_back((f.at - pressed) / 1e6);
                        const long long cpuBefore = last ? last->cpu : cpuAtPress;
                        if (cpuBefore >= 0)
                            cpu.push_back(std::max(0LL, f.cpu - cpuBefore) / 1e6);
                        last = &f;
                    }
                }
            }
            app.stop();
            if (!shown) {
                state.SkipWithError("the first page was not shown");
            } else {
                const double over = static_cast<double>(
                    std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 17; }));
                state.counters["p50_ms"] = percentile(gaps, 0.5);
                state.counters["p95_ms"] = percentile(gaps, 0.95);
                state.counters["max_ms"] = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
                state.counters["over17_pct"] = gaps.empty() ? 0 : 100 * over / static_cast<double>(gaps.size());
                state.counters["frames"] = static_cast<double>(gaps.size());
                state.counters["cpu_p50_ms"] = percentile(cpu, 0.5);
                state.counters["cpu_p95_ms"] = percentile(cpu, 0.95);
                state.counters["cpu_max_ms"] = cpu.empty() ? 0 : *std::max_element(cpu.begin(), cpu.end());
                state.counters["first_ms"] = percentile(first, 0.5);
                state.counters["load1"] = loadAverage();
            }
        }
    }
    XCloseDisplay(display);
}
BENCHMARK_CAPTURE(GridDrag, phone4_upAndBack, DragPlan{"phone-4", 6, 2.0 / 3, 30, 150.0 / 568, true, 400, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GridDrag, phone4_flicks, DragPlan{"phone-4", 8, 0.8, 20, 0.7, false, 600, 3000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GridDrag, tablet_flicks, DragPlan{"tablet", 8, 0.8, 20, 0.7, false, 600, 3000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
