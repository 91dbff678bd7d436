#include "services/LocalPushNotificationController.h"

#include <algorithm>

#include "platform/foundation/Dates.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RandomSource.h"
#include "platform/ui/Application.h"

using platform::JsonValue;

void LocalPushNotificationController::setVariousDateNotitfication(const json& list)
{
    auto& app = platform::Application::shared();
    if (!app.scheduledLocalNotifications().empty())
        app.cancelAllLocalNotifications();
    if (!list.is_array())
        return;
    for (const auto& day : list) {
        if (!day.is_object() || day.empty())
            continue;
        const auto first = day.begin();
        const std::string& key = first.key();
        const json& candidates = first.value();
        if (!candidates.is_array() || candidates.empty())
            continue;
        const json& chosen = candidates[platform::RandomSource::current().next() % candidates.size()];
        if (!chosen.is_object())
            continue;
        setLocalNotitfication_body_withLocalPushId(JsonValue::integerValue(std::string_view(key)),
                                                   JsonValue::textValue(JsonValue::member(chosen, "body")),
                                                   JsonValue::member(chosen, "localPushId"));
    }
}

void LocalPushNotificationController::setLocalNotitfication_body_withLocalPushId(long long days, const std::string& body,
                                                                                 const json& localPushId)
{
    days = std::clamp(days, -kMaxDayOffset, kMaxDayOffset);
    localNotificationSetupDate_body_withLocalPushId(platform::Dates::addingDays(platform::Dates::now(), static_cast<int>(days)),
                                                    body, localPushId);
}

void LocalPushNotificationController::localNotificationSetupDate_body_withLocalPushId(double fireDate,
                                                                                      const std::string& body,
                                                                                      const json& localPushId)
{
    platform::LocalNotification n;
    n.fireDate = platform::Dates::fromComponents(platform::Dates::components(fireDate));
    n.timeZone = platform::Dates::timeZoneName();
    n.alertBody = body;
    n.alertAction = "View";
    n.soundName = "sms-received";
    n.badgeNumber = 1;
    n.repeatInterval = 0;
    n.userInfo = json::object();
    if (!localPushId.is_null())
        n.userInfo["localPushId"] = localPushId;
    platform::Application::shared().scheduleLocalNotification(n);
}
