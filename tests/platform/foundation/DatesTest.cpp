/*
 * Exercises `platform::Dates`. GMT text is formatted and strictly parsed whatever the local zone,
 * and out-of-range dates are held at years 1 and 9999. Day arithmetic keeps the local time of day
 * across daylight saving, components drop the fraction, and locale text carries date, time and
 * zone. `now()` follows the virtual main-loop clock. `ScopedEnv` sets a variable and calls
 * `tzset()` so the C library rereads the zone, and its destructor restores or unsets the variable
 * and calls `tzset()` again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/foundation/Dates.h"
#include "tests/support/TestLoop.h"

using platform::Dates;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // `name_` keeps the caller's pointer, so the name must outlive this object; every caller
    // passes a literal.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value, 1);
        tzset();
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
        tzset();
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct ScopedTimeZone : ScopedEnv {
    explicit ScopedTimeZone(const char* tz) : ScopedEnv("TZ", tz) {}
};

// Central Europe with its daylight-saving rules, written out so no zone database is needed.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace

// The Berlin zone proves the local zone is ignored. Parsing gives back the whole second, so
// 1'700'000'000.75 round-trips to 1'700'000'000.
TEST(DatesTest, FormatsAndParsesGmt)
{
    ScopedTimeZone tz(kBerlin);  // the local zone must not matter
    const struct {
        double date;
        const char* text;
    } cases[] = {
        {0, "1970-01-01 00:00:00"},
        {1'700'000'000.75, "2023-11-14 22:13:20"},
        {951'782'400, "2000-02-29 00:00:00"},
        {-1, "1969-12-31 23:59:59"},
        {4'102'444'799, "2099-12-31 23:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Dates::formatGmt(c.date), c.text);
        EXPECT_EQ(Dates::parseGmt(c.text), std::floor(c.date)) << c.text;
    }
}

// Values far outside the calendar are held at its first and last second.
TEST(DatesTest, DatesBeyondTheCalendarAreHeldAtItsEnds)
{
    ScopedTimeZone tz("UTC");
    EXPECT_EQ(Dates::formatGmt(1e300), "9999-12-31 23:59:59");
    EXPECT_EQ(Dates::formatGmt(-1e300), "0001-01-01 00:00:00");
    EXPECT_EQ(Dates::components(1e300), (Dates::Components{9999, 12, 31, 23, 59, 59}));
    EXPECT_EQ(Dates::components(-1e300), (Dates::Components{1, 1, 1, 0, 0, 0}));
}

// Only exactly "YYYY-MM-DD HH:MM:SS" parses: zero-padded fields, no sign, no surrounding text, and
// a real date in range. 2023-02-29 fails because 2023 is not a leap year.
TEST(DatesTest, StrictParseRejectsAnythingElse)
{
    for (const char* bad : {"", "2023-11-14", "2023-11-14 22:13", "2023-11-14T22:13:20", "2023-11-14 22:13:20Z",
             " 2023-11-14 22:13:20", "2023-13-01 00:00:00", "2023-02-29 00:00:00", "2023-04-31 00:00:00",
             "2023-00-10 00:00:00", "2023-01-00 00:00:00", "2023-01-01 24:00:00", "2023-01-01 00:60:00",
             "2023-01-01 00:00:60", "2023-1-01 00:00:00", "+023-01-01 00:00:00", "2023-01-01 0a:00:00",
             "2023/01/01 00:00:00"})
        EXPECT_EQ(Dates::parseGmt(bad), std::nullopt) << bad;
}

// Across the spring-forward night, one day is 23 × 3600 seconds, and the .25 fraction survives.
// Going back 30 days from 30 March 2024 lands on 29 February, since 2024 is a leap year.
TEST(DatesTest, AddingDaysKeepsTheLocalTimeOfDayAcrossDaylightSaving)
{
    ScopedTimeZone tz(kBerlin);
    // 2024-03-30 10:15:30.25 CET; summer time starts the next night.
    double start = Dates::fromComponents({2024, 3, 30, 10, 15, 30}) + 0.25;
    double later = Dates::addingDays(start, 1);
    EXPECT_EQ(Dates::components(later), (Dates::Components{2024, 3, 31, 10, 15, 30}));
    EXPECT_DOUBLE_EQ(later - start, 23 * 3600);
    EXPECT_EQ(Dates::components(Dates::addingDays(start, 7)), (Dates::Components{2024, 4, 6, 10, 15, 30}));
    EXPECT_EQ(Dates::components(Dates::addingDays(start, -30)), (Dates::Components{2024, 2, 29, 10, 15, 30}));
    EXPECT_DOUBLE_EQ(Dates::addingDays(start, 0), start);
}

// 22:13:20 GMT is 23:13:20 in CET, which is one hour ahead; `fromComponents` rebuilds the whole
// second and drops the .9.
TEST(DatesTest, ComponentsRebuildTheDateWithoutItsFraction)
{
    ScopedTimeZone tz(kBerlin);
    double date = 1'700'000'000.9;  // 2023-11-14 23:13:20 CET
    auto c = Dates::components(date);
    EXPECT_EQ(c, (Dates::Components{2023, 11, 14, 23, 13, 20}));
    EXPECT_DOUBLE_EQ(Dates::fromComponents(c), 1'700'000'000.0);
}

// The C locale writes the short date as 11/14/23, and the "UTC0" zone is named "UTC".
TEST(DatesTest, LocaleTextCarriesDateTimeAndZone)
{
    ScopedTimeZone tz("UTC0");
    ScopedEnv locale("LC_ALL", "C");
    std::string text = Dates::localeShortDateFullTime(1'700'000'000);
    EXPECT_NE(text.find("22:13:20"), std::string::npos) << text;
    EXPECT_NE(text.find("UTC"), std::string::npos) << text;
    EXPECT_NE(text.find("11/14/23"), std::string::npos) << text;
}

// On this fixture's virtual loop, time moves only through `advance`.
class DatesNowTest : public testing_support::VirtualLoopTest {};

// The clock starts at `kDefaultStart`. `secondsBetween(a, b)` gives b minus a, so `now` followed
// by `t0` is −86399.
TEST_F(DatesNowTest, NowFollowsTheMainLoopClock)
{
    double t0 = Dates::now();
    EXPECT_EQ(t0, platform::VirtualClock::kDefaultStart);
    advance(86399);
    EXPECT_DOUBLE_EQ(Dates::secondsSince(t0), 86399);
    EXPECT_DOUBLE_EQ(Dates::secondsBetween(Dates::now(), t0), -86399);
}
