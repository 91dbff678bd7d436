#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace platform {

// Reading json values the forgiving way the app's records need: a value of the wrong kind gives
// 0 / NO / "" / null instead of throwing.
//
//   integerValue: numbers truncated toward zero (saturating); texts by their leading integer after
//                 blanks and an optional sign ("200abc" -> 200, " -7" -> -7, "abc" -> 0,
//                 "1.9" -> 1); bool 1/0; anything else 0.
//   doubleValue:  numbers as they are; texts by their leading decimal number; bool 1/0; else 0.
//   boolValue:    numbers non-zero; texts starting (after blanks, sign and zeros) with Y, y, T, t
//                 or a digit 1-9; anything else NO.
//   textValue:    texts as they are; integers in decimal; reals without a needless ".0"
//                 (19.0 -> "19", 0.5 -> "0.5"); bool "1"/"0"; null ""; lists and dictionaries
//                 as compact JSON.
class JsonValue {
public:
    static long long integerValue(const json& v);
    static long long integerValue(std::string_view text);
    static double doubleValue(const json& v);
    static double doubleValue(std::string_view text);
    static bool boolValue(const json& v);
    static bool boolValue(std::string_view text);
    static std::string textValue(const json& v);
    static std::string textOfNumber(double d);

    // Member of a dictionary / element of a list; null when v is of another kind or lacks it.
    static const json& member(const json& v, const std::string& key);
    static const json& element(const json& v, std::size_t index);
    // Compact JSON text that never throws (invalid UTF-8 is replaced).
    static std::string dump(const json& v, int indent = -1);

    // JSON from outside (endpoint replies, a launch notification) is a few levels deep. A deeply
    // nested text would overflow the stack of whatever copies or walks the parsed tree later, so
    // it is refused before parsing.
    static constexpr int kMaxForeignNesting = 64;
    // Whether no list or dictionary in `text` lies more than `limit` deep (brackets inside
    // strings do not count).
    static bool nestedWithin(std::string_view text, int limit = kMaxForeignNesting);
};

}  // namespace platform
