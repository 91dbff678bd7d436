// Launch to first page against the endpoint stand-in on loopback: from the exec of the program,
// headless on the phone-4 profile, to its ninth thumbnail decoded, on a fresh home and on a home
// an earlier launch left behind. Beside it the minimal client: the `curl` program fetching the
// same list and nine thumbnails over one connection. Wall-clock times per launch (manual time);
// read the median of the repetitions.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "services/ZovuruAsyncData.h"
#include "services/util/HashSHA256.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
// The stand-in's thumbnails, decoded at their own size in the phone-4 grid.
constexpr int kThumbWidth = 200, kThumbHeight = 355;
constexpr int kFirstPage = 9;
constexpr int kProbeFd = 77;

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

pid_t spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv, int probeWriteFd = -1,
            const std::string& output = "/dev/null")
{
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (probeWriteFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, probeWriteFd, kProbeFd);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int waitExit(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The stand-in's executable in a scratch folder for the whole program.
class StandIn {
public:
    StandIn()
    {
        char pattern[] = "/tmp/hdw-launch-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("no scratch folder");
        dir = pattern;
        const std::string portFile = (dir / "port").string();
        pid_ = spawn({HDW_STAND_IN, "--dir", (dir / "endpoint").string(), "--key", kKey, "--settings-out",
                      settings().string(), "--ready-file", portFile},
                     {});
        for (int i = 0; i < 600 && !fs::exists(portFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream(portFile) >> port;
        if (port <= 0)
            throw std::runtime_error("the stand-in did not start");
        caFile = platform::PropertyList::readDictionary(settings().string()).value("TrustedCAFile", "");
    }
    ~StandIn()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            waitExit(pid_);
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    fs::path settings() const { return dir / "settings.plist"; }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(port); }

    fs::path dir;
    int port = 0;
    std::string caFile;

private:
    pid_t pid_ = -1;
};

StandIn& standIn()
{
    static StandIn s;
    return s;
}

double launchToFirstPage(const fs::path& home);

// A home one launch has filled; that launch also has the stand-in draw its pictures, which it
// keeps for the timed launches.
const fs::path& keptHome()
{
    static const fs::path home = [] {
        fs::path h = standIn().dir / "kept-home";
        launchToFirstPage(h);
        return h;
    }();
    return home;
}

// One launch of the program on `home`: the time from its exec to the ninth thumbnail decoded
// (negative when that did not happen within a minute); then SIGTERM and its exit.
double launchToFirstPage(const fs::path& home)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const long long start = monotonicNs();
    const pid_t pid = spawn({HDW_APP, "--headless", "--home", home.string(), "--settings",
                             standIn().settings().string()},
                            {"LD_PRELOAD=" HDW_DECODE_PROBE, "HDW_DECODE_PROBE_FD=" + std::to_string(kProbeFd)},
                            fds[1]);
    ::close(fds[1]);
    long long ninth = -1;
    int thumbs = 0;
    std::string pending;
    pollfd p{fds[0], POLLIN, 0};
    while (pid > 0 && thumbs < kFirstPage && ::poll(&p, 1, 60000) > 0) {
        char buf[512];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t eol; thumbs < kFirstPage && (eol = pending.find('\n')) != std::string::npos;) {
            std::istringstream line(pending.substr(0, eol));
            pending.erase(0, eol + 1);
            long long at = 0;
            int w = 0, h = 0;
            if (line >> at >> w >> h && w == kThumbWidth && h == kThumbHeight && ++thumbs == kFirstPage)
                ninth = at;
        }
    }
    ::close(fds[0]);
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        waitExit(pid);
    }
    return ninth < 0 ? -1 : (ninth - start) / 1e9;
}

void report(benchmark::State& state, double seconds)
{
    if (seconds < 0) {
        state.SkipWithError("the first page did not arrive");
        return;
    }
    state.SetIterationTime(seconds);
}

void LaunchFreshHome(benchmark::State& state)
{
    keptHome();
    int run = 0;
    for (auto _ : state) {
        const fs::path home = standIn().dir / ("fresh-" + std::to_string(++run) + "-" + std::to_string(monotonicNs()));
        report(state, launchToFirstPage(home));
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
}

void LaunchSecondTime(benchmark::State& state)
{
    for (auto _ : state)
        report(state, launchToFirstPage(keptHome()));
}

// The home category's first list request, as the program sends it, and its reply's first nine
// thumbnails, over one connection.
void MinimalClient(benchmark::State& state)
{
    static const std::vector<std::string> args = [] {
        const json user = {{"device_name", "iPhone"}, {"devicemodel", "iPhone"}, {"device_resolution", "640x1136"},
                           {"platform", "%[ios]%"}, {"app_name", "HDWallpapers"}, {"app_version", "1.0"},
                           {"user_id", "bench-0123456789"}, {"app_id", "1000000001"}, {"company_id", "7"}};
        const std::string text = ZovuruAsyncData::jsonText(
            user, {{"group_id", "19"}, {"id", "0"}, {"resolution", "640x1136"}});
        const std::string body = ZovuruAsyncData::multipartBody(text, "getSingleCategoryImages",
                                                                HashSHA256::hashWithData_withKey(text, kKey));
        const fs::path bodyFile = standIn().dir / "list-request";
        std::ofstream(bodyFile, std::ios::binary) << body;
        const std::string url = standIn().base() + "/PHP/SDK/V4/UserSDK/?";
        std::vector<std::string> common = {"--cacert", standIn().caFile, "-s", "-S"};
        std::vector<std::string> a = {"/usr/bin/curl"};
        a.insert(a.end(), common.begin(), common.end());
        a.insert(a.end(), {"-H", std::string("Content-Type: multipart/form-data; boundary=") +
                                     ZovuruAsyncData::kBoundary,
                           "-A", "ZovuruApplication", "--data-binary", "@" + bodyFile.string(), "-o",
                           (standIn().dir / "list-reply").string(), url});
        return a;
    }();
    // The thumbnails the reply names, read once, so the timed runs fetch the same ones.
    static const std::vector<std::string> full = [] {
        std::vector<std::string> a = args;
        waitExit(spawn(args, {}));
        std::ifstream in(standIn().dir / "list-reply");
        std::stringstream text;
        text << in.rdbuf();
        const json reply = json::parse(text.str(), nullptr, false);
        a.insert(a.end(), {"--next", "--cacert", standIn().caFile, "-s", "-S"});
        int n = 0;
        for (const auto& record : reply.value("data", json::array()))
            if (record.is_object() && record.contains("small_link") && n++ < kFirstPage)
                a.insert(a.end(), {"-o", "/dev/null", record["small_link"].get<std::string>()});
        return a;
    }();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = waitExit(spawn(full, {}));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0)
            state.SkipWithError("curl failed");
        else
            state.SetIterationTime(seconds);
    }
}

}  // namespace

BENCHMARK(LaunchFreshHome)->UseManualTime()->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);
BENCHMARK(LaunchSecondTime)->UseManualTime()->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);
BENCHMARK(MinimalClient)->UseManualTime()->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);
