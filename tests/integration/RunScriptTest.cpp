// The run command as a user runs it: twice in a row, headless, each ended with Ctrl-C. The app's
// home keeps the first run's picture links, and the second run must show the first page as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <cstring>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "tests/support/BuildDirectory.h"
#include "tests/support/TempHome.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

bool waitFor(const std::function<bool()>& done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::size_t filesIn(const fs::path& dir)
{
    std::error_code error;
    std::size_t n = 0;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        n += it->path().extension() == ".jpg";
    return n;
}

// How many of the first page's nine cells show a picture rather than a flat drawing ("Not loaded",
// or nothing yet): in a photo no one colour covers much of the cell. Cell rows of the phone-4
// grid at 2x, below the top bar and above the banner.
int cellsWithPictures(const platform::Image& shot)
{
    const int rows[3][2] = {{90, 370}, {384, 748}, {762, 930}};
    const int cellW = shot.pixelWidth() / 3;
    int pictures = 0;
    for (const auto& row : rows)
        for (int col = 0; col < 3; ++col) {
            std::map<std::uint32_t, int> counts;
            int most = 0, all = 0;
            for (int y = row[0]; y < row[1]; ++y)
                for (int x = col * cellW + 6; x < (col + 1) * cellW - 6; ++x) {
                    std::uint32_t v;
                    std::memcpy(&v, shot.data() + static_cast<std::size_t>(y) * shot.stride() + x * 4, 4);
                    most = std::max(most, ++counts[v]);
                    ++all;
                }
            pictures += most * 10 < all * 4;
        }
    return pictures;
}

}  // namespace

TEST(RunScript, TheSecondRunShowsTheFirstPageToo)
{
    testing_support::TempHome scratch;
    const fs::path dir = scratch.path();
    const fs::path thumbs = dir / "run" / "endpoint" / "images" / "thumbs";
    const std::string script = (fs::path(std::getenv("HDW_SOURCE_DIR")) / "scripts" / "run.sh").string();

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // The stand-in draws a picture again when asked for it after this: what appears shows
        // what this run asked for.
        fs::remove_all(thumbs);
        const fs::path shot = dir / ("shot" + std::to_string(run) + ".png");
        const fs::path log = dir / ("run" + std::to_string(run) + ".log");
        std::vector<std::string> args = {"/bin/bash", script, "--headless", "--home", (dir / "home").string(),
                                         "--screenshot", shot.string()};
        std::vector<std::string> env = {"HDW_RUN_PREBUILT=1",
                                        "HDW_BUILD_DIR=" + testing_support::buildDirectory().string(),
                                        "HDW_RUN_DIR=" + (dir / "run").string()};
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        // Its own process group, which a Ctrl-C in a terminal signals as a whole.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);

        const bool asked = waitFor([&] { return filesIn(thumbs) >= 9; }, 60);
        // Time to decode and draw what arrived.
        std::this_thread::sleep_for(std::chrono::seconds(asked ? 2 : 0));
        ::kill(-pid, SIGINT);
        int status = -1;
        if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30)) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        const std::string output = platform::files::read(log.string()).value_or("");
        EXPECT_TRUE(asked) << "the stand-in was not asked for the first page's pictures\n" << output;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        auto image = platform::Image::fromFile(shot.string());
        ASSERT_TRUE(image) << output;
        EXPECT_EQ(cellsWithPictures(*image), 9) << "see " << shot;
    }
}
