// The real program, headless, on a fresh app home against the endpoint stand-in.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/BuildDirectory.h"
#include "tests/support/TempHome.h"
#include "tools/endpoint-server/EndpointStandIn.h"
#include "tools/endpoint-server/SampleCatalogue.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Polls `done` every 50 ms for up to `seconds` of real time (another process does the work).
bool waitFor(const std::function<bool()>& done, double seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The program as its own process; SIGTERM and a wait when it goes out of scope.
class App {
public:
    explicit App(std::vector<std::string> args)
    {
        args.insert(args.begin(), (testing_support::buildDirectory() / "hdwallpapers").string());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~App() { stop(); }

    bool running() const { return pid_ > 0; }
    // SIGTERM, then the exit status (-1 when it did not end in time and was killed).
    int stop()
    {
        if (pid_ <= 0)
            return status_;
        ::kill(pid_, SIGTERM);
        int status = 0;
        bool ended = waitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 30);
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        status_ = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

class AppRun : public ::testing::Test {
protected:
    AppRun() : appHome(fs::path(scratch.path()) / "app-home")
    {
        fs::create_directories(appHome);
    }
    ~AppRun() override { RUVuzivezivDB::resetDatabase(); }

    // The app's user defaults as it last wrote them.
    json defaults() const
    {
        return platform::PropertyList::readDictionary((appHome / "Library/Preferences/UserDefaults.plist").string());
    }
    fs::path storeFile() const { return appHome / "Library/Caches/RUVuziveziv.sqlite"; }

    testing_support::TempHome scratch;  // also keeps this process's own defaults out of the way
    fs::path appHome;
};

std::set<std::string> methods(const std::vector<nlohmann::json>& requests)
{
    std::set<std::string> out;
    for (const auto& r : requests)
        out.insert(r.value("method", ""));
    return out;
}

}  // namespace

TEST_F(AppRun, AFreshHomeGetsTheCatalogueAndReportsTheStayTimeAtTheEnd)
{
    endpoint::EndpointStandIn standIn(fs::path(scratch.path()) / "endpoint",
                                      platform::Bundle::main().infoString("EndpointKey"));
    App app({"--headless", "--home", appHome.string(), "--settings", standIn.settingsFile().string()});
    ASSERT_TRUE(app.running());

    // Requests are recorded only when their token checks out.
    EXPECT_TRUE(waitFor(
        [&] {
            auto m = methods(standIn.requests());
            return m.count("gethdCategories") && m.count("getAppSettings") && m.count("getMorsApps");
        },
        60))
        << "recorded: " << nlohmann::json(methods(standIn.requests())).dump();
    ASSERT_TRUE(waitFor([&] { return defaults().contains("SYNC_TIME"); }, 60)) << defaults().dump();

    EXPECT_EQ(app.stop(), 0);
    EXPECT_TRUE(methods(standIn.requests()).count("intsertUserStatistics"));

    // The store holds the stand-in's active groups with their active categories.
    auto served = endpoint::SampleCatalogue::loadOrCreate(fs::path(scratch.path()) / "endpoint" / "catalogue.json")
                      .groups("https://unused");
    std::vector<std::string> expected;
    for (const auto& g : served)
        if (g.value("is_active", "") == "1")
            expected.push_back(g.value("name", ""));
    auto sections = RUVuzivezivDB(storeFile().string()).getRuVuzivezivsCategories();
    std::vector<std::string> stored;
    for (const auto& s : sections)
        stored.push_back(s.value("name", ""));
    std::sort(expected.begin(), expected.end());
    std::sort(stored.begin(), stored.end());
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(defaults().value("isFirstTime", false), true);
}
