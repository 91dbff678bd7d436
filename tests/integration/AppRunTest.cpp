// The real program, headless, on a fresh app home against the endpoint stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/BuildDirectory.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempHome.h"
#include "tools/endpoint-server/EndpointStandIn.h"
#include "tools/endpoint-server/SampleCatalogue.h"

namespace fs = std::filesystem;

namespace {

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
    testing_support::ChildProcess app({(testing_support::buildDirectory() / "hdwallpapers").string(), "--headless",
                                       "--home", appHome.string(), "--settings", standIn.settingsFile().string()},
                                      {.stdoutPath = "/dev/null"});
    ASSERT_TRUE(app.started());

    // Requests are recorded only when their token checks out.
    EXPECT_TRUE(testing_support::waitFor(
        [&] {
            auto m = methods(standIn.requests());
            return m.count("gethdCategories") && m.count("getAppSettings") && m.count("getMorsApps");
        },
        60))
        << "recorded: " << nlohmann::json(methods(standIn.requests())).dump();
    ASSERT_TRUE(testing_support::waitFor([&] { return defaults().contains("SYNC_TIME"); }, 60)) << defaults().dump();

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
