// Showing a Cairo-drawn frame in the desktop window, by each way SDL offers: the window's own
// surface (what the host uses), and a streaming texture on the software or the GL renderer.
// Counters: create_ms (video start, window and the path), rss_mb (the process's resident size after
// presenting) and rss_growth_mb (what opening and presenting added); run each path in a process of
// its own (--benchmark_filter) for fair memory figures. Each runs once, so the figures are of a fresh start.
// Needs a display: xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_WindowPresentBench
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/DesktopWindow.h"

namespace {

// A phone-4 screen: 320 x 568 points at scale 2, shown at one window pixel per point.
constexpr int kPixelW = 640, kPixelH = 1136;
constexpr double kPointW = 320, kPointH = 568;

double rssMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4096.0 / (1024 * 1024);
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::uint8_t> frame(int shade)
{
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kPixelW) * kPixelH * 4);
    for (int y = 0; y < kPixelH; ++y)
        for (int x = 0; x < kPixelW; ++x) {
            const std::uint32_t v = 0xFF000000u | ((x + shade) & 0xFF) << 16 | ((y + shade) & 0xFF) << 8 | shade;
            std::memcpy(&px[(static_cast<std::size_t>(y) * kPixelW + x) * 4], &v, 4);
        }
    return px;
}

void pump()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
}

void WindowSurface(benchmark::State& state)
{
    const auto a = frame(10), b = frame(200);
    const double before = rssMegabytes();
    const auto start = std::chrono::steady_clock::now();
    // Its creation time includes loading the window module, as the program does.
    auto window = platform::DesktopWindow::open("bench", {kPointW, kPointH}, 2);
    const double created = msSince(start);
    if (!window) {
        state.SkipWithError("no window (run under xvfb-run)");
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        window->present((flip ? a : b).data(), kPixelW, kPixelH, kPixelW * 4);
        flip = !flip;
        pump();
    }
    state.counters["create_ms"] = created;
    state.counters["rss_mb"] = rssMegabytes();
    state.counters["rss_growth_mb"] = rssMegabytes() - before;
}
BENCHMARK(WindowSurface)->Unit(benchmark::kMillisecond)->Iterations(300);

// A streaming texture on a renderer chosen by SDL's hint ("software", "opengl", ...).
void Renderer(benchmark::State& state, const char* driver)
{
    const auto a = frame(10), b = frame(200);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
    // The software renderer draws into the window's surface, which SDL would otherwise put on a
    // GL texture of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    const double before = rssMegabytes();
    const auto start = std::chrono::steady_clock::now();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          static_cast<int>(kPointW), static_cast<int>(kPointH), SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, kPixelW, kPixelH)
                                    : nullptr;
    const double created = msSince(start);
    if (!texture) {
        state.SkipWithError(SDL_GetError());
    } else {
        bool flip = false;
        for (auto _ : state) {
            SDL_UpdateTexture(texture, nullptr, (flip ? a : b).data(), kPixelW * 4);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            flip = !flip;
            pump();
        }
        SDL_RendererInfo info;
        SDL_GetRendererInfo(renderer, &info);
        state.SetLabel(info.name);
        state.counters["create_ms"] = created;
        state.counters["rss_mb"] = rssMegabytes();
    state.counters["rss_growth_mb"] = rssMegabytes() - before;
    }
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK_CAPTURE(Renderer, software, "software")->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK_CAPTURE(Renderer, opengl, "opengl")->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
