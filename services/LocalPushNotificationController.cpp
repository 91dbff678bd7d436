#include "services/LocalPushNotificationController.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/Dates.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RandomSource.h"
#include "platform/ui/Application.h"

using platform::JsonValue;

namespace {

double fireDateAfterDays(long long days)
{
    days = std::clamp(days, -LocalPushNotificationController::kMaxDayOffset, LocalPushNotificationController::kMaxDayOffset);
    return platform::Dates::addingDays(platform::Dates::now(), static_cast<int>(days));
}

platform::LocalNotification makeNotification(double fireDate, const std::string& body, const json& localPushId)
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
    return n;
}

std::string bodyOf(const json& message) { return JsonValue::textValue(JsonValue::member(message, "body")); }

}  // namespace

void LocalPushNotificationController::setVariousDateNotitfication(const json& list)
{
    auto& app = platform::Application::shared();
    if (!app.scheduledLocalNotifications().empty())
        app.cancelAllLocalNotifications();
    if (!list.is_array())
        return;
    std::vector<platform::LocalNotification> batch;
    for (const auto& day : list) {
        if (!day.is_object() || day.empty())
            continue;
        const auto first = day.begin();
        if (!first.value().is_array())
            continue;
        // A notice without text would show only the badge: the pick is among the texts.
        std::vector<const json*> candidates;
        for (const auto& message : first.value())
            if (message.is_object() && !bodyOf(message).empty())
                candidates.push_back(&message);
        if (candidates.empty())
            continue;
        const json& chosen = *candidates[platform::RandomSource::current().next() % candidates.size()];
        batch.push_back(makeNotification(fireDateAfterDays(JsonValue::integerValue(std::string_view(first.key()))),
                                         bodyOf(chosen), JsonValue::member(chosen, "localPushId")));
    }
    if (!batch.empty())
        app.scheduleLocalNotifications(batch);
}

void LocalPushNotificationController::setLocalNotitfication_body_withLocalPushId(long long days, const std::string& body,
                                                                                 const json& localPushId)
{
    localNotificationSetupDate_body_withLocalPushId(fireDateAfterDays(days), body, localPushId);
}

void LocalPushNotificationController::localNotificationSetupDate_body_withLocalPushId(double fireDate,
                                                                                      const std::string& body,
                                                                                      const json& localPushId)
{
    platform::Application::shared().scheduleLocalNotification(makeNotification(fireDate, body, localPushId));
}
