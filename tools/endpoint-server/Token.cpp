/*
 * Computes and checks the request token with OpenSSL. makeToken takes the HMAC-SHA256 of the text
 * under the key and Base64-encodes the 32-byte digest, tokensEqual compares a given token with the
 * expected one, and isWellFormedKey checks the key's shape.
 */
#include "tools/endpoint-server/Token.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <vector>

namespace endpoint {

std::string makeToken(std::string_view text, std::string_view key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
    // Base64 needs 4 characters for each started group of 3 bytes, plus the NUL EVP_EncodeBlock
    // writes. 32 bytes give 44 characters and a 45-byte buffer; the returned string leaves out the
    // NUL.
    std::vector<unsigned char> out(4 * ((length + 2) / 3) + 1);
    const int written = EVP_EncodeBlock(out.data(), digest, static_cast<int>(length));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(written));
}

bool tokensEqual(std::string_view expected, std::string_view given) {
    // A length mismatch returns at once, so timing can reveal only the length.
    if (expected.size() != given.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return diff == 0;
}

bool isWellFormedKey(std::string_view key) {
    if (key.size() != 36) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        // Dashes must sit at 8, 13, 18 and 23; every other character must be 0-9 or A-F, so
        // lower-case hex is refused.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace endpoint
