#include "platform/foundation/Dates.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <locale.h>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// A finite date as whole seconds, within years 1 to 9999: converting a larger double to time_t is
// undefined, and the calendar functions fail far before time_t's own limits anyway.
std::time_t toTimeT(double date)
{
    constexpr double kFirst = -62'135'596'800.0;  // 0001-01-01 00:00:00 GMT
    constexpr double kLast = 253'402'300'799.0;   // 9999-12-31 23:59:59 GMT
    return static_cast<std::time_t>(std::floor(std::clamp(date, kFirst, kLast)));
}

bool localTm(double date, std::tm& out)
{
    if (!std::isfinite(date))
        return false;
    std::time_t t = toTimeT(date);
    tzset();
    return localtime_r(&t, &out) != nullptr;
}

// mktime with the daylight-saving flag left to the library, so a wall-clock time maps to the
// moment that time names on that day.
double mkLocal(std::tm tm)
{
    tm.tm_isdst = -1;
    std::time_t t = mktime(&tm);
    return static_cast<double>(t);
}

}  // namespace

double Dates::now() { return RunLoop::main().now(); }

std::string Dates::formatGmt(double date)
{
    if (!std::isfinite(date))
        return {};
    std::time_t t = toTimeT(date);
    std::tm tm{};
    if (!gmtime_r(&t, &tm))
        return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
        tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<double> Dates::parseGmt(std::string_view text)
{
    // yyyy-MM-dd HH:mm:ss : 19 characters, digits where the pattern has letters.
    static constexpr std::string_view pattern = "dddd-dd-dd dd:dd:dd";
    if (text.size() != pattern.size())
        return std::nullopt;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i])
            return std::nullopt;
    }
    auto num = [&](std::size_t pos, std::size_t len) {
        int v = 0;
        for (std::size_t i = pos; i < pos + len; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    long long days = daysFromCivil(y, unsigned(mo), unsigned(d));
    return static_cast<double>(days * 86400LL + h * 3600LL + mi * 60LL + s);
}

std::string Dates::localeShortDateFullTime(double date)
{
    std::tm tm{};
    if (!localTm(date, tm))
        return {};
    // The user's LC_TIME (LC_ALL / LC_TIME / LANG); the C locale when that one is not installed.
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (!loc)
        loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    char buf[256];
    std::size_t n = loc ? strftime_l(buf, sizeof buf, "%x, %X %Z", &tm, loc) : strftime(buf, sizeof buf, "%x, %X %Z", &tm);
    if (loc)
        freelocale(loc);
    return std::string(buf, n);
}

double Dates::addingDays(double date, int days)
{
    std::tm tm{};
    if (!localTm(date, tm))
        return date;
    double fraction = date - std::floor(date);
    tm.tm_mday += days;
    return mkLocal(tm) + fraction;
}

Dates::Components Dates::components(double date)
{
    std::tm tm{};
    if (!localTm(date, tm))
        return {};
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

double Dates::fromComponents(const Components& c)
{
    tzset();
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    return mkLocal(tm);
}

std::string Dates::timeZoneName()
{
    if (const char* tz = std::getenv("TZ"); tz && *tz)
        return *tz == ':' ? tz + 1 : tz;
    std::ifstream in("/etc/timezone");
    std::string name;
    if (in && std::getline(in, name) && !name.empty())
        return name;
    return "UTC";
}

}  // namespace platform
