// Large replies through the real loader over loopback: how much of the main thread's CPU they take
// while they arrive (a grid page of big thumbnails), and how long they take in all.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <time.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"

namespace {

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Keeps the body, as a downloader hands it to its decoder.
class Keeper : public platform::UrlConnectionDelegate {
public:
    void didFinishLoading(std::string body) override
    {
        bytes = body.size();
        kept = std::move(body);
        done = true;
    }
    void didFail(const platform::UrlError&) override { done = failed = true; }

    std::string kept;
    std::size_t bytes = 0;
    bool done = false;
    bool failed = false;
};

class PictureServer {
public:
    // `endpoint`: it also answers POSTs with a short reply and, as the endpoint stand-in, writes
    // without waiting to fill a packet.
    explicit PictureServer(std::size_t size, bool endpoint = false) : picture_(size, 'p')
    {
        if (endpoint) {
            server_.set_tcp_nodelay(true);
            server_.Post("/call", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(R"({"status":200,"data":{}})", "application/json");
            });
        }
        server_.Get("/picture", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(picture_, "image/jpeg");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~PictureServer()
    {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    std::string picture_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// range(0) pictures of range(1) bytes each, all asked for at once.
void LargeBodiesArrive(benchmark::State& state)
{
    std::signal(SIGPIPE, SIG_IGN);
    const int count = static_cast<int>(state.range(0));
    const auto size = static_cast<std::size_t>(state.range(1));
    PictureServer server(size);
    auto loop = std::make_shared<platform::RunLoop>();
    platform::RunLoop::installMain(loop);
    platform::UrlLoader::install(nullptr);

    double mainCpu = 0;
    bool allArrived = true;
    for (auto _ : state) {
        std::vector<std::shared_ptr<Keeper>> keepers;
        std::vector<std::shared_ptr<platform::UrlConnection>> connections;
        const double cpuBefore = threadCpuSeconds();
        for (int i = 0; i < count; ++i) {
            platform::UrlRequest request;
            request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/picture?n=" + std::to_string(i);
            request.maxBodyBytes = size;
            keepers.push_back(std::make_shared<Keeper>());
            connections.push_back(platform::UrlConnection::start(request, keepers.back()));
        }
        loop->runUntil([&] { return std::all_of(keepers.begin(), keepers.end(), [](auto& k) { return k->done; }); }, 120);
        mainCpu += threadCpuSeconds() - cpuBefore;
        for (const auto& k : keepers)
            allArrived &= k->done && !k->failed && k->bytes == size;
    }
    if (!allArrived)
        state.SkipWithError("a picture did not arrive whole");
    state.counters["main_cpu_ms"] = benchmark::Counter(mainCpu * 1000 / static_cast<double>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * count * static_cast<std::int64_t>(size));
    platform::RunLoop::installMain(nullptr);
}
// The review's grid of 36 thumbnails of 4.9 MB each.
BENCHMARK(LargeBodiesArrive)->Args({36, 4'900'000})->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// POSTs of range(0) bytes each, one after another on the kept-alive connection, as endpoint calls go.
void PostsInTurn(benchmark::State& state)
{
    std::signal(SIGPIPE, SIG_IGN);
    PictureServer server(0, true);
    auto loop = std::make_shared<platform::RunLoop>();
    platform::RunLoop::installMain(loop);
    platform::UrlLoader::install(nullptr);
    platform::UrlRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/call";
    request.method = "POST";
    request.body = std::string(static_cast<std::size_t>(state.range(0)), 'f');
    bool allAnswered = true;
    for (auto _ : state) {
        auto keeper = std::make_shared<Keeper>();
        platform::UrlConnection::start(request, keeper);
        loop->runUntil([&] { return keeper->done; }, 60);
        allAnswered &= keeper->done && !keeper->failed;
    }
    if (!allAnswered)
        state.SkipWithError("a call was not answered");
    platform::RunLoop::installMain(nullptr);
}
BENCHMARK(PostsInTurn)->Arg(2'000)->Arg(400'000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
