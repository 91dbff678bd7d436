#include "services/LocalPushNotificationController.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/Dates.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RandomSource.h"
#include "platform/ui/Application.h"

using platform::JsonValue;

namespace {

// While a list is being scheduled, its reminders are collected here and handed over at once.
std::vector<platform::LocalNotification>* gBatch = nullptr;

}  // namespace

void LocalPushNotificationController::setVariousDateNotitfication(const json& list)
{
    auto& app = platform::Application::shared();
    if (!app.scheduledLocalNotifications().empty())
        app.cancelAllLocalNotifications();
    if (!list.is_array())
        return;
    std::vector<platform::LocalNotification> batch;
    gBatch = &batch;
    for (const auto& day : list) {
        if (!day.is_object() || day.empty())
            continue;
        const auto first = day.begin();
        const std::string& key = first.key();
        const json& candidates = first.value();
        if (!candidates.is_array() || candidates.empty())
            continue;
        const json& chosen = candidates[platform::RandomSource::current().next() % candidates.size()];
        // A notice without text would show only the badge.
        const std::string body = JsonValue::textValue(JsonValue::member(chosen, "body"));
        if (!chosen.is_object() || body.empty())
            continue;
        setLocalNotitfication_body_withLocalPushId(JsonValue::integerValue(std::string_view(key)), body,
                                                   JsonValue::member(chosen, "localPushId"));
    }
    gBatch = nullptr;
    if (!batch.empty())
        app.scheduleLocalNotifications(batch);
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
    if (gBatch)
        gBatch->push_back(std::move(n));
    else
        platform::Application::shared().scheduleLocalNotification(n);
}
