// The real client against the endpoint stand-in (tools/endpoint-server) over loopback HTTPS,
// configured the way the app is: through the settings file the stand-in writes.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "services/AsyncDataLoaderDelegate.h"
#include "services/EndpointSettings.h"
#include "services/ZovuruAsyncData.h"
#include "tests/support/TempHome.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
constexpr const char* kWrongKey = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E";

// The build folder: HDW_BINARY_DIR, else the folder above this test program's.
fs::path buildDirectory()
{
    if (const char* dir = std::getenv("HDW_BINARY_DIR"))
        return dir;
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// The stand-in as its own process on a free port, with a certificate of its own.
class StandIn {
public:
    explicit StandIn(const fs::path& dir) : dir_(dir)
    {
        fs::create_directories(dir);
        const std::string exe = (buildDirectory() / "tools" / "endpoint-server" / "endpoint-server").string();
        const std::string work = (dir / "work").string(), settings = settingsFile().string();
        std::vector<std::string> args = {exe, "--dir", work, "--key", kKey, "--settings-out", settings};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);

        // It prints its port once it listens and its settings file is written.
        std::string line;
        char c;
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        ::close(fds[0]);
        port_ = std::atoi(line.c_str());
    }
    ~StandIn()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    bool running() const { return pid_ > 0 && port_ > 0; }
    fs::path settingsFile() const { return dir_ / "settings.plist"; }

    // The requests it accepted, oldest first.
    std::vector<json> recorded() const
    {
        std::vector<json> entries;
        std::ifstream in(dir_ / "work" / "requests.jsonl");
        for (std::string line; std::getline(in, line);)
            entries.push_back(json::parse(line, nullptr, false));
        return entries;
    }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

class Outcome : public AsyncDataLoaderDelegate {
public:
    void returnResult(const json& data) override { results.push_back(data); }
    void requestFailed(const std::string& method) override { failures.push_back(method); }
    bool ended() const { return !results.empty() || !failures.empty(); }

    std::vector<json> results;
    std::vector<std::string> failures;
};

class EndpointClientIntegration : public ::testing::Test {
protected:
    EndpointClientIntegration() : standIn(fs::path(home.path()) / "stand-in") {}
    ~EndpointClientIntegration() override
    {
        platform::Bundle::main().reload();
        platform::UrlLoader::setTrustedCaFile("");
    }

    void SetUp() override
    {
        ASSERT_TRUE(standIn.running()) << "the endpoint stand-in did not start";
        // As the app starts with --settings FILE.
        ASSERT_TRUE(platform::Bundle::main().overrideSettings(standIn.settingsFile().string()));
        EndpointSettings::apply();
    }

    std::shared_ptr<Outcome> call(const std::string& method, const json& params)
    {
        auto outcome = std::make_shared<Outcome>();
        auto request = std::make_shared<ZovuruAsyncData>();
        request->setDelegate(outcome);
        request->initwithData_withMethod(params, method);
        platform::RunLoop::main().runUntil([&] { return outcome->ended(); }, 60);
        return outcome;
    }

    testing_support::TempHome home;
    StandIn standIn;
};

}  // namespace

TEST_F(EndpointClientIntegration, ASignedRequestIsAcceptedRecordedAndAnswered)
{
    auto outcome = call("gethdCategories", {{"id", "19"}});
    ASSERT_TRUE(outcome->failures.empty());
    ASSERT_EQ(outcome->results.size(), 1u);
    EXPECT_TRUE(outcome->results[0].is_array() && !outcome->results[0].empty()) << outcome->results[0].dump();

    auto recorded = standIn.recorded();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0]["method"], "gethdCategories");
    EXPECT_EQ(recorded[0]["app_data"], (json{{"id", "19"}}));
    const json& user = recorded[0]["user_data"];
    EXPECT_EQ(user["user_id"], ZovuruAsyncData::getUserId());
    EXPECT_EQ(user["platform"], "%[ios]%");
    EXPECT_EQ(user["app_identifier"], platform::Bundle::main().infoString("CFBundleIdentifier"));
    EXPECT_EQ(user.size(), 14u);
}

TEST_F(EndpointClientIntegration, AWrongKeyIsRefusedAndReachesTheFailureReport)
{
    platform::Bundle::main().setInfoValue("EndpointKey", kWrongKey);
    auto outcome = call("getMorsApps", json::object());
    EXPECT_TRUE(outcome->results.empty());
    EXPECT_EQ(outcome->failures, std::vector<std::string>{"getMorsApps"});
    EXPECT_TRUE(standIn.recorded().empty());
}

TEST_F(EndpointClientIntegration, WithoutTrustingItsCertificateNothingIsSent)
{
    platform::UrlLoader::setTrustedCaFile("");
    auto outcome = call("getAppSettings", json::object());
    EXPECT_TRUE(outcome->results.empty());
    EXPECT_EQ(outcome->failures, std::vector<std::string>{"getAppSettings"});
    EXPECT_TRUE(standIn.recorded().empty());
}
