/*
 * Tests the lookup from the device's machine identifier to a marketing name and a model number.
 * The fixture overrides only the machine of the current Device and resets the device in its
 * destructor. Known identifiers give fixed names and numbers, and the simulators give a name with
 * no number. Unknown identifiers, including case variants and the empty string, come back
 * unchanged for both. A second test checks that the tables know each built-in profile's machine.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/Device.h"
#include "services/util/UIDeviceHardware.h"

using platform::Device;

namespace {

class UIDeviceHardwareTest : public ::testing::Test {
protected:
    // Resetting after each test keeps an overridden machine from leaking into other tests.
    ~UIDeviceHardwareTest() override { Device::reset(); }
    void runAs(const std::string& machine)
    {
        // Copies the current profile and changes only the machine, so the screen and the other
        // fields stay as they are.
        auto p = Device::current();
        p.machine = machine;
        Device::setCurrent(p);
    }
};

}  // namespace

TEST_F(UIDeviceHardwareTest, MachineNamesMapToMarketingNamesAndModelNumbers)
{
    const struct {
        const char* machine;
        const char* name;
        std::optional<std::string> number;
    } cases[] = {
        {"iPhone1,1", "iPhone 2G", "1"},
        {"iPhone3,2", "iPhone 4", "5"},  // two machines share a name, not a number
        {"iPhone3,3", "iPhone 4 (CDMA)", "6"},
        {"iPhone5,2", "iPhone 5 (GSM+CDMA)", "9"},
        {"iPhone5,4", "iPhone 5c (UK+Europe+Asis+China)", "11"},
        {"iPhone7,1", "iPhone 6 Plus", "14"},
        {"iPhone7,2", "iPhone 6", "15"},
        {"iPod5,1", "iPod Touch (5 Gen)", "20"},
        {"iPad1,1", "iPad", "21"},
        {"iPad3,4", "iPad 4 (WiFi)", "33"},
        {"iPad3,6", "iPad 4 (GSM+CDMA)", "35"},  // the last number below 36
        {"iPad4,1", "iPad Air (WiFi)", "36"},
        {"iPad5,3", "iPad Air 2 (Wi-Fi)", "40"},
        {"iPad5,4", "iPad Air 2 (Cellular)", "41"},
        {"iPad4,7", "iPad mini 3G (Wi-Fi)", "44"},  // 42 and 43 unused
        {"iPad4,9", "iPad mini 3G (Cellular)", "46"},
        {"i386", "Simulator", std::nullopt},
        {"x86_64", "Simulator", std::nullopt},
        {"iPhone9,9", "iPhone9,9", "iPhone9,9"},  // newer than the tables
        {"ipad3,4", "ipad3,4", "ipad3,4"},        // exact match only
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        runAs(c.machine);
        // deviceModel returns the raw machine string in every case.
        EXPECT_EQ(UIDeviceHardware::deviceModel(), c.machine);
        EXPECT_EQ(UIDeviceHardware::platformString(), c.name);
        EXPECT_EQ(UIDeviceHardware::deviceModelNumber(), c.number);
    }
}

TEST_F(UIDeviceHardwareTest, EveryBuiltInProfileHasAKnownMachine)
{
    for (const auto& p : Device::profiles()) {
        ASSERT_TRUE(Device::select(p.profileName));
        // A name equal to the machine string would mean the lookup fell through to the unknown
        // case.
        EXPECT_NE(UIDeviceHardware::platformString(), p.machine) << p.profileName;
    }
}
