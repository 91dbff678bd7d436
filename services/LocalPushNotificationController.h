#pragma once

#include <string>

#include "platform/foundation/Json.h"

// Replaces the app's pending reminders by one per day offset of the settings reply, each with one of
// that day's texts picked at random.
class LocalPushNotificationController {
public:
    // Days further away than this are brought back to it: a date must stay representable.
    static constexpr long long kMaxDayOffset = 36500;

    // Cancels every pending reminder, then schedules one per element {"<days>": [{"body", "localPushId"}...]}.
    static void setVariousDateNotitfication(const json& list);
    // The same time of day `days` calendar days from now.
    static void setLocalNotitfication_body_withLocalPushId(long long days, const std::string& body, const json& localPushId);
    // One reminder at `fireDate` (whole seconds).
    static void localNotificationSetupDate_body_withLocalPushId(double fireDate, const std::string& body,
                                                                const json& localPushId);
};
