/*
 * Converts a LocalNotification to and from a JSON object with one key per field. fromJson starts
 * from a default notification and overwrites only the fields whose key is present with the
 * expected JSON type.
 */
#include "platform/ui/LocalNotification.h"

namespace platform {

json LocalNotification::toJson() const
{
    return {{"fireDate", fireDate},        {"timeZone", timeZone},       {"alertBody", alertBody},
            {"alertAction", alertAction},  {"soundName", soundName},     {"badgeNumber", badgeNumber},
            {"userInfo", userInfo},        {"repeatInterval", repeatInterval}};
}

LocalNotification LocalNotification::fromJson(const json& j)
{
    LocalNotification n;
    // A non-object such as null, an array or a number gives an all-default notification instead of
    // throwing.
    if (!j.is_object())
        return n;
    // Copies a field only when it is present and a string, so {"alertBody": 5} leaves alertBody
    // empty.
    auto text = [&](const char* k, std::string& out) {
        if (j.contains(k) && j[k].is_string())
            out = j[k].get<std::string>();
    };
    if (j.contains("fireDate") && j["fireDate"].is_number())
        n.fireDate = j["fireDate"].get<double>();
    text("timeZone", n.timeZone);
    text("alertBody", n.alertBody);
    text("alertAction", n.alertAction);
    text("soundName", n.soundName);
    // Only integer JSON numbers count here: 3.5 is ignored and the field stays 0, whereas fireDate
    // takes any number.
    if (j.contains("badgeNumber") && j["badgeNumber"].is_number_integer())
        n.badgeNumber = j["badgeNumber"].get<int>();
    if (j.contains("userInfo") && j["userInfo"].is_object())
        n.userInfo = j["userInfo"];
    if (j.contains("repeatInterval") && j["repeatInterval"].is_number_integer())
        n.repeatInterval = j["repeatInterval"].get<int>();
    return n;
}

}  // namespace platform
