/*
 * Parses a colour written as six hexadecimal digits. The text is trimmed of blanks and uppercased,
 * an optional "0X" is dropped, and each digit pair becomes a channel from 0 to 255 divided by 255,
 * with alpha 1; any other length gives gray.
 */
#include "services/util/HexaColor.h"

#include <cctype>
#include <string>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A pair's value from its leading hex digits; a pair that starts with a non-digit reads as 0.
int pairValue(char hi, char lo)
{
    const int h = hexDigit(hi);
    if (h < 0)
        return 0;
    const int l = hexDigit(lo);
    return l < 0 ? h : h * 16 + l;
}

}  // namespace

platform::Color HexaColor::colorWithHexString(std::string_view text)
{
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    std::string s(text);
    // hexDigit only knows uppercase, so input is raised first: "0xfea651" becomes "FEA651", giving
    // 254, 166 and 81.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // Length is tested before and after the prefix: "0X1234" passes here but leaves four digits
    // and turns gray.
    if (s.size() < 6)
        return platform::Color::gray();
    if (s.starts_with("0X"))
        s.erase(0, 2);
    if (s.size() != 6)
        return platform::Color::gray();
    return platform::Color::rgba(pairValue(s[0], s[1]) / 255.0, pairValue(s[2], s[3]) / 255.0,
                                 pairValue(s[4], s[5]) / 255.0, 1.0);
}
