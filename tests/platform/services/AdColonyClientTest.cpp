/*
 * Tests zone reporting. configure() marks the listed zones as loading and tells the delegate only
 * after the test loop runs. setZoneStatus drives later reports, and reset() drops any report still
 * queued.
 */
#include "platform/services/AdColonyClient.h"

#include <gtest/gtest.h>

#include "tests/support/TestLoop.h"

using platform::AdColonyClient;

namespace {

struct Recorder : platform::AdColonyDelegate {
    void zoneAvailabilityChanged(bool available, const std::string& zoneId) override
    {
        calls.emplace_back(available, zoneId);
    }
    std::vector<std::pair<bool, std::string>> calls;
};

}  // namespace

class AdColonyClientTest : public testing_support::VirtualLoopTest {
protected:
    // Resets the shared client after each test, so zones configured here do not reach the next
    // test.
    ~AdColonyClientTest() override { AdColonyClient::reset(); }
};

TEST_F(AdColonyClientTest, ZonesReportThroughTheLoopAndStatusFollows)
{
    auto recorder = std::make_shared<Recorder>();
    AdColonyClient::configure("app1", {"vz1"}, recorder, true);
    EXPECT_TRUE(recorder->calls.empty());  // never from inside configure
    EXPECT_EQ(AdColonyClient::zoneStatus("vz1"), AdColonyClient::kZoneStatusLoading);
    EXPECT_EQ(AdColonyClient::zoneStatus("other"), AdColonyClient::kZoneStatusNoZone);
    runUntilIdle();
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0], std::make_pair(false, std::string("vz1")));

    AdColonyClient::setZoneStatus("vz1", AdColonyClient::kZoneStatusActive);
    // A zone that was never configured sends no report, so the vz1 change is the only second call.
    AdColonyClient::setZoneStatus("unknown", AdColonyClient::kZoneStatusActive);
    runUntilIdle();
    ASSERT_EQ(recorder->calls.size(), 2u);
    EXPECT_EQ(recorder->calls[1], std::make_pair(true, std::string("vz1")));
    EXPECT_EQ(AdColonyClient::zoneStatus("vz1"), 3);

    AdColonyClient::playVideoAd("vz1");
    AdColonyClient::playVideoAd("unknown");
    // Play requests are recorded in call order, including requests for zones that were never
    // configured.
    EXPECT_EQ(AdColonyClient::playRequests(), (std::vector<std::string>{"vz1", "unknown"}));
}

TEST_F(AdColonyClientTest, ADelegateThatWentOrAResetHearsNothing)
{
    auto recorder = std::make_shared<Recorder>();
    AdColonyClient::configure("app1", {"vz1"}, recorder, false);
    recorder.reset();
    runUntilIdle();  // nobody to tell: no crash

    auto second = std::make_shared<Recorder>();
    AdColonyClient::configure("app1", {"vz1"}, second, false);
    // reset() between configure and the loop turn must cancel the queued report and forget the
    // zone.
    AdColonyClient::reset();
    runUntilIdle();
    EXPECT_TRUE(second->calls.empty());
    EXPECT_EQ(AdColonyClient::zoneStatus("vz1"), AdColonyClient::kZoneStatusNoZone);
}
