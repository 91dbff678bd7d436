#pragma once

#include <string>

#include "platform/foundation/Json.h"

namespace platform {

// A reminder the system shows at a time, even when the app is not running.
struct LocalNotification {
    double fireDate = 0;       // Unix time
    std::string timeZone;      // "" for none (the fire date is absolute)
    std::string alertBody;
    std::string alertAction;   // the button text, "View"
    std::string soundName;
    int badgeNumber = 0;
    json userInfo = json::object();
    int repeatInterval = 0;    // 0: no repeat

    json toJson() const;
    // Missing or wrong fields take their defaults.
    static LocalNotification fromJson(const json& j);
    bool operator==(const LocalNotification&) const = default;
};

}  // namespace platform
