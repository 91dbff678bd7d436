/*
 * Tests platform::UserDefaults, whose shared instance comes from standard() and is dropped by
 * resetStandard(), so a reset followed by standard() acts like a new process reading the file. The
 * tests cover a round trip of every value kind, saves that happen on a loop turn without
 * synchronize, reads of missing keys and of values of another kind, refusal of values holding a
 * null, clamping of far-future dates, and recovery from damaged files. Each test opens a TempHome
 * before it touches the defaults.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using platform::UserDefaults;

namespace {

// Anything not yet written to the file is lost here, as when a process ends, because only the new
// instance remains.
UserDefaults& restart()
{
    UserDefaults::resetStandard();
    return UserDefaults::standard();
}

}  // namespace

TEST(UserDefaultsTest, EveryKindSurvivesARestartAfterSynchronize)
{
    testing_support::TempHome home;
    auto& d = UserDefaults::standard();
    d.setBool("isFirstTime", true);
    d.setInteger("pageBrowseLimit", 20);
    d.setInteger("negative", -42);
    d.setDouble("ratio", 0.25);
    d.setString("DeviceToken", "0a1b2c");
    // The file check at the end of this test expects this value, counted in seconds, to appear as
    // the date element it searches for.
    d.setDate("storeDate", 1'700'000'123.0);
    d.setObject("LocalBannerAdShow", json{{"name", "house"}, {"count", 3}, {"list", {"a", "b"}}});
    ASSERT_TRUE(d.synchronize());

    auto& e = restart();
    EXPECT_TRUE(e.boolForKey("isFirstTime"));
    EXPECT_EQ(e.integerForKey("pageBrowseLimit"), 20);
    EXPECT_EQ(e.integerForKey("negative"), -42);
    EXPECT_DOUBLE_EQ(e.doubleForKey("ratio"), 0.25);
    EXPECT_EQ(e.stringForKey("DeviceToken"), "0a1b2c");
    EXPECT_EQ(e.dateForKey("storeDate"), 1'700'000'123.0);
    EXPECT_EQ(e.objectForKey("LocalBannerAdShow"), (json{{"name", "house"}, {"count", 3}, {"list", {"a", "b"}}}));

    // Dates stay dates in the file, not numbers.
    auto text = platform::files::read(UserDefaults::filePath());
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("<date>2023-11-14T22:15:23Z</date>"), std::string::npos);
}

class UserDefaultsLoopTest : public testing_support::VirtualLoopTest {
protected:
    testing_support::TempHome home;
};

TEST_F(UserDefaultsLoopTest, ChangesAreWrittenOnTheNextTurnWithoutSynchronize)
{
    auto& d = UserDefaults::standard();
    d.setString("featureAppId", "123");
    d.setInteger("ImageSaveLimit", 4);
    // Turning the loop writes the queued save, so the file now holds featureAppId and
    // ImageSaveLimit as 4.
    runUntilIdle();
    d.removeObjectForKey("featureAppId");
    d.setObject("clickLink", nullptr);  // absent already: nothing to do
    runUntilIdle();
    d.setInteger("ImageSaveLimit", 5);  // the process ends before the loop turns again

    auto& e = restart();
    EXPECT_FALSE(e.hasKey("featureAppId"));
    // The value is 4 and not 5, because the set on the line before the restart never reached a
    // loop turn.
    EXPECT_EQ(e.integerForKey("ImageSaveLimit"), 4);

    // A save queued by the instance that went must not write for the new one.
    e.setInteger("ImageSaveLimit", 6);
    // This restart drops e while its save of 6 is still queued; the loop run that follows must not
    // write it, so the next fresh instance still reads 4.
    auto& f = restart();
    runUntilIdle();
    EXPECT_EQ(restart().integerForKey("ImageSaveLimit"), 4);
    (void)f;
}

TEST(UserDefaultsTest, MissingAndOtherKindsReadAsTheirDefaultOrConversion)
{
    testing_support::TempHome home;
    auto& d = UserDefaults::standard();
    EXPECT_FALSE(d.boolForKey("none"));
    EXPECT_EQ(d.integerForKey("none"), 0);
    EXPECT_EQ(d.stringForKey("none"), std::nullopt);
    EXPECT_EQ(d.dateForKey("none"), std::nullopt);
    EXPECT_TRUE(d.objectForKey("none").is_null());

    d.setString("limit", "25abc");
    d.setString("yes", "YES");
    d.setInteger("number", 19);
    d.setObject("list", json::array({1, 2}));
    d.setDate("when", 100.5);
    // A string is read as an integer from its leading digits, so "25abc" gives 25, and "YES" reads
    // as true. A non-string reads as nullopt from stringForKey, while an integer gives its digits.
    EXPECT_EQ(d.integerForKey("limit"), 25);
    EXPECT_TRUE(d.boolForKey("yes"));
    EXPECT_EQ(d.stringForKey("number"), "19");
    EXPECT_EQ(d.integerForKey("list"), 0);
    EXPECT_EQ(d.stringForKey("list"), std::nullopt);
    EXPECT_EQ(d.dateForKey("number"), std::nullopt);
    EXPECT_EQ(d.stringForKey("when"), std::nullopt);

    // Stored again as a non-date, a key stops being a date.
    d.setInteger("when", 7);
    EXPECT_EQ(d.dateForKey("when"), std::nullopt);
    EXPECT_EQ(d.integerForKey("when"), 7);
}

TEST(UserDefaultsTest, AValueHoldingANullIsRefusedAndTheOldValueStays)
{
    testing_support::TempHome home;
    auto& d = UserDefaults::standard();
    d.setObject("LocalBannerAdShow", json{{"a", 1}});
    // setObject returns false if a null sits anywhere inside the value, including inside an array,
    // and the stored value is left unchanged.
    EXPECT_FALSE(d.setObject("LocalBannerAdShow", json{{"a", nullptr}}));
    EXPECT_FALSE(d.setObject("LocalBannerAdShow", json::array({1, nullptr})));
    EXPECT_EQ(d.objectForKey("LocalBannerAdShow"), (json{{"a", 1}}));
    EXPECT_TRUE(d.synchronize());
}

TEST(UserDefaultsTest, ADateFromAClockFarAheadDoesNotCostTheOtherKeys)
{
    testing_support::TempHome home;
    auto& d = UserDefaults::standard();
    d.setBool("isFirstTime", true);
    d.setDate("appOpenTime", 4'102'444'800.0);  // 2100-01-01
    ASSERT_TRUE(d.synchronize());

    auto& e = restart();
    EXPECT_TRUE(e.boolForKey("isFirstTime"));
    // The date is clamped to this value when written, and the other key loads normally.
    EXPECT_EQ(e.dateForKey("appOpenTime"), 3'125'790'847.0) << "the latest date the file can hold";
}

TEST(UserDefaultsTest, ADamagedFileStartsEmptyAndIsKeptAside)
{
    // Three damaged files are tried: a dict cut off after a key; a comment hiding 300000 closing
    // tags, followed by 300000 nested arrays; and a dict with 60000 keys.
    std::string hidden = "<!--", deep;
    for (int i = 0; i < 300'000; ++i) {
        hidden += "</array>";
        deep += "<array>";
    }
    std::string wide = "<plist><dict>";  // far more keys than we ever write: refused, not loaded for minutes
    for (int i = 0; i < 60'000; ++i)
        wide += "<key>k" + std::to_string(i) + "</key><true/>";
    const std::string damaged[] = {"<plist><dict><key>a</key>", hidden + "-->" + deep, wide + "</dict></plist>"};
    for (const auto& bytes : damaged) {
        // A new TempHome for each case keeps files from carrying over between cases.
        testing_support::TempHome home;
        ASSERT_TRUE(platform::files::writeAtomically(UserDefaults::filePath(), bytes));
        auto& d = restart();
        EXPECT_FALSE(d.hasKey("a"));
        // A file that cannot be loaded is kept next to the defaults file under the .damaged
        // suffix, the defaults start empty, and saving still works.
        EXPECT_TRUE(platform::files::exists(UserDefaults::filePath() + ".damaged"));
        d.setBool("b", true);
        EXPECT_TRUE(d.synchronize());
        EXPECT_TRUE(restart().boolForKey("b"));
    }
}
