// The settings object with the real client against the endpoint stand-in, in this process, over
// loopback HTTPS: start, replies into cache files and user defaults, then the stay-time report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "services/EndpointSettings.h"
#include "services/Zovuru.h"
#include "services/util/ReadNWrite.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"
#include "tools/endpoint-server/EndpointStandIn.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "6D1E0F2A-3B4C-4D5E-8F90-A1B2C3D4E5F6";

class ZovuruIntegrationTest : public ::testing::Test {
protected:
    ZovuruIntegrationTest() : standIn(fs::path(home.path()) / "stand-in", kKey)
    {
        platform::Bundle::main().overrideSettings(standIn.settingsFile().string());
        EndpointSettings::apply();
    }
    ~ZovuruIntegrationTest() override
    {
        testing_support::cancelRunningLoads();
        standIn.stop();
        platform::Application::reset();
        platform::UrlLoader::setTrustedCaFile("");
        platform::Bundle::main().reload();
    }

    // Runs the main loop until `done` returns true or the limit of 30 passes.
    static bool waitFor(const std::function<bool()>& done)
    {
        return platform::RunLoop::main().runUntil(done, 30);
    }
    std::vector<std::string> methods() const
    {
        std::vector<std::string> out;
        for (const auto& r : standIn.requests())
            out.push_back(r.value("method", ""));
        return out;
    }
    // Takes `advertiser_name`, falling back to `bundleId` and then "", so ad-company lists and app
    // lists can be checked with one helper.
    static std::vector<std::string> names(const json& list)
    {
        std::vector<std::string> out;
        for (const auto& r : list)
            out.push_back(r.value("advertiser_name", r.value("bundleId", "")));
        return out;
    }

    testing_support::TempHome home;
    endpoint::EndpointStandIn standIn;
};

}  // namespace

TEST_F(ZovuruIntegrationTest, StartFillsCacheAndDefaultsFromTheRepliesAndTheStayTimeIsRecorded)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("DeviceToken", "0f1e2d3c");
    // The device token is stored before start, so the later stay-time report can carry it.
    Zovuru::startWithApplicationId(platform::Bundle::main().infoString("APP id"));

    auto cachedFile = [](const char* name) { return platform::files::exists(ReadNWrite::cacheFilePath(name)); };
    ASSERT_TRUE(waitFor([&] {
        return cachedFile("moreAppsDataList") && cachedFile("featureAdList") && cachedFile("featureAppImage");
    })) << "stand-in saw: " << testing::PrintToString(methods());
    // Both requests are in flight at once; the stand-in records them as it answers.
    EXPECT_THAT(methods(), testing::UnorderedElementsAre("getAppSettings", "getMorsApps"));

    // Each of these values comes from the two replies and is stored by start in user defaults,
    // cache files or scheduled notifications.
    EXPECT_TRUE(defaults.boolForKey("homeNLockScreenStatusKey"));
    EXPECT_EQ(defaults.integerForKey("pageBrowseLimit"), 20);
    EXPECT_EQ(names(ReadNWrite::readFromDoucmentDirectory("BannerAdAdvitiserList")),
              (std::vector<std::string>{"iad", "admob", "lumvo"}));
    EXPECT_EQ(names(ReadNWrite::readFromDoucmentDirectory("fullViewAdComanySerialList")),
              (std::vector<std::string>{"zovuru", "revmob", "mobclix"}));
    EXPECT_EQ(ReadNWrite::readFromDoucmentDirectory("textAdList").size(), 1u);
    EXPECT_EQ(names(ReadNWrite::readFromDoucmentDirectory("moreAppsDataList")),
              (std::vector<std::string>{"com.example.starpuzzle", "com.example.nightsky", "com.example.tides",
                                        "com.example.pocketsketch"}));
    EXPECT_TRUE(platform::Image::fromFile(ReadNWrite::cacheFilePath("featureAppImage")));
    EXPECT_EQ(platform::Application::shared().scheduledLocalNotifications().size(), 2u);

    // Sends a third request. The report is the last one recorded, and its stay time travels as a
    // string that parses to a non-negative number.
    Zovuru::insertUserStayTime();
    ASSERT_TRUE(waitFor([&] { return standIn.requests().size() == 3; }));
    const json report = standIn.requests().back();
    EXPECT_EQ(report["method"], "intsertUserStatistics");
    EXPECT_EQ(report["app_data"]["DeviceToken"], "0f1e2d3c");
    EXPECT_TRUE(report["app_data"]["stayTime"].is_string());
    EXPECT_GE(std::stod(report["app_data"]["stayTime"].get<std::string>()), 0.0);
}
