// The real program, headless, on a fresh app home against the endpoint stand-in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// Each test gets a fresh app home inside its own scratch directory, and the destructor resets the
// database singleton that the catalogue test opens.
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
    // This is the app's SQLite store under its caches directory, read after the app has exited.
    fs::path storeFile() const { return appHome / "Library/Caches/RUVuziveziv.sqlite"; }

    testing_support::TempHome scratch;  // also keeps this process's own defaults out of the way
    fs::path appHome;
};

// Collects the distinct method names across the recorded requests; a request without one adds the
// empty string.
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
            // All three catalogue and settings calls must have been recorded within sixty seconds.
            auto m = methods(standIn.requests());
            return m.count("gethdCategories") && m.count("getAppSettings") && m.count("getMorsApps");
        },
        60))
        << "recorded: " << nlohmann::json(methods(standIn.requests())).dump();
    // The app is stopped only after it has written SYNC_TIME to its defaults.
    ASSERT_TRUE(testing_support::waitFor([&] { return defaults().contains("SYNC_TIME"); }, 60)) << defaults().dump();

    EXPECT_EQ(app.stop(), 0);
    // The stay-time statistics call is expected only once the app has been stopped, at its end.
    EXPECT_TRUE(methods(standIn.requests()).count("intsertUserStatistics"));

    // The store holds the stand-in's active groups with their active categories.
    auto served = endpoint::SampleCatalogue::loadOrCreate(fs::path(scratch.path()) / "endpoint" / "catalogue.json")
                      .groups("https://unused");
    std::vector<std::string> expected;
    for (const auto& g : served)
        if (g.value("is_active", "") == "1")
            expected.push_back(g.value("name", ""));
    // Opens the store the app left behind and lists its sections by name.
    auto sections = RUVuzivezivDB(storeFile().string()).getRuVuzivezivsCategories();
    std::vector<std::string> stored;
    for (const auto& s : sections)
        stored.push_back(s.value("name", ""));
    // Both lists are sorted so that storage order does not matter, while duplicates still count.
    std::sort(expected.begin(), expected.end());
    std::sort(stored.begin(), stored.end());
    // Without this check, an empty catalogue on both sides would pass the equality test.
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(defaults().value("isFirstTime", false), true);
}

// The launch files come from outside: what would crash the app or never end is refused at once,
// with a message, before the app starts.
TEST_F(AppRun, LaunchFilesThatCannotBeReadSafelyAreRefusedWithAMessage)
{
    const fs::path dir = scratch.path();
    const std::string deep = (dir / "deep.json").string();
    // This is valid JSON with an aps dictionary, whose x field holds 100000 nested arrays; only
    // its depth is wrong.
    std::ofstream(deep) << R"({"aps":{"type":1},"x":)" << std::string(100000, '[') << std::string(100000, ']') << "}";
    const std::string fifo = (dir / "fifo").string();
    // The FIFO has no writer, so opening it for reading would block; /dev/zero never ends. Both
    // must be refused as non-regular files.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // nobody writes it
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--notification", deep}, "the notification file \"" + deep + "\" is nested too deeply"},
        {{"--notification", fifo}, "cannot read the notification file \"" + fifo + "\" (not a regular file)"},
        {{"--notification", "/dev/zero"}, "cannot read the notification file \"/dev/zero\" (not a regular file)"},
        {{"--settings", fifo}, "cannot read the settings file \"" + fifo + "\" (not a regular file)"},
        {{"--settings", "/dev/zero"}, "cannot read the settings file \"/dev/zero\" (not a regular file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = {(testing_support::buildDirectory() / "hdwallpapers").string(), "--headless",
                                          "--home", appHome.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string err = (dir / "stderr.txt").string();
        testing_support::ChildProcess app(args, {.stdoutPath = "/dev/null", .stderrPath = err});
        ASSERT_TRUE(app.started());
        // Ending within thirty seconds shows that the app refused the file rather than blocking on
        // it.
        EXPECT_TRUE(testing_support::waitFor([&] { return app.ended(); }, 30));
        // Refused launch files give exit status 2, not the 0 of a normal run.
        EXPECT_EQ(app.stop(), 2);
        std::ifstream in(err);
        const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The message must quote the offending path exactly as given on the command line.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}
