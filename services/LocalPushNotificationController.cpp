/*
 * Turns the settings reply's reminder list into local notifications. Each day entry's key gives a
 * day offset, which is clamped and added to now, and one non-blank text is picked at random from
 * that day's list. Pending reminders are cancelled before the list is checked, so a malformed list
 * leaves none scheduled. Every notice gets the same action, sound, badge of 1 and no repeat, and
 * carries its id in userInfo when there is one.
 */
#include "services/LocalPushNotificationController.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/foundation/Dates.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RandomSource.h"
#include "platform/ui/Application.h"

using platform::JsonValue;

namespace {

double fireDateAfterDays(long long days)
{
    // Clamping keeps the cast to int in range: for example, 100000 days becomes 36500, while -5
    // stays -5.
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
    // A null id leaves userInfo as an empty object rather than storing a null member.
    if (!localPushId.is_null())
        n.userInfo["localPushId"] = localPushId;
    return n;
}

std::string bodyOf(const json& message) { return JsonValue::textValue(JsonValue::member(message, "body")); }

// Only white space (ASCII blanks and the Unicode spaces, no-break and ideographic ones included):
// shown, such a text is as empty as "".
bool isBlank(std::string_view text)
{
    static constexpr std::string_view kWideSpaces[] = {
        "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    while (!text.empty()) {
        const char c = text.front();
        // Tab, line feed, vertical tab, form feed and carriage return are the bytes from '\t' to
        // '\r'.
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            text.remove_prefix(1);
            continue;
        }
        // Any other byte must begin one of the wide spaces as a whole UTF-8 sequence; a byte that
        // matches none of them is visible text.
        auto wide = std::find_if(std::begin(kWideSpaces), std::end(kWideSpaces),
                                 [&](std::string_view space) { return text.starts_with(space); });
        if (wide == std::end(kWideSpaces))
            return false;
        text.remove_prefix(wide->size());
    }
    // An empty text, or one made only of spaces, counts as blank.
    return true;
}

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
        // Only the first member of each day object is read; any further members are ignored.
        const auto first = day.begin();
        if (!first.value().is_array())
            continue;
        // A notice without text (or with only blanks) would show only the badge: the pick is
        // among the texts.
        std::vector<const json*> candidates;
        for (const auto& message : first.value())
            if (message.is_object() && !isBlank(bodyOf(message)))
                candidates.push_back(&message);
        if (candidates.empty())
            continue;
        // The modulo spreads the random value over the candidates: next() = 7 with 3 candidates
        // picks index 1.
        const json& chosen = *candidates[platform::RandomSource::current().next() % candidates.size()];
        batch.push_back(makeNotification(fireDateAfterDays(JsonValue::integerValue(std::string_view(first.key()))),
                                         bodyOf(chosen), JsonValue::member(chosen, "localPushId")));
    }
    // An empty batch schedules nothing, so the earlier cancellation stands.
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
