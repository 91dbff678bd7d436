/*
 * Percent-encodes bytes, leaving letters, digits, "-._~" and the caller's characters as they are.
 */
#include "platform/foundation/PercentEncoding.h"

#include <cctype>

namespace platform {

std::string percentEncoded(std::string_view text, std::string_view keep)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || std::string_view("-._~").find(c) != std::string_view::npos ||
            keep.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            // A space (0x20) becomes "%20", byte 0xE9 "%E9".
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

}  // namespace platform
