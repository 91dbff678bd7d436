/*
 * Tests the Zovuru service. Starting it stores the open time, makes the cache folder and sends two
 * requests. Every settings reply, in any order, goes through returnResult, which stores a switch
 * and a limit in user defaults, writes sorted, filtered and trimmed lists to cache files,
 * schedules local notifications and posts bannerUpdateList. The fixture counts those posts and
 * answers the can-open-URL check from the installed set, so a test can mark apps as present.
 * Stay-time reports count from the last start or report, and mistyped parts of a reply are skipped
 * without touching the rest.
 */
#include "services/Zovuru.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "tests/services/ServicesFixture.h"

using platform::UserDefaults;

namespace {

// On top of the shared services fixture, it counts bannerUpdateList posts and replaces the URL
// check with a lookup in installed.
class ZovuruTest : public ServicesFixture {
protected:
    ZovuruTest()
    {
        platform::NotificationCenter::defaultCenter().addObserver(this, "bannerUpdateList",
                                                                  [this](const std::string&) { ++bannerPosts; });
        Zovuru::setCanOpenUrlCheck([this](const std::string& url) { return installed.count(url) > 0; });
    }
    // Removes the observer and the URL check, so later tests see neither this fixture's counter
    // nor its installed set.
    ~ZovuruTest() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        Zovuru::setCanOpenUrlCheck(nullptr);
        platform::Application::reset();
    }

    // Feeds a parsed reply straight to the handler, as if a request had returned it.
    void handle(const char* reply) { Zovuru::sharedZovuru()->returnResult(json::parse(reply)); }
    static json list(const std::string& name) { return ReadNWrite::readFromDoucmentDirectory(name); }
    // Pulls one key from each record as text, so numbers and strings compare alike; a missing key
    // is passed as null.
    static std::vector<std::string> column(const json& records, const char* key)
    {
        std::vector<std::string> out;
        for (const auto& r : records)
            out.push_back(platform::JsonValue::textValue(r.value(key, json())));
        return out;
    }

    UserDefaults& defaults() { return UserDefaults::standard(); }

    int bannerPosts = 0;
    std::set<std::string> installed;
};

}  // namespace

TEST_F(ZovuruTest, StartNotesTheTimeMakesTheFolderAndAsksForSettingsThenMoreApps)
{
    // Removing the cache folder first shows that start creates it.
    std::filesystem::remove_all(ReadNWrite::cacheFolderPath());
    Zovuru::startWithApplicationId("1000000001");

    // The open time is the clock's current time, and stay time counts from it.
    EXPECT_EQ(defaults().dateForKey("appOpenTime"), platform::Dates::now());
    EXPECT_TRUE(platform::files::isDirectory(ReadNWrite::cacheFolderPath()));
    // Exactly two requests: settings first, then more apps, both with an empty appData object.
    ASSERT_EQ(fake->count(), 2u);
    EXPECT_EQ(method(0), "getAppSettings");
    EXPECT_EQ(method(1), "getMorsApps");
    EXPECT_EQ(appData(0), json::object());
    EXPECT_EQ(appData(1), json::object());

    // Both replies reach the one handler, in whatever order they come.
    fake->respond(1, 200, R"({"status":200,"data":{"homeNLockScreen":[{"is_active":"1","pageBrowseLimit":"9"}]}})");
    fake->respond(0, 200, R"({"status":"200","data":{"bannerAd":[{"advertiser_name":"admob","priority_serial":"1"}]}})");
    runUntilIdle();
    EXPECT_EQ(defaults().integerForKey("pageBrowseLimit"), 9);
    EXPECT_EQ(list("BannerAdAdvitiserList").size(), 1u);
    EXPECT_EQ(bannerPosts, 1);
}

TEST_F(ZovuruTest, ADisplayNameLeadingOutOfTheCachesOrOntoTheStoreMakesTheBundledFolder)
{
    const std::string bundled = platform::Bundle::main().bundledInfoString("CFBundleDisplayName");
    // Empty, parent-directory, escaping and .sqlite-journal names must all fall back to the
    // bundled name for the folder.
    for (const char* name : {"", "..", "../../escape", "RUVuziveziv.sqlite-journal"}) {
        platform::Bundle::main().setInfoValue("CFBundleDisplayName", name);
        // The bundled folder is deleted on each pass, so the check sees it made anew.
        std::filesystem::remove_all(platform::files::join(ReadNWrite::getPath(), bundled));
        Zovuru::startWithApplicationId("1000000001");
        EXPECT_TRUE(platform::files::isDirectory(platform::files::join(ReadNWrite::getPath(), bundled))) << name;
        EXPECT_FALSE(platform::files::exists(platform::files::join(home.path(), "escape"))) << name;
        EXPECT_FALSE(platform::files::exists(platform::files::join(ReadNWrite::getPath(), "RUVuziveziv.sqlite-journal")));
        // A list written after start must land inside the folder, not at the root, and still be
        // readable.
        handle(R"({"bannerAd":[{"advertiser_name":"admob","priority_serial":"1"}]})");
        EXPECT_FALSE(platform::files::exists(platform::files::join(ReadNWrite::getPath(), "BannerAdAdvitiserList"))) << name;
        EXPECT_FALSE(list("BannerAdAdvitiserList").is_null()) << name;
    }
    // Reloading undoes the overridden display name for later tests.
    platform::Bundle::main().reload();
}

TEST_F(ZovuruTest, StayTimeCountsFromTheLastStartAndCarriesTheTokenWhenThereIsOne)
{
    advance(50);
    Zovuru::insertUserStayTime();
    ASSERT_EQ(fake->count(), 1u);
    EXPECT_EQ(appData(0), json({{"stayTime", "0.000000"}})) << "never started: nothing to count from";

    // Start adds two requests, so this report is the fourth, at index 3.
    Zovuru::startWithApplicationId("1000000001");
    advance(12.5);
    Zovuru::insertUserStayTime();
    ASSERT_EQ(fake->count(), 4u);
    EXPECT_EQ(method(3), "intsertUserStatistics");
    // Stay time is written with six decimals: 12.5 s becomes "12.500000".
    EXPECT_EQ(appData(3), json({{"stayTime", "12.500000"}}));

    defaults().setString("DeviceToken", "ab12cd");
    // A new start resets the count, so only the 3 s since it are reported, as the seventh request
    // after two more start requests.
    Zovuru::startWithApplicationId("1000000001");
    advance(3);
    Zovuru::insertUserStayTime();
    ASSERT_EQ(fake->count(), 7u);
    EXPECT_EQ(appData(6), json({{"stayTime", "3.000000"}, {"DeviceToken", "ab12cd"}}));
}

TEST_F(ZovuruTest, AClockSetBackDuringTheStayReportsNoNegativeTime)
{
    Zovuru::startWithApplicationId("1000000001");
    // Two days back puts now before the open time; the report gives zero, not a negative time.
    clock().set(clock().now() - 2 * 86400.0);
    Zovuru::insertUserStayTime();
    ASSERT_EQ(fake->count(), 3u);
    EXPECT_EQ(appData(2), json({{"stayTime", "0.000000"}}));
}

TEST_F(ZovuruTest, AReportedStretchIsNotReportedAgain)
{
    // Quitting from the foreground reports on the way to the background and again at the end.
    Zovuru::startWithApplicationId("1000000001");
    advance(20);
    Zovuru::insertUserStayTime();
    advance(0.25);
    // Each report moves the open time to now, so the second covers only the 0.25 s since the
    // first.
    Zovuru::insertUserStayTime();
    ASSERT_EQ(fake->count(), 4u);
    EXPECT_EQ(appData(2), json({{"stayTime", "20.000000"}}));
    EXPECT_EQ(appData(3), json({{"stayTime", "0.250000"}}));
    EXPECT_EQ(defaults().dateForKey("appOpenTime"), platform::Dates::now());
}

TEST_F(ZovuruTest, HomeAndLockSwitchFollowsOnlyZeroOrOneButTheLimitIsAlwaysStored)
{
    // The switch changes only for the strings "0" and "1"; "2" and the number 1 keep the old
    // value. The limit comes from a number or a string's leading digits, "30abc" giving 30, and a
    // missing limit stores 0.
    const struct {
        const char* reply;
        bool before, after;
        long long limit;
    } cases[] = {
        {R"({"homeNLockScreen":[{"is_active":"1"}]})", false, true, 0},
        {R"({"homeNLockScreen":[{"is_active":"0","pageBrowseLimit":"15"}]})", true, false, 15},
        {R"({"homeNLockScreen":[{"is_active":"2","pageBrowseLimit":7}]})", true, true, 7},
        {R"({"homeNLockScreen":[{"is_active":"2","pageBrowseLimit":7}]})", false, false, 7},
        {R"({"homeNLockScreen":[{"is_active":1,"pageBrowseLimit":"30abc"}]})", false, false, 30},
    };
    for (const auto& c : cases) {
        defaults().setBool("homeNLockScreenStatusKey", c.before);
        // 99 is reset on each pass, so a stored 0, 15, 7 or 30 can only have come from the reply.
        defaults().setInteger("pageBrowseLimit", 99);
        handle(c.reply);
        EXPECT_EQ(defaults().boolForKey("homeNLockScreenStatusKey"), c.after) << c.reply;
        EXPECT_EQ(defaults().integerForKey("pageBrowseLimit"), c.limit) << c.reply;
    }
}

TEST_F(ZovuruTest, AdListsAreSortedStablyWithOneNoticeAndFilteredForTheDevice)
{
    // String and number serials are compared as numbers; b and b2, both at 2, keep their reply
    // order.
    handle(R"({"bannerAd":[{"advertiser_name":"c","priority_serial":"3"},{"advertiser_name":"a","priority_serial":1},
                           {"advertiser_name":"b","priority_serial":"2"},{"advertiser_name":"b2","priority_serial":"2"}]})");
    EXPECT_EQ(column(list("BannerAdAdvitiserList"), "advertiser_name"), (std::vector<std::string>{"a", "b", "b2", "c"}));
    EXPECT_EQ(bannerPosts, 1);
    // A full-view list alone posts no banner notice.
    handle(R"({"fullViewAd":[{"advertiser_name":"admob","priority_serial":"1"}]})");
    EXPECT_EQ(bannerPosts, 1) << "no banner list, no notice";

    const char* reply = R"({"fullViewAd":[{"advertiser_name":"iAd","priority_serial":"2"},
                                          {"advertiser_name":"mobclix","priority_serial":"1"},
                                          {"advertiser_name":"revmob","priority_serial":"3"}]})";
    // Which entries each device keeps: the tablet drops serial 1, phone-4 drops serial 2, and the
    // rest stay in serial order.
    const std::pair<const char*, std::vector<std::string>> devices[] = {
        {"tablet", {"iAd", "revmob"}},
        {"phone-4", {"mobclix", "revmob"}},
    };
    for (const auto& [device, kept] : devices) {
        platform::Device::select(device);
        handle(reply);
        EXPECT_EQ(column(list("fullViewAdComanySerialList"), "advertiser_name"), kept) << device;
    }
    platform::Device::select("tablet");
    // When filtering leaves nothing, an empty array is still written over the previous list.
    handle(R"({"fullViewAd":[{"advertiser_name":"mobclix","priority_serial":"1"}]})");
    EXPECT_EQ(list("fullViewAdComanySerialList"), json::array()) << "written also when nothing is left";
}

TEST_F(ZovuruTest, ListsLongerThanAnyRealOneAreCutToTheirFirstEntries)
{
    json data = {{"bannerAd", json::array()}, {"fullViewAd", json::array()}, {"textAd", json::array()},
                 {"featureApp", json::array()}, {"moreApps", {{"results", json::array()}}}};
    for (int i = 0; i < 1000; ++i) {
        // The highest priorities come last in the reply: the cut happens after sorting.
        const std::string serial = std::to_string(1000 - i), n = std::to_string(i);
        data["bannerAd"].push_back({{"advertiser_name", "admob"}, {"priority_serial", serial}});
        data["fullViewAd"].push_back({{"advertiser_name", "playhaven"}, {"priority_serial", serial}});
        data["textAd"].push_back({{"appId", n}, {"app_urlscheme", "s" + n}});
        data["featureApp"].push_back({{"appId", n}, {"app_urlscheme", "s" + n}});
        data["moreApps"]["results"].push_back({{"artworkUrl60", "https://x/" + n}, {"bundleId", "b" + n}});
    }
    Zovuru::sharedZovuru()->returnResult(data);
    // Ad lists keep 32 entries, text and featured lists 200. Serials run from 1000 down to 1, so
    // after sorting the 32nd kept entry has serial 32. Text and featured lists keep reply order,
    // ending at appId 199. More apps drops the first record, so its 200 kept entries end at b200.
    const std::tuple<const char*, const char*, std::size_t, std::string> cases[] = {
        {"BannerAdAdvitiserList", "priority_serial", 32, "32"},
        {"fullViewAdComanySerialList", "priority_serial", 32, "32"},
        {"textAdList", "appId", 200, "199"},
        {"featureAdList", "appId", 200, "199"},
        {"moreAppsDataList", "bundleId", 200, "b200"},  // the first record is the publisher's
    };
    for (const auto& [name, key, size, last] : cases) {
        const json stored = list(name);
        ASSERT_EQ(stored.size(), size) << name;
        EXPECT_EQ(platform::JsonValue::textValue(stored.back()[key]), last) << name;
    }
}

TEST_F(ZovuruTest, CachedEntriesKeepOnlyTheKeysTheAppReads)
{
    // An entry as wide as the reply allows must not make a cache file, and every read of it, as wide.
    json extra = json::object();
    for (int i = 0; i < 20'000; ++i)
        extra["k" + std::to_string(i)] = "v";
    auto wide = [&](json entry) {
        entry.update(extra);
        return entry;
    };
    // The second banner entry has a list as its name, so it is dropped.
    json data = {
        {"bannerAd", {wide({{"advertiser_name", "admob"}, {"priority_serial", "1"}}),
                      {{"advertiser_name", json::array({"iad"})}, {"priority_serial", "2"}}}},
        {"fullViewAd", {wide({{"advertiser_name", "revmob"}, {"priority_serial", 1}})}},
        {"textAd", {wide({{"appId", "3"}, {"app_urlscheme", "other"}})}},
        {"featureApp", {wide({{"appId", "8"}, {"app_itunesLink", "https://store/8"}, {"app_urlscheme", "feat"},
                              {"imagelink", "https://img.test/f.png"}, {"cancel_position", "left"}})}},
    };
    Zovuru::sharedZovuru()->returnResult(data);
    EXPECT_EQ(list("BannerAdAdvitiserList"), json::parse(R"([{"advertiser_name":"admob","priority_serial":"1"}])"))
        << "an entry whose read value is a list is no entry";
    // A number serial is stored as a number, the type it arrived in.
    EXPECT_EQ(list("fullViewAdComanySerialList"), json::parse(R"([{"advertiser_name":"revmob","priority_serial":1}])"));
    EXPECT_EQ(list("textAdList"), json::parse(R"([{"appId":"3","app_urlscheme":"other"}])"));
    EXPECT_EQ(list("featureAdList"), json::parse(R"([{"appId":"8","app_itunesLink":"https://store/8","app_urlscheme":"feat",
                                                     "imagelink":"https://img.test/f.png","cancel_position":"left"}])"));
}

TEST_F(ZovuruTest, TextAdsForTheAppItselfOrInstalledAppsAreDropped)
{
    // The reply gives the app's own id as a number, and it must still match the stored string.
    defaults().setString("applicationId", "1000000001");
    // A text ad's app counts as installed when its scheme plus "://" is openable.
    installed = {"installed://"};
    handle(R"({"textAd":[{"appId":1000000001,"app_urlscheme":"self"},{"appId":"2","app_urlscheme":"installed"},
                         {"appId":"3","app_urlscheme":"other"}]})");
    EXPECT_EQ(list("textAdList"), json::parse(R"([{"appId":"3","app_urlscheme":"other"}])"));
    // A list holding only the app itself leaves an empty array, which is still written.
    handle(R"({"textAd":[{"appId":"1000000001"}]})");
    EXPECT_EQ(list("textAdList"), json::array());
}

TEST_F(ZovuruTest, MoreAppsSkipTheFirstRecordAndTheAppItselfAndPutInstalledAppsLast)
{
    defaults().setString("applicationId", "1000000001");
    auto record = [](const std::string& id, const std::string& bundle) {
        return json{{"bundleId", bundle},         {"artworkUrl60", "https://x/" + id + ".png"},
                    {"primaryGenreName", "Games"}, {"trackCensoredName", "App " + id},
                    {"formattedPrice", "Free"},    {"trackViewUrl", "https://store/app" + id + "?mt=8&uo=4&x=1&uo=4"},
                    {"trackId", std::stoll(id)}};
    };
    // One record caches nothing, since the first record is always skipped.
    json one = {{"moreApps", {{"results", json::array({record("5", "org.five")})}}}};
    Zovuru::sharedZovuru()->returnResult(one);
    EXPECT_FALSE(cached("moreAppsDataList")) << "one record is only the publisher's";

    installed = {"org.two.Schemes://"};
    // After the publisher's record is skipped and the app itself dropped, the installed org.two
    // moves to the end.
    json results = json::array({record("9", "org.publisher"), record("2", "org.two"), record("1000000001", "org.self"),
                                record("3", "org.three")});
    results.push_back({{"bundleId", "org.four"}, {"artworkUrl60", "https://x/4.png"}});  // ends after "urlSchemes"
    Zovuru::sharedZovuru()->returnResult({{"moreApps", {{"results", results}}}});

    const json stored = list("moreAppsDataList");
    EXPECT_EQ(column(stored, "bundleId"), (std::vector<std::string>{"org.three", "org.four", "org.two"}));
    // Records are stored under the app's own keys; every uo=4 pair is removed from the store link,
    // and trackId becomes appId.
    EXPECT_EQ(stored[0], json::parse(R"({"appIcon":"https://x/3.png","bundleId":"org.three","urlSchemes":"org.three.Schemes",
        "categoryName":"Games","name":"App 3","actionUrl":"https://store/app3?mt=8&x=1","price":"Free","appId":3})"));
    // A record with only a bundle id and artwork keeps just those, plus the derived scheme.
    EXPECT_EQ(stored[1], json::parse(R"({"appIcon":"https://x/4.png","bundleId":"org.four","urlSchemes":"org.four.Schemes"})"));
}

TEST_F(ZovuruTest, AnInstalledFeaturedAppKeepsTheOldCacheElseItsPictureIsFetchedAfresh)
{
    // An older cached list and picture, which the installed case must leave as they are.
    ReadNWrite::writeToDucumentDirectory("featureAdList", json::parse(R"([{"appId":"old"}])"));
    platform::files::writeAtomically(cacheFile("featureAppImage"), pngBytes());
    const char* reply = R"({"featureApp":[{"appId":"8","app_urlscheme":"feat","imagelink":"https://img.test/f.png",
                                           "app_itunesLink":"https://store/8","cancel_position":"left"},{"appId":"9"}]})";
    // The featured app is installed: the old list and picture stay and no download starts.
    installed = {"feat://"};
    handle(reply);
    EXPECT_EQ(column(list("featureAdList"), "appId"), (std::vector<std::string>{"old"}));
    EXPECT_TRUE(cached("featureAppImage"));
    EXPECT_EQ(fake->count(), 0u);

    // Not installed: the new list replaces the old one, the old picture is deleted and the image
    // link is requested.
    installed.clear();
    handle(reply);
    EXPECT_EQ(column(list("featureAdList"), "appId"), (std::vector<std::string>{"8", "9"}));
    EXPECT_FALSE(cached("featureAppImage")) << "deleted before the download";
    ASSERT_EQ(fake->count(), 1u);
    EXPECT_EQ(fake->request(0).url, "https://img.test/f.png");
    // The downloaded bytes become the new cached picture.
    fake->respond(0, 200, pngBytes(6));
    runUntilIdle();
    EXPECT_EQ(platform::files::read(cacheFile("featureAppImage")), pngBytes(6));
}

TEST_F(ZovuruTest, RemindersComeFromANonEmptyLocalPushListOnly)
{
    // One non-empty localPush entry schedules one notification.
    handle(R"({"localPush":[{"1":[{"body":"Hi","localPushId":"7"}]}]})");
    ASSERT_EQ(platform::Application::shared().scheduledLocalNotifications().size(), 1u);
    // An empty list and a reply with no localPush both leave the scheduled count at 1.
    handle(R"({"localPush":[]})");
    handle(R"({"homeNLockScreen":[{"is_active":"1"}]})");
    EXPECT_EQ(platform::Application::shared().scheduledLocalNotifications().size(), 1u);
}

TEST_F(ZovuruTest, MistypedPartsAndRecordsAreSkippedAndTheRestStillHandled)
{
    // Earlier values that skipped parts must leave untouched.
    defaults().setBool("homeNLockScreenStatusKey", true);
    defaults().setInteger("pageBrowseLimit", 20);
    ReadNWrite::writeToDucumentDirectory("fullViewAdComanySerialList", json::parse(R"([{"advertiser_name":"old"}])"));
    // Each part has a wrong type: a string where a record is expected, a string or object where an
    // array is expected, non-records or null values inside lists.
    handle(R"({"homeNLockScreen":["0"],
               "bannerAd":"admob",
               "fullViewAd":[null, 5, {"advertiser_name":null}],
               "textAd":{"appId":"2"},
               "moreApps":[1,2,3],
               "featureApp":[{"appId":"8","app_urlscheme":"x","imagelink":7,"cancel_position":null},{"appId":"9"}],
               "localPush":"soon"})");
    // The skipped switch, limit, old cache files and notice count all stay as they were.
    EXPECT_TRUE(defaults().boolForKey("homeNLockScreenStatusKey"));
    EXPECT_EQ(defaults().integerForKey("pageBrowseLimit"), 20);
    EXPECT_FALSE(cached("BannerAdAdvitiserList"));
    EXPECT_EQ(bannerPosts, 0);
    EXPECT_EQ(column(list("fullViewAdComanySerialList"), "advertiser_name"), (std::vector<std::string>{"old"}));
    EXPECT_FALSE(cached("textAdList"));
    EXPECT_FALSE(cached("moreAppsDataList"));
    // The record holding a null goes; the next one becomes the featured app, with no picture link to load.
    EXPECT_EQ(column(list("featureAdList"), "appId"), (std::vector<std::string>{"9"}));
    EXPECT_EQ(fake->count(), 0u);

    // An array, a string, null or a number at the top is not a dictionary and is ignored entirely.
    for (const char* other : {R"([{"bannerAd":[{"advertiser_name":"a"}]}])", R"("text")", "null", "200"})
        handle(other);
    EXPECT_FALSE(cached("BannerAdAdvitiserList")) << "only a dictionary is a settings reply";
}
