// The run command as a user runs it: twice in a row, headless, each ended with Ctrl-C. The app's
// home, which the command keeps beside its stand-in, holds the first run's picture links, and the
// second run must show the first page as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "screens/GridProfile.h"
#include "tests/support/BuildDirectory.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;

namespace {

std::size_t filesIn(const fs::path& dir)
{
    std::error_code error;
    std::size_t n = 0;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        n += it->path().extension() == ".jpg";
    return n;
}

// How many of the first page's nine cells show a picture rather than a flat drawing ("Not loaded",
// or nothing yet): in a photo no one colour covers much of the cell. Only the part of each cell
// between the top bar and the banner counts, a few pixels in from its edges.
int cellsWithPictures(const platform::Image& shot)
{
    const GridProfile& grid = GridProfile::phone();
    const platform::Size screen{320, 568};
    constexpr double kTopBar = 42;  // the phone grid's top bar, from its interface file
    constexpr double kInset = 3;
    const double scale = shot.pixelWidth() / screen.width;
    const double bannerTop = screen.height - grid.bannerShownInset;
    int pictures = 0;
    for (int cell = 0; cell < 9; ++cell) {
        const platform::Rect f = grid.cellFrame(0, cell, screen);
        const int x0 = static_cast<int>((f.x() + kInset) * scale), x1 = static_cast<int>((f.maxX() - kInset) * scale);
        const int y0 = static_cast<int>((std::max(f.y(), kTopBar) + kInset) * scale);
        const int y1 = static_cast<int>((std::min(f.maxY(), bannerTop) - kInset) * scale);
        std::map<std::uint32_t, int> counts;
        int most = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                std::uint32_t v;
                std::memcpy(&v, shot.data() + static_cast<std::size_t>(y) * shot.stride() + x * 4, 4);
                most = std::max(most, ++counts[v]);
                ++all;
            }
        pictures += all > 0 && most * 10 < all * 4;
    }
    return pictures;
}

// Listens on 127.0.0.1:`port` while it lives, as another program that took the port would.
class PortTaken {
public:
    explicit PortTaken(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // past the last run's closed connections
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 1) == 0;
    }
    ~PortTaken() { ::close(fd_); }
    PortTaken(const PortTaken&) = delete;
    PortTaken& operator=(const PortTaken&) = delete;
    bool listening() const { return listening_; }

private:
    int fd_;
    bool listening_ = false;
};

// How long a wait for the script may take before it counts as stuck: every wait ends at the event
// it waits for, and a run of the sanitizer build on a machine with every core busy must not reach it.
constexpr double kPatience = 120;

std::string runScript() { return (fs::path(std::getenv("HDW_SOURCE_DIR")) / "scripts" / "run.sh").string(); }

std::string readFile(const fs::path& file) { return platform::files::read(file.string()).value_or(""); }

// The command run on a build made beforehand, with its stand-in's folder and home under `run`, its
// output in `log`, and in a process group of its own, which a Ctrl-C in a terminal signals whole.
testing_support::ChildProcessOptions scriptOptions(const fs::path& build, const fs::path& run, const fs::path& log)
{
    return {.env = {"HDW_RUN_PREBUILT=1", "HDW_BUILD_DIR=" + build.string(), "HDW_RUN_DIR=" + run.string()},
            .stdoutPath = log.string(),
            .stderrToStdout = true,
            .ownProcessGroup = true};
}

void writeProgram(const fs::path& file, const std::string& text)
{
    std::ofstream(file) << text;
    fs::permissions(file, fs::perms::owner_all);
}

// A build folder whose app and stand-in are the real ones behind a shell script that notes the pid
// of each (exec keeps it) in apps or stand-ins; while the file `hold` is there, a stand-in waits
// before it starts. Its bin/sleep counts the calls in `polls` and, while `hold` is there, answers
// at once: put first on PATH, a script that waits by sleeping gets through its waits for a held
// stand-in as fast as it can make them.
class WatchedBuild {
public:
    explicit WatchedBuild(const fs::path& dir) : dir_(dir)
    {
        const fs::path real = testing_support::buildDirectory();
        fs::create_directories(dir / "tools" / "endpoint-server");
        fs::create_directories(dir / "bin");
        writeProgram(dir / "hdwallpapers", "#!/bin/sh\necho $$ >>'" + (dir / "apps").string() + "'\nexec '" +
                                               (real / "hdwallpapers").string() + "' \"$@\"\n");
        writeProgram(dir / "tools" / "endpoint-server" / "endpoint-server",
                     "#!/bin/sh\necho $$ >>'" + (dir / "stand-ins").string() + "'\nwhile [ -e '" +
                         (dir / "hold").string() + "' ]; do command -p sleep 0.02; done\nexec '" +
                         (real / "tools" / "endpoint-server" / "endpoint-server").string() + "' \"$@\"\n");
        writeProgram(dir / "bin" / "sleep", "#!/bin/sh\necho >>'" + (dir / "polls").string() + "'\n[ -e '" +
                                                 (dir / "hold").string() + "' ] || command -p sleep \"$@\"\n");
    }

    const fs::path& dir() const { return dir_; }
    std::string path() const { return "PATH=" + (dir_ / "bin").string() + ":" + std::getenv("PATH"); }
    void hold() const { std::ofstream(dir_ / "hold").flush(); }
    void release() const { fs::remove(dir_ / "hold"); }
    std::size_t polls() const { return readFile(dir_ / "polls").size(); }
    std::vector<pid_t> started(const char* list) const
    {
        std::vector<pid_t> pids;
        std::ifstream in(dir_ / list);
        for (pid_t pid; in >> pid;)
            pids.push_back(pid);
        return pids;
    }
    // Those of the noted processes that still exist. A script that waited for its children leaves
    // none, not even a zombie; any left are killed so that a failed test leaves nothing running.
    std::vector<pid_t> leftOver() const
    {
        std::vector<pid_t> left;
        for (const char* list : {"apps", "stand-ins"})
            for (pid_t pid : started(list))
                if (::kill(pid, 0) == 0 || errno != ESRCH) {
                    left.push_back(pid);
                    ::kill(pid, SIGKILL);
                }
        return left;
    }

private:
    fs::path dir_;
};

}  // namespace

// The home keeps picture links that name the port it was filled from: every run tries that port
// first, and says so on every run that cannot have it.
TEST(RunScript, EveryRunStartsOnThePortTheHomeWasFilledFromOrSaysItCannot)
{
    testing_support::TempHome scratch;
    const fs::path dir = scratch.path();
    const std::string script = runScript();
    // Runs the command until the app is started, then Ctrl-C; its port and what it said.
    const auto runOnce = [&](int run) -> std::pair<int, std::string> {
        const fs::path log = dir / ("run" + std::to_string(run) + ".log");
        testing_support::ChildProcess app(
            {"/bin/bash", script, "--headless"},
            scriptOptions(testing_support::buildDirectory(), dir / "run", log));
        const auto output = [&] { return readFile(log); };
        EXPECT_TRUE(testing_support::waitFor([&] { return output().find("app home:") != std::string::npos || app.ended(); },
                                             kPatience));
        EXPECT_NE(app.stop(SIGINT, kPatience), testing_support::ChildProcess::kNotEnded) << "the script did not end";
        std::smatch port;
        const std::string said = output();
        return {std::regex_search(said, port, std::regex("stand-in on https://127\\.0\\.0\\.1:([0-9]+)")) ? std::stoi(port[1]) : -1,
                said};
    };
    const std::string taken = "which the app's home was filled from, is taken";

    const auto [filledFrom, first] = runOnce(1);
    ASSERT_GT(filledFrom, 0) << first;
    EXPECT_EQ(first.find(taken), std::string::npos) << first;
    {
        PortTaken other(filledFrom);
        ASSERT_TRUE(other.listening());
        for (int run = 2; run <= 3; ++run) {
            SCOPED_TRACE("run " + std::to_string(run) + ", the port taken");
            const auto [port, said] = runOnce(run);
            EXPECT_NE(port, filledFrom) << said;
            EXPECT_NE(said.find("port " + std::to_string(filledFrom) + ", " + taken), std::string::npos) << said;
        }
    }
    SCOPED_TRACE("run 4, the port free again");
    const auto [port, said] = runOnce(4);
    EXPECT_EQ(port, filledFrom) << said;
    EXPECT_EQ(said.find(taken), std::string::npos) << said;
}

TEST(RunScript, TheSecondRunShowsTheFirstPageToo)
{
    testing_support::TempHome scratch;
    const fs::path dir = scratch.path();
    const fs::path thumbs = dir / "run" / "endpoint" / "images" / "thumbs";
    const std::string script = runScript();

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // The stand-in draws a picture again when asked for it after this: what appears shows
        // what this run asked for.
        fs::remove_all(thumbs);
        const fs::path shot = dir / ("shot" + std::to_string(run) + ".png");
        const fs::path log = dir / ("run" + std::to_string(run) + ".log");
        testing_support::ChildProcess app(
            {"/bin/bash", script, "--headless", "--screenshot", shot.string()},
            scriptOptions(testing_support::buildDirectory(), dir / "run", log));
        ASSERT_TRUE(app.started());

        // The ninth completed picture makes the grid ask for the next page: a tenth picture asked
        // for means the first page has been decoded and drawn.
        const bool shown = testing_support::waitFor([&] { return filesIn(thumbs) > 9 || app.ended(); }, kPatience) &&
                           filesIn(thumbs) > 9;
        const int status = app.stop(SIGINT, kPatience);
        const std::string output = readFile(log);
        EXPECT_TRUE(shown) << "the stand-in was not asked for the second page's pictures\n" << output;
        ASSERT_EQ(status, 0) << output;
        auto image = platform::Image::fromFile(shot.string());
        ASSERT_TRUE(image) << output;
        EXPECT_EQ(cellsWithPictures(*image), 9) << "see " << shot;
        EXPECT_TRUE(fs::exists(dir / "run" / "home" / "Library" / "Caches" / "RUVuziveziv.sqlite")) << output;
    }
}

// However long the stand-in takes to start, the run waits for it and goes on with it: here it is
// held for a thousand of the script's 0.1 s waits, which its sleep here does not spend.
TEST(RunScript, TheRunWaitsForItsStandInHoweverLongItTakes)
{
    testing_support::TempHome scratch;
    const WatchedBuild build(fs::path(scratch.path()) / "build");
    const fs::path log = fs::path(scratch.path()) / "run.log";
    build.hold();
    testing_support::ChildProcess app(
        {"/usr/bin/env", build.path(), "/bin/bash", runScript(), "--headless"},
        scriptOptions(build.dir(), fs::path(scratch.path()) / "run", log));
    EXPECT_TRUE(testing_support::waitFor([&] { return build.polls() >= 1000 || app.ended(); }, kPatience));
    build.release();
    const fs::path requests = fs::path(scratch.path()) / "run" / "endpoint" / "requests.jsonl";
    EXPECT_TRUE(testing_support::waitFor([&] { return !readFile(requests).empty() || app.ended(); }, kPatience))
        << "the app did not reach the stand-in\n" << readFile(log);
    EXPECT_EQ(app.stop(SIGINT, kPatience), 0) << readFile(log);
    const std::string said = readFile(log);
    EXPECT_NE(said.find("the endpoint stand-in is still starting"), std::string::npos) << said;
    EXPECT_NE(said.find("endpoint stand-in on https://127.0.0.1:"), std::string::npos) << said;
    EXPECT_EQ(build.started("stand-ins").size(), 1u) << said;
    EXPECT_EQ(build.leftOver(), std::vector<pid_t>{}) << said;
}

// Whichever way the script ends, its stand-in and the app have ended first, and a signal ends the
// app through its own termination path (status 0). A Ctrl-C in a terminal reaches the script's
// whole process group; TERM and HUP here reach the script alone.
TEST(RunScript, EveryWayOutStopsTheStandInAndTheApp)
{
    enum class When { StandInStarting, AppRunning, AppFailing };
    struct Case {
        const char* name;
        When when;
        int signal;  // 0: none, the app ends by itself
        bool toGroup;
        int status;  // the script's
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"Ctrl-C while the stand-in starts", When::StandInStarting, SIGINT, true, 130, {}},
        {"TERM while the stand-in starts", When::StandInStarting, SIGTERM, false, 143, {}},
        {"Ctrl-C while the app runs", When::AppRunning, SIGINT, true, 0, {}},
        {"Ctrl-\\ while the app runs", When::AppRunning, SIGQUIT, true, 0, {}},
        {"TERM while the app runs", When::AppRunning, SIGTERM, false, 0, {}},
        {"HUP while the app runs", When::AppRunning, SIGHUP, false, 0, {}},
        {"the app fails", When::AppFailing, 0, false, 2, {"--device", "phone-9"}},
    };
    testing_support::TempHome scratch;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = fs::path(scratch.path()) / std::to_string(++n);
        const WatchedBuild build(dir / "build");
        const fs::path log = dir / "run.log";
        if (c.when == When::StandInStarting)
            build.hold();
        std::vector<std::string> args = {"/bin/bash", runScript(), "--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        testing_support::ChildProcess script(args, scriptOptions(build.dir(), dir / "run", log));
        // The stand-in has started, or the app has reached it.
        const auto reached = [&] {
            return c.when == When::StandInStarting ? !build.started("stand-ins").empty()
                                                   : !readFile(dir / "run" / "endpoint" / "requests.jsonl").empty();
        };
        if (c.when != When::AppFailing) {
            EXPECT_TRUE(testing_support::waitFor([&] { return reached() || script.ended(); }, kPatience)) << readFile(log);
        }
        if (c.signal != 0)
            ::kill(c.toGroup ? -script.pid() : script.pid(), c.signal);
        const bool ended = testing_support::waitFor([&] { return script.ended(); }, kPatience);
        EXPECT_TRUE(ended) << "the script did not end\n" << readFile(log);
        if (ended) {
            EXPECT_EQ(script.status(), c.status) << readFile(log);
        }
        if (c.when == When::StandInStarting) {
            EXPECT_EQ(build.started("apps").size(), 0u) << readFile(log);
        }
        EXPECT_EQ(build.leftOver(), std::vector<pid_t>{}) << readFile(log);
    }
}

// --home=~/x, and --home '~/x' quoted: the home's port is kept where the app makes its home, in
// $HOME/x, and no folder named ~ appears.
TEST(RunScript, ATildeInTheHomeIsTheUsersHomeAsForTheApp)
{
    const std::vector<std::vector<std::string>> forms = {{"--home=~/x"}, {"--home", "~/x"}};
    testing_support::TempHome scratch;
    int n = 0;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.front());
        const fs::path dir = fs::path(scratch.path()) / std::to_string(++n);
        fs::create_directories(dir / "cwd");
        fs::create_directories(dir / "user");
        const fs::path log = dir / "run.log";
        std::vector<std::string> args = {"/usr/bin/env", "-C", (dir / "cwd").string(), "HOME=" + (dir / "user").string(),
                                         "/bin/bash", runScript(), "--headless"};
        args.insert(args.end(), form.begin(), form.end());
        testing_support::ChildProcess script(
            args, scriptOptions(testing_support::buildDirectory(), dir / "run", log));
        const fs::path home = dir / "user" / "x";
        // The port is kept before the script says where its stand-in is; the app then makes its home.
        EXPECT_TRUE(testing_support::waitFor(
            [&] {
                return (readFile(log).find("endpoint stand-in on") != std::string::npos && fs::exists(home / "Library")) ||
                       script.ended();
            },
            kPatience));
        script.stop(SIGINT, kPatience);
        EXPECT_TRUE(fs::exists(home / "endpoint-port")) << readFile(log);
        EXPECT_TRUE(fs::exists(home / "Library")) << readFile(log);
        EXPECT_FALSE(fs::exists(dir / "cwd" / "~")) << readFile(log);
    }
}
