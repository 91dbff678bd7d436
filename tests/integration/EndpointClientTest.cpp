// The real client against the endpoint stand-in (tools/endpoint-server) over loopback HTTPS,
// configured the way the app is: through the settings file the stand-in writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "services/AsyncDataLoaderDelegate.h"
#include "services/EndpointSettings.h"
#include "services/ZovuruAsyncData.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempHome.h"


namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
constexpr const char* kWrongKey = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E";

class Outcome : public AsyncDataLoaderDelegate {
public:
    void returnResult(const json& data) override { results.push_back(data); }
    void requestFailed(const std::string& method) override { failures.push_back(method); }
    // The outcome has ended once either a result or a failure has arrived.
    bool ended() const { return !results.empty() || !failures.empty(); }

    std::vector<json> results;
    std::vector<std::string> failures;
};

class EndpointClientIntegration : public ::testing::Test {
protected:
    EndpointClientIntegration() : standIn(fs::path(home.path()) / "stand-in", kKey) {}
    // Reloading the bundle undoes both overrideSettings and any setInfoValue made by a test, and
    // the CA file is cleared so no trust leaks into later tests.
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

    // The local request pointer keeps the request alive while the main loop runs for up to sixty
    // seconds. If the loop times out, the outcome holds neither a result nor a failure.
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
    testing_support::StandInProcess standIn;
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
    EXPECT_EQ(recorded[0]["user_agent"], "ZovuruApplication");
    const json& user = recorded[0]["user_data"];
    EXPECT_EQ(user["user_id"], ZovuruAsyncData::getUserId());
    EXPECT_EQ(user["platform"], "%[ios]%");
    EXPECT_EQ(user["app_identifier"], platform::Bundle::main().infoString("CFBundleIdentifier"));
    // user_data must carry exactly fourteen fields, of which the three checked above are a part.
    EXPECT_EQ(user.size(), 14u);
}

TEST_F(EndpointClientIntegration, AWrongKeyIsRefusedAndReachesTheFailureReport)
{
    platform::Bundle::main().setInfoValue("EndpointKey", kWrongKey);
    auto outcome = call("getMorsApps", json::object());
    EXPECT_TRUE(outcome->results.empty());
    // The failure report carries the method name, and nothing was recorded.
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
