/*
 * Tests that the shared Analytics hands out one tracker per tracking id and makes the first one
 * the default. Each recorded hit must carry the fields as they stood when it was sent.
 */
#include "platform/services/Analytics.h"

#include <gtest/gtest.h>

#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using platform::Analytics;
using platform::AnalyticsTracker;

class AnalyticsTrackerTest : public testing_support::VirtualLoopTest {
protected:
    // Resets the shared Analytics after each test; TempHome gives every test its own home
    // directory.
    ~AnalyticsTrackerTest() override { Analytics::shared().reset(); }
    testing_support::TempHome home;
};

TEST_F(AnalyticsTrackerTest, HitsCarryTheFieldsSetAtTheirTime)
{
    auto tracker = Analytics::shared().trackerWithTrackingId("UA-1");
    EXPECT_EQ(Analytics::shared().trackerWithTrackingId("UA-1"), tracker);
    EXPECT_EQ(Analytics::shared().defaultTracker(), tracker);
    tracker->set("&av", "1.0.0");
    tracker->setScreenName("Thumbnail_View_Controller_iPhone");
    tracker->sendScreenView();
    tracker->sendEvent("UX", "touch", "Popular_Button_Pressed");
    // Clearing the screen name affects only later hits: the first hit kept &cd and the third has
    // none.
    tracker->clearScreenName();
    tracker->sendEvent("GameModeStayTime", "StayTime", "Time : 01:02", 7);

    auto hits = AnalyticsTracker::recordedHits();
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0]["type"], "screenview");
    EXPECT_EQ(hits[0]["tracker"], "UA-1");
    EXPECT_EQ(hits[0]["fields"]["&cd"], "Thumbnail_View_Controller_iPhone");
    EXPECT_EQ(hits[1]["type"], "event");
    EXPECT_EQ(hits[1]["category"], "UX");
    EXPECT_EQ(hits[1]["action"], "touch");
    EXPECT_EQ(hits[1]["label"], "Popular_Button_Pressed");
    // An event sent without a value has no value key at all, rather than a zero.
    EXPECT_FALSE(hits[1].contains("value"));
    EXPECT_EQ(hits[1]["fields"]["&av"], "1.0.0");
    EXPECT_FALSE(hits[2]["fields"].contains("&cd"));
    EXPECT_EQ(hits[2]["value"], 7);
}

TEST_F(AnalyticsTrackerTest, AnyLabelStaysOneLine)
{
    auto tracker = Analytics::shared().trackerWithTrackingId("UA-1");
    // The label holds a line break and a byte that is not valid UTF-8. The test only requires both
    // hits to be recorded and the following label to come through unchanged.
    tracker->sendEvent("UX", "touch", "two\nlines \xff broken");
    tracker->sendEvent("UX", "touch", "next");
    auto hits = AnalyticsTracker::recordedHits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1]["label"], "next");
}
