/*
 * Converts json values and texts to integers, reals, booleans and text without throwing. Each json
 * overload switches on the value's kind and hands strings to the matching text parser, which reads
 * a leading number by hand. member, element and dump give read-only access that falls back to a
 * shared static null or replacement characters, and nestedWithin checks raw text for bracket depth
 * before anything parses it.
 */
#include "platform/foundation/JsonValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

namespace {

constexpr long long kMax = std::numeric_limits<long long>::max();
constexpr long long kMin = std::numeric_limits<long long>::min();

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::size_t skipBlanks(std::string_view t, std::size_t i)
{
    while (i < t.size() && isBlank(t[i]))
        ++i;
    return i;
}

// Doubles at or beyond the long long range saturate, since casting them would be undefined; NaN
// gives 0.
long long truncateReal(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9.2233720368547758e18)
        return kMax;
    if (d <= -9.2233720368547758e18)
        return kMin;
    return static_cast<long long>(d);
}

}  // namespace

long long JsonValue::integerValue(std::string_view t)
{
    std::size_t i = skipBlanks(t, 0);
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        unsigned digit = unsigned(t[i] - '0');
        // Checks that magnitude * 10 + digit still fits before computing it; after an overflow the
        // remaining digits are still consumed but the magnitude stays put.
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        if (overflow || magnitude > static_cast<unsigned long long>(kMax) + 1)
            return kMin;
        // The magnitude kMax + 1 cannot be negated as a long long, so "-9223372036854775808" maps
        // straight to kMin.
        return magnitude == static_cast<unsigned long long>(kMax) + 1 ? kMin : -static_cast<long long>(magnitude);
    }
    if (overflow || magnitude > static_cast<unsigned long long>(kMax))
        return kMax;
    return static_cast<long long>(magnitude);
}

long long JsonValue::integerValue(const json& v)
{
    switch (v.type()) {
    case json::value_t::number_integer:
        return v.get<long long>();
    case json::value_t::number_unsigned: {
        auto u = v.get<unsigned long long>();
        // Unsigned values above kMax clamp to kMax rather than wrapping negative.
        return u > static_cast<unsigned long long>(kMax) ? kMax : static_cast<long long>(u);
    }
    case json::value_t::number_float:
        return truncateReal(v.get<double>());
    case json::value_t::boolean:
        return v.get<bool>() ? 1 : 0;
    case json::value_t::string:
        return integerValue(std::string_view(v.get_ref<const std::string&>()));
    default:
        return 0;
    }
}

double JsonValue::doubleValue(std::string_view t)
{
    std::size_t i = skipBlanks(t, 0);
    bool negative = false;
    // The sign is read here because from_chars takes no leading '+'; it is applied to the result
    // at the end.
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    // Only plain decimal forms (digits, point, exponent): no "inf", "nan" or hex.
    std::size_t start = i;
    while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.'))
        ++i;
    // The scan only proves a digit or point comes first; from_chars then reads the exponent too,
    // so "2.5e3" gives 2500, while "inf" or "e5" stop here with 0.
    if (i == start)
        return 0;
    double d = 0;
    auto [end, ec] = std::from_chars(t.data() + start, t.data() + t.size(), d, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: saturate like the platform does.
        std::string_view digits = t.substr(start);
        // A minus after the exponent marks underflow: "1e-400" gives 0, "1e400" infinity, "-1e400"
        // negative infinity.
        bool tiny = digits.find_first_of("eE") != std::string_view::npos
            && digits.find('-', digits.find_first_of("eE")) != std::string_view::npos;
        d = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        return 0;
    }
    (void)end;
    return negative ? -d : d;
}

double JsonValue::doubleValue(const json& v)
{
    switch (v.type()) {
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return v.get<double>();
    case json::value_t::boolean:
        return v.get<bool>() ? 1 : 0;
    case json::value_t::string:
        return doubleValue(std::string_view(v.get_ref<const std::string&>()));
    default:
        return 0;
    }
}

bool JsonValue::boolValue(std::string_view t)
{
    std::size_t i = skipBlanks(t, 0);
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    // Leading zeros are skipped so "007" is true while "0", "-0" and "000" are false; "0.5" stops
    // at the point and is false.
    while (i < t.size() && t[i] == '0')
        ++i;
    if (i >= t.size())
        return false;
    char c = t[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool JsonValue::boolValue(const json& v)
{
    switch (v.type()) {
    case json::value_t::number_integer:
        return v.get<long long>() != 0;
    case json::value_t::number_unsigned:
        return v.get<unsigned long long>() != 0;
    case json::value_t::number_float: {
        double d = v.get<double>();
        // NaN compares unequal to 0, so it is ruled out explicitly.
        return d != 0 && !std::isnan(d);
    }
    case json::value_t::boolean:
        return v.get<bool>();
    case json::value_t::string:
        return boolValue(std::string_view(v.get_ref<const std::string&>()));
    default:
        return false;
    }
}

std::string JsonValue::textOfNumber(double d)
{
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d > 0 ? "inf" : "-inf";
    // Integral values under 1e15 print as integers, 19.0 giving "19"; larger ones go to to_chars,
    // so 1e15 gives "1e+15".
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return std::to_string(static_cast<long long>(d));
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);  // shortest text that reads back the same
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string JsonValue::textValue(const json& v)
{
    switch (v.type()) {
    case json::value_t::string:
        return v.get<std::string>();
    case json::value_t::number_integer:
        return std::to_string(v.get<long long>());
    case json::value_t::number_unsigned:
        return std::to_string(v.get<unsigned long long>());
    case json::value_t::number_float:
        return textOfNumber(v.get<double>());
    case json::value_t::boolean:
        return v.get<bool>() ? "1" : "0";
    case json::value_t::array:
    case json::value_t::object:
        // Lists and dictionaries go through dump, so invalid UTF-8 inside them cannot throw.
        return dump(v);
    default:
        return {};
    }
}

bool JsonValue::nestedWithin(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Example: "[[1]]" with limit 1 fails at the second bracket, while a string holding
            // "[[" adds nothing to the depth.
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

const json& JsonValue::member(const json& v, const std::string& key)
{
    // A static null lets the returned reference outlive the call; find keeps the lookup read-only
    // for missing keys.
    static const json null;
    if (!v.is_object())
        return null;
    auto it = v.find(key);
    return it == v.end() ? null : *it;
}

const json& JsonValue::element(const json& v, std::size_t index)
{
    static const json null;
    // Bounds are checked first because indexing a const array past its end is not allowed.
    if (!v.is_array() || index >= v.size())
        return null;
    return v[index];
}

std::string JsonValue::dump(const json& v, int indent)
{
    // The replace handler substitutes U+FFFD for invalid UTF-8 instead of throwing.
    return v.dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace platform
