#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` with every byte but letters, digits, "-._~" and the characters of `keep` written as %XX
// (upper-case hex), for URL parts and RFC 2231 parameter values.
std::string percentEncoded(std::string_view text, std::string_view keep = {});

}  // namespace platform
