#pragma once

#include <string>
#include <string_view>

namespace endpoint {

// The request token: HMAC-SHA256 of the data part keyed with the endpoint key, in padded Base64.
std::string makeToken(std::string_view text, std::string_view key);

// Compares without an early exit so the time taken tells nothing about the expected token.
bool tokensEqual(std::string_view expected, std::string_view given);

// The key has the UUID shape: 8-4-4-4-12 upper-case hexadecimal digits.
bool isWellFormedKey(std::string_view key);

}  // namespace endpoint
