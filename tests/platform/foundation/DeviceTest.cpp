/*
 * Checks the simulated device profiles. Selecting a profile by name sets the screen size, scale,
 * interface idiom, model and machine string that Device and Screen report. An unknown name is
 * refused and leaves the selection as it was, and an edited copy of a profile can be installed
 * with setCurrent. The selection is process-wide state, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Device.h"
#include "platform/foundation/Screen.h"

using platform::Device;
using platform::Screen;
using platform::UserInterfaceIdiom;

namespace {

class DeviceTest : public ::testing::Test {
protected:
    // Device keeps its selection in static state; resetting here stops one test's select or
    // setCurrent from reaching the next test.
    ~DeviceTest() override { Device::reset(); }
};

struct ProfileCase {
    const char* name;
    double width, height, scale;
    UserInterfaceIdiom idiom;
    const char* model;
    const char* machine;
};

}  // namespace

TEST_F(DeviceTest, EachProfileGivesItsScreenIdiomAndMachine)
{
    using enum UserInterfaceIdiom;
    const ProfileCase cases[] = {
        {"phone-3.5", 320, 480, 2, Phone, "iPhone", "iPhone4,1"},
        {"phone-4", 320, 568, 2, Phone, "iPhone", "iPhone5,2"},
        {"phone-4.7", 375, 667, 2, Phone, "iPhone", "iPhone7,2"},
        {"phone-5.5", 414, 736, 3, Phone, "iPhone", "iPhone7,1"},
        {"tablet", 768, 1024, 2, Pad, "iPad", "iPad3,4"},
    };
    // The table must cover every profile, so adding a profile without a row here fails this check.
    EXPECT_EQ(Device::profiles().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Device::select(c.name));
        EXPECT_EQ(Screen::bounds(), platform::Rect(0, 0, c.width, c.height));
        EXPECT_EQ(Screen::scale(), c.scale);
        EXPECT_TRUE(Screen::reportsScale());
        EXPECT_EQ(Device::userInterfaceIdiom(), c.idiom);
        EXPECT_EQ(Device::model(), c.model);
        EXPECT_EQ(Device::machine(), c.machine);
        EXPECT_EQ(Device::systemName(), "iOS");
        EXPECT_FALSE(Device::systemVersion().empty());
        EXPECT_FALSE(Device::name().empty());
    }
}

TEST_F(DeviceTest, DefaultIsPhone4AndAnUnknownNameChangesNothing)
{
    // Before any select, the current profile is "phone-4".
    EXPECT_EQ(Device::current().profileName, "phone-4");
    ASSERT_TRUE(Device::select("tablet"));
    EXPECT_FALSE(Device::select("phone-6"));
    EXPECT_FALSE(Device::select(""));
    EXPECT_EQ(Device::current().profileName, "tablet");
    Device::reset();
    EXPECT_EQ(Device::current().profileName, "phone-4");
}

TEST_F(DeviceTest, AScreenThatReportsNoScaleCountsAsScaleOne)
{
    // Copies the current phone-4 profile, clears reportsScale and installs the copy; Screen then
    // reports a scale of 1.0, although that profile's scale is 2.
    auto p = Device::current();
    p.reportsScale = false;
    Device::setCurrent(p);
    EXPECT_FALSE(Screen::reportsScale());
    EXPECT_EQ(Screen::scale(), 1.0);
}
