/*
 * Signs text with HMAC-SHA256 through OpenSSL and encodes the raw digest as Base64.
 * hashWithData_withKey hands its digest bytes to base64forData, which turns each group of three
 * bytes into four alphabet characters and pads a short tail with "=".
 */
#include "services/util/HashSHA256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

std::string HashSHA256::hashWithData_withKey(std::string_view text, std::string_view key)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty key still needs a valid pointer.
    static const unsigned char kEmpty = 0;
    const void* keyBytes = key.empty() ? static_cast<const void*>(&kEmpty) : key.data();
    const unsigned char* textBytes = text.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(text.data());
    // EVP_sha256 gives a 32-byte digest, so length is 32 on success; a failed HMAC call returns an
    // empty string instead.
    if (!HMAC(EVP_sha256(), keyBytes, int(key.size()), textBytes, text.size(), digest, &length))
        return {};
    return base64forData(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string HashSHA256::base64forData(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes costs four characters: 32 bytes reserve (32 + 2) / 3 * 4 =
    // 44.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out.push_back(kAlphabet[v >> 18 & 63]);
        out.push_back(kAlphabet[v >> 12 & 63]);
        out.push_back(kAlphabet[v >> 6 & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    // A 32-byte digest leaves 2 bytes after ten whole groups, written as three characters and one
    // "="; a single leftover byte gives two characters and "==".
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = (unsigned char)bytes[i] << 16;
        if (rest == 2)
            v |= (unsigned char)bytes[i + 1] << 8;
        out.push_back(kAlphabet[v >> 18 & 63]);
        out.push_back(kAlphabet[v >> 12 & 63]);
        out.push_back(rest == 2 ? kAlphabet[v >> 6 & 63] : '=');
        out.push_back('=');
    }
    return out;
}
