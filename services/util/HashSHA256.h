#pragma once

#include <string>
#include <string_view>

// Keyed hash and Base64 for signing endpoint requests.
class HashSHA256 {
public:
    // Base64 of HMAC-SHA256 over the text's bytes, keyed with the key's bytes: 44 characters.
    static std::string hashWithData_withKey(std::string_view text, std::string_view key);
    // Standard Base64 with "=" padding; empty input gives "".
    static std::string base64forData(std::string_view bytes);
};
