/*
 * Maps the device's machine name to a marketing name and to a decimal model number through two
 * constant tables searched from the front. Unknown names pass through unchanged, except that the
 * simulator's names get no model number. For example "iPhone7,2" gives "iPhone 6" and "15",
 * "x86_64" gives "Simulator" and nullopt, and an unlisted "iPhone8,1" gives itself from both.
 */
#include "services/util/UIDeviceHardware.h"

#include <string_view>

#include "platform/foundation/Device.h"

namespace {

// Both views point at string literals, so rows stay valid for the whole program.
struct Row {
    std::string_view machine;
    std::string_view value;
};

// Rows are matched in this order; the first equal one wins.
constexpr Row kMarketingNames[] = {
    {"iPhone1,1", "iPhone 2G"},
    {"iPhone1,2", "iPhone 3G"},
    {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4"},
    {"iPhone3,2", "iPhone 4"},
    {"iPhone3,3", "iPhone 4 (CDMA)"},
    {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5"},
    {"iPhone5,2", "iPhone 5 (GSM+CDMA)"},
    {"iPhone5,3", "iPhone 5c (GSM+CDMA)"},
    {"iPhone5,4", "iPhone 5c (UK+Europe+Asis+China)"},
    {"iPhone6,1", "iPhone 5s (GSM+CDMA)"},
    {"iPhone6,2", "iPhone 5s (UK+Europe+Asis+China)"},
    {"iPhone7,1", "iPhone 6 Plus"},
    {"iPhone7,2", "iPhone 6"},
    {"iPod1,1", "iPod Touch (1 Gen)"},
    {"iPod2,1", "iPod Touch (2 Gen)"},
    {"iPod3,1", "iPod Touch (3 Gen)"},
    {"iPod4,1", "iPod Touch (4 Gen)"},
    {"iPod5,1", "iPod Touch (5 Gen)"},
    {"iPad1,1", "iPad"},
    {"iPad1,2", "iPad 3G"},
    {"iPad2,1", "iPad 2 (WiFi)"},
    {"iPad2,2", "iPad 2"},
    {"iPad2,3", "iPad 2 (CDMA)"},
    {"iPad2,4", "iPad 2"},
    {"iPad2,5", "iPad Mini (WiFi)"},
    {"iPad2,6", "iPad Mini"},
    {"iPad2,7", "iPad Mini (GSM+CDMA)"},
    {"iPad3,1", "iPad 3 (WiFi)"},
    {"iPad3,2", "iPad 3 (GSM+CDMA)"},
    {"iPad3,3", "iPad 3"},
    {"iPad3,4", "iPad 4 (WiFi)"},
    {"iPad3,5", "iPad 4"},
    {"iPad3,6", "iPad 4 (GSM+CDMA)"},
    {"iPad4,1", "iPad Air (WiFi)"},
    {"iPad4,2", "iPad Air (GSM+CDMA)"},
    {"iPad5,3", "iPad Air 2 (Wi-Fi)"},
    {"iPad5,4", "iPad Air 2 (Cellular)"},
    {"iPad4,4", "iPad Mini Retina (WiFi)"},
    {"iPad4,5", "iPad Mini Retina (GSM+CDMA)"},
    {"iPad4,7", "iPad mini 3G (Wi-Fi)"},
    {"iPad4,8", "iPad mini 3G (Cellular)"},
    {"iPad4,9", "iPad mini 3G (Cellular)"},
    {"i386", "Simulator"},
    {"x86_64", "Simulator"},
};

// 42 and 43 are not used.
constexpr Row kModelNumbers[] = {
    {"iPhone1,1", "1"},  {"iPhone1,2", "2"},  {"iPhone2,1", "3"},  {"iPhone3,1", "4"},  {"iPhone3,2", "5"},
    {"iPhone3,3", "6"},  {"iPhone4,1", "7"},  {"iPhone5,1", "8"},  {"iPhone5,2", "9"},  {"iPhone5,3", "10"},
    {"iPhone5,4", "11"}, {"iPhone6,1", "12"}, {"iPhone6,2", "13"}, {"iPhone7,1", "14"}, {"iPhone7,2", "15"},
    {"iPod1,1", "16"},   {"iPod2,1", "17"},   {"iPod3,1", "18"},   {"iPod4,1", "19"},   {"iPod5,1", "20"},
    {"iPad1,1", "21"},   {"iPad1,2", "22"},   {"iPad2,1", "23"},   {"iPad2,2", "24"},   {"iPad2,3", "25"},
    {"iPad2,4", "26"},   {"iPad2,5", "27"},   {"iPad2,6", "28"},   {"iPad2,7", "29"},   {"iPad3,1", "30"},
    {"iPad3,2", "31"},   {"iPad3,3", "32"},   {"iPad3,4", "33"},   {"iPad3,5", "34"},   {"iPad3,6", "35"},
    {"iPad4,1", "36"},   {"iPad4,2", "37"},   {"iPad4,4", "38"},   {"iPad4,5", "39"},   {"iPad5,3", "40"},
    {"iPad5,4", "41"},   {"iPad4,7", "44"},   {"iPad4,8", "45"},   {"iPad4,9", "46"},
};

// The tables are not sorted by name, so this scans each in order and returns the first equal row,
// or null.
template <std::size_t N>
const Row* lookup(const Row (&table)[N], std::string_view machine)
{
    for (const Row& row : table)
        if (row.machine == machine)
            return &row;
    return nullptr;
}

// The simulator has marketing rows but no model-number rows, which is why deviceModelNumber tests
// for it on its own.
bool isSimulator(std::string_view machine) { return machine == "i386" || machine == "x86_64"; }

}  // namespace

// Each call reads the name from the platform again; nothing is cached.
std::string UIDeviceHardware::deviceModel() { return platform::Device::machine(); }

std::string UIDeviceHardware::platformString()
{
    std::string machine = deviceModel();
    const Row* row = lookup(kMarketingNames, machine);
    return row ? std::string(row->value) : machine;
}

std::optional<std::string> UIDeviceHardware::deviceModelNumber()
{
    std::string machine = deviceModel();
    // The table goes first, so the simulator check only sees unlisted names, and any other
    // unlisted name comes back as the machine name itself, not a number.
    if (const Row* row = lookup(kModelNumbers, machine))
        return std::string(row->value);
    if (isSimulator(machine))
        return std::nullopt;
    return machine;
}
