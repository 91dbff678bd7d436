#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Dates are Unix times: seconds since 1970-01-01 GMT, with sub-second precision.
class Dates {
public:
    // The main run loop's clock (virtual in tests).
    static double now();
    // Seconds from `from` to `to` (negative when `to` is earlier).
    static double secondsBetween(double from, double to) { return to - from; }
    static double secondsSince(double date) { return now() - date; }
    // Whether `seconds` have passed since `date`. A date still to come counts as passed: it was
    // stamped by a clock set ahead, and must not hold off what is due until the clock catches up.
    static bool hasElapsed(double date, double seconds)
    {
        const double age = secondsSince(date);
        return age >= seconds || age < 0;
    }

    // "yyyy-MM-dd HH:mm:ss" in GMT.
    static std::string formatGmt(double date);
    // Exactly that form, every field in range; anything else is nullopt.
    static std::optional<double> parseGmt(std::string_view text);

    // Short date and full time (with the zone) as the user's locale writes them, local time.
    static std::string localeShortDateFullTime(double date);

    // The same wall-clock time `days` calendar days later (earlier when negative) in the
    // local time zone, across daylight-saving changes.
    static double addingDays(double date, int days);

    // Calendar fields in the local time zone (month and day from 1).
    struct Components {
        int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
        bool operator==(const Components&) const = default;
    };
    static Components components(double date);
    // The moment those fields name in the local time zone (whole seconds).
    static double fromComponents(const Components& c);
    // The local time zone's name ("UTC", "Europe/Berlin", ...).
    static std::string timeZoneName();
};

}  // namespace platform
