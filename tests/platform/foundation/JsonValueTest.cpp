/*
 * Pins down the lenient readers of JsonValue. They turn any JSON value into an integer, text, bool
 * or double without throwing, and they fetch members and elements, giving null for a wrong kind or
 * a missing entry. A separate check measures the nesting depth of foreign JSON text before it is
 * parsed. Each test is a table of inputs and expected results run in one loop, and a failure dumps
 * the offending value.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/foundation/JsonValue.h"

using platform::JsonValue;

// Strings are read as a leading integer: leading whitespace and a sign are allowed, trailing text
// is ignored, no digits gives 0, and out-of-range values saturate at the long long limits. Doubles
// truncate toward zero, so 19.9 gives 19 and -19.9 gives -19, and 1e300 saturates. Arrays and
// objects give 0.
TEST(JsonValueTest, IntegerValueReadsLeadingIntegersAndNeverThrows)
{
    const struct {
        json value;
        long long expected;
    } cases[] = {
        {"200", 200},
        {"200abc", 200},
        {"  -7 apples", -7},
        {"+12", 12},
        {"1.9", 1},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"99999999999999999999", std::numeric_limits<long long>::max()},
        {"-99999999999999999999", std::numeric_limits<long long>::min()},
        {200, 200},
        {-3, -3},
        {19.9, 19},
        {-19.9, -19},
        {1e300, std::numeric_limits<long long>::max()},
        {true, 1},
        {false, 0},
        {nullptr, 0},
        {json::array({5}), 0},
        {json{{"status", 200}}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonValue::integerValue(c.value), c.expected) << c.value.dump();
}

// Doubles with no fraction print as integers, so 19.0 gives "19" and -0.0 gives "0". Very large
// doubles use exponent form, and the unsigned 64-bit maximum keeps all its digits. Strings come
// back unchanged, even with invalid UTF-8, and containers come back as compact JSON.
TEST(JsonValueTest, TextValueWritesNumbersWithoutNeedlessDecimals)
{
    const struct {
        json value;
        std::string expected;
    } cases[] = {
        {"19", "19"},
        {19, "19"},
        {19.0, "19"},
        {-0.0, "0"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {1.0e20, "1e+20"},
        {18446744073709551615ull, "18446744073709551615"},
        {true, "1"},
        {false, "0"},
        {nullptr, ""},
        {json::array({1, "a"}), "[1,\"a\"]"},
        {std::string("bad \xff utf8"), std::string("bad \xff utf8")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonValue::textValue(c.value), c.expected) << c.value.dump(-1, ' ', false, json::error_handler_t::replace);
    // Containers with invalid UTF-8 inside still give text instead of throwing.
    EXPECT_FALSE(JsonValue::textValue(json::array({std::string("\xff")})).empty());
}

// boolValue and doubleValue disagree on some strings. "YES" and "yes" are true but read as 0, ".5"
// reads as 0.5 but is false, and "inf" is both false and 0. A number is true when it is nonzero,
// so 0.5 is true.
TEST(JsonValueTest, BoolAndDoubleValues)
{
    const struct {
        json value;
        bool b;
        double d;
    } cases[] = {
        {"YES", true, 0},       {"yes", true, 0},   {"true", true, 0},  {"1", true, 1},
        {"0", false, 0},        {"007", true, 7},   {"-3.5x", true, -3.5}, {"NO", false, 0},
        {" 2.5e2", true, 250},  {".5", false, 0.5}, {"inf", false, 0},  {"", false, 0},
        {0, false, 0},          {0.5, true, 0.5},   {true, true, 1},    {nullptr, false, 0},
        {json::object(), false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonValue::boolValue(c.value), c.b) << c.value.dump();
        EXPECT_DOUBLE_EQ(JsonValue::doubleValue(c.value), c.d) << c.value.dump();
    }
}

TEST(JsonValueTest, MemberAndElementToleratesWrongKinds)
{
    // The reply nests an array of objects under "data", so member, then element, then member
    // reaches the "1" string.
    json reply = {{"data", json::array({{{"id", "1"}}})}};
    EXPECT_EQ(JsonValue::member(JsonValue::element(JsonValue::member(reply, "data"), 0), "id"), "1");
    EXPECT_TRUE(JsonValue::member(reply, "missing").is_null());
    EXPECT_TRUE(JsonValue::member(json::array(), "data").is_null());
    // Asking an object for element 0 gives null, not its first member.
    EXPECT_TRUE(JsonValue::element(reply, 0).is_null());
    EXPECT_TRUE(JsonValue::element(JsonValue::member(reply, "data"), 1).is_null());
}

// The limit is inclusive: kMaxForeignNesting brackets pass and one more fails. An enclosing object
// counts as a level, so it leaves room for only kMaxForeignNesting - 1 inside it. In the last case
// the text ends in an escaped backslash, so the quote after it closes the text and the brackets
// that follow do count.
TEST(JsonValueTest, NestingIsCountedOutsideTextsUpToTheLimit)
{
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const struct {
        std::string text;
        bool within;
    } cases[] = {
        {nested(JsonValue::kMaxForeignNesting), true},
        {nested(JsonValue::kMaxForeignNesting + 1), false},
        {"{\"a\":" + nested(JsonValue::kMaxForeignNesting - 1) + "}", true},
        {"{\"a\":" + nested(JsonValue::kMaxForeignNesting) + "}", false},
        // Brackets inside a text, also after an escaped quote, do not count.
        {"[\"" + std::string(100, '[') + "\\\"" + std::string(100, '{') + "\"]", true},
        {"[\"\\\\\"" + nested(JsonValue::kMaxForeignNesting) + "]", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonValue::nestedWithin(c.text), c.within) << c.text.substr(0, 80);
}
