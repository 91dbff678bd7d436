/*
 * Tests how LocalPushNotificationController turns a list of day offsets, each with candidate
 * texts, into scheduled local reminders. The fixture freezes a virtual clock, scripts the random
 * numbers that pick one text per day, and reads back what the application has pending. Teardown
 * removes the scripted source and resets the application, so pending reminders do not reach the
 * next test.
 */
#include "services/LocalPushNotificationController.h"

#include <gtest/gtest.h>

#include "platform/foundation/Dates.h"
#include "platform/foundation/RandomSource.h"
#include "platform/ui/Application.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using platform::Dates;

namespace {

class LocalPushNotificationControllerTest : public testing_support::VirtualLoopTest {
protected:
    // The .75 fraction shows that fire dates are rounded down to a whole second.
    LocalPushNotificationControllerTest() { clock().set(1'700'000'000.75); }
    ~LocalPushNotificationControllerTest() override
    {
        platform::RandomSource::install(nullptr);
        platform::Application::reset();
    }

    void random(std::vector<std::uint32_t> values)
    {
        platform::RandomSource::install(std::make_shared<platform::ScriptedRandomSource>(std::move(values)));
    }
    static std::vector<std::string> bodies()
    {
        std::vector<std::string> out;
        for (const auto& n : platform::Application::shared().scheduledLocalNotifications())
            out.push_back(n.alertBody);
        return out;
    }

    testing_support::TempHome home;
};

}  // namespace

TEST_F(LocalPushNotificationControllerTest, OneReminderPerDayAtThisTimeOfDayReplacingWhatWasPending)
{
    // Three reminders are pending beforehand, and only two remain after the call, so earlier ones
    // are replaced rather than added to.
    for (int i = 0; i < 3; ++i)
        LocalPushNotificationController::setLocalNotitfication_body_withLocalPushId(2, "old", "0");
    random({5, 2});  // 5 % 3 = 2, 2 % 2 = 0
    LocalPushNotificationController::setVariousDateNotitfication(json::parse(R"([
        {"1": [{"body":"a1","localPushId":"11"},{"body":"a2","localPushId":"12"},{"body":"a3","localPushId":13}]},
        {"7": [{"body":"b1","localPushId":"21"},{"body":"b2","localPushId":"22"}]}])"));

    const auto pending = platform::Application::shared().scheduledLocalNotifications();
    ASSERT_EQ(pending.size(), 2u);
    const double now = Dates::now();
    EXPECT_EQ(pending[0].fireDate, std::floor(Dates::addingDays(now, 1)));
    EXPECT_EQ(pending[1].fireDate, std::floor(Dates::addingDays(now, 7)));
    EXPECT_EQ(Dates::components(pending[1].fireDate).hour, Dates::components(now).hour);
    EXPECT_EQ(pending[0].alertBody, "a3");
    // Entry a3's localPushId was the JSON number 13, and it stays a number in userInfo.
    EXPECT_EQ(pending[0].userInfo, json({{"localPushId", 13}}));
    EXPECT_EQ(pending[1].alertBody, "b1");
    EXPECT_EQ(pending[1].alertAction, "View");
    EXPECT_EQ(pending[1].soundName, "sms-received");
    EXPECT_EQ(pending[1].badgeNumber, 1);
    EXPECT_EQ(pending[1].repeatInterval, 0);
    EXPECT_EQ(pending[1].timeZone, Dates::timeZoneName());
}

TEST_F(LocalPushNotificationControllerTest, UnusableDaysAreSkippedAndOddOffsetsStillSchedule)
{
    // Each surviving day has one usable text, so even the largest value picks it.
    random({0xFFFFFFFFu});
    // Non-objects, empty or non-array lists and null entries give no reminder. The key "soon"
    // fires at the current second, "-1" fires a day in the past, and the huge offset fires far
    // ahead.
    LocalPushNotificationController::setVariousDateNotitfication(json::parse(R"([
        {}, {"3": []}, {"4": "text"}, {"5": [null]}, 17,
        {"2": [{"body":"only"}]},
        {"soon": [{"body":"now","localPushId":"x"}]},
        {"-1": [{"body":"past"}]},
        {"99999999999": [{"body":"far"}]}])"));
    // Pending reminders are listed by fire date.
    EXPECT_EQ(bodies(), (std::vector<std::string>{"past", "now", "only", "far"}));
    const auto pending = platform::Application::shared().scheduledLocalNotifications();
    EXPECT_LT(pending[0].fireDate, Dates::now());
    EXPECT_EQ(pending[1].fireDate, std::floor(Dates::now()));
    // Without a localPushId, the reminder's userInfo is an empty object.
    EXPECT_EQ(pending[2].userInfo, json::object());
    EXPECT_GT(pending[3].fireDate, Dates::addingDays(Dates::now(), 36000));
}

TEST_F(LocalPushNotificationControllerTest, ALongListKeepsTheSoonestSixtyFourAndDaysWithoutTextAreLeftOut)
{
    random({0});
    json list = json::array();
    // Days run from 2000 down to 3 in reverse, so the kept set must come from sorting by date, not
    // from list order.
    for (int day = 2000; day >= 3; --day)
        list.push_back({{std::to_string(day), json::array({{{"body", "day " + std::to_string(day)}}})}});
    // Day 1 has no text and day 2 has an empty one; neither is scheduled, so the 64 kept run from
    // day 3 to day 66.
    list.push_back({{"1", json::array({{{"localPushId", "no text"}}})}});
    list.push_back({{"2", json::array({{{"body", ""}, {"localPushId", "empty text"}}})}});
    LocalPushNotificationController::setVariousDateNotitfication(list);

    std::vector<std::string> soonest;
    for (int day = 3; day < 3 + 64; ++day)
        soonest.push_back("day " + std::to_string(day));
    EXPECT_EQ(bodies(), soonest);
}

TEST_F(LocalPushNotificationControllerTest, TheRandomPickIsAmongTheTextsSoADayWithOneKeepsItsReminder)
{
    random({1});  // picks the second candidate of two
    // With 1 as the pick, day 3 gets C2 over C1. Day 5 keeps " E " with its spaces, since only it
    // has visible text. A day with a single usable text keeps it whatever the value.
    LocalPushNotificationController::setVariousDateNotitfication(json::parse(R"([
        {"1": [{"body":"A"}, {"body":""}]},
        {"2": [{"localPushId":"no text"}, {"body":"B"}]},
        {"3": [{"body":"C1"}, {"body":""}, {"body":"C2"}]},
        {"4": [{"body":""}, {"body":"D"}, {"body":"   "}]},
        {"5": [{"body":"\t\r\n"}, {"body":"\u00a0\u3000\u2009"}, {"body":" E "}]},
        {"6": [{"body":" "}, {"body":"\u00a0"}]}])"));
    // Blank texts show as little as empty ones: a day of only blanks is left out too.
    EXPECT_EQ(bodies(), (std::vector<std::string>{"A", "B", "C2", "D", " E "}));
}
