// The run command as a user runs it: twice in a row, headless, each ended with Ctrl-C. The app's
// home, which the command keeps beside its stand-in, holds the first run's picture links, and the
// second run must show the first page as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <cstring>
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
    explicit PortTaken(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0))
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

}  // namespace

// The home keeps picture links that name the port it was filled from: every run tries that port
// first, and says so on every run that cannot have it.
TEST(RunScript, EveryRunStartsOnThePortTheHomeWasFilledFromOrSaysItCannot)
{
    testing_support::TempHome scratch;
    const fs::path dir = scratch.path();
    const std::string script = (fs::path(std::getenv("HDW_SOURCE_DIR")) / "scripts" / "run.sh").string();
    // Runs the command until the app is started; its port and what it said.
    const auto runOnce = [&](int run) -> std::pair<int, std::string> {
        const fs::path log = dir / ("run" + std::to_string(run) + ".log");
        testing_support::ChildProcess app(
            {"/bin/bash", script, "--headless"},
            {.env = {"HDW_RUN_PREBUILT=1", "HDW_BUILD_DIR=" + testing_support::buildDirectory().string(),
                     "HDW_RUN_DIR=" + (dir / "run").string()},
             .stdoutPath = log.string(),
             .stderrToStdout = true,
             .ownProcessGroup = true});
        const auto output = [&] { return platform::files::read(log.string()).value_or(""); };
        EXPECT_TRUE(testing_support::waitFor([&] { return output().find("app home:") != std::string::npos || app.ended(); }, 60));
        app.stop(SIGINT);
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
    const std::string script = (fs::path(std::getenv("HDW_SOURCE_DIR")) / "scripts" / "run.sh").string();

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // The stand-in draws a picture again when asked for it after this: what appears shows
        // what this run asked for.
        fs::remove_all(thumbs);
        const fs::path shot = dir / ("shot" + std::to_string(run) + ".png");
        const fs::path log = dir / ("run" + std::to_string(run) + ".log");
        // Its own process group, which a Ctrl-C in a terminal signals as a whole.
        testing_support::ChildProcess app(
            {"/bin/bash", script, "--headless", "--screenshot", shot.string()},
            {.env = {"HDW_RUN_PREBUILT=1", "HDW_BUILD_DIR=" + testing_support::buildDirectory().string(),
                     "HDW_RUN_DIR=" + (dir / "run").string()},
             .stdoutPath = log.string(),
             .stderrToStdout = true,
             .ownProcessGroup = true});
        ASSERT_TRUE(app.started());

        // The ninth completed picture makes the grid ask for the next page: a tenth picture asked
        // for means the first page has been decoded and drawn.
        const bool shown = testing_support::waitFor([&] { return filesIn(thumbs) > 9 || app.ended(); }, 60) &&
                           filesIn(thumbs) > 9;
        const int status = app.stop(SIGINT);
        const std::string output = platform::files::read(log.string()).value_or("");
        EXPECT_TRUE(shown) << "the stand-in was not asked for the second page's pictures\n" << output;
        ASSERT_EQ(status, 0) << output;
        auto image = platform::Image::fromFile(shot.string());
        ASSERT_TRUE(image) << output;
        EXPECT_EQ(cellsWithPictures(*image), 9) << "see " << shot;
        EXPECT_TRUE(fs::exists(dir / "run" / "home" / "Library" / "Caches" / "RUVuziveziv.sqlite")) << output;
    }
}
