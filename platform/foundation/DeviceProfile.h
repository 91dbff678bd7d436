#pragma once

#include <string>

#include "platform/foundation/Geometry.h"

namespace platform {

enum class UserInterfaceIdiom { Phone, Pad };

// One device the app can run as (--device NAME): what the app can ask of the device and its
// main screen.
struct DeviceProfile {
    std::string profileName;    // "phone-4"
    Size screenSize;            // main-screen bounds, points, portrait
    double scale = 1;           // pixels per point
    bool reportsScale = true;   // whether the screen can be asked for its scale
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    std::string model;          // model text, "iPhone" / "iPad"
    std::string deviceName;     // the user-visible name of the device
    std::string systemName;     // "iOS"
    std::string systemVersion;  // "8.1"
    std::string machine;        // hardware machine name, "iPhone5,2"
};

}  // namespace platform
