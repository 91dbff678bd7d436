/*
 * Checks HashSHA256's Base64 encoder and its keyed hash against fixed vectors. The keyed hash is
 * compared with the Base64 of the expected hex digest, so that check relies on the encoder being
 * right.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/util/HashSHA256.h"

namespace {

// Turns each pair of hex digits into one byte, so "b034" gives two bytes. A trailing odd digit is
// ignored because the loop needs i + 1 < size.
std::string fromHex(std::string_view hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

}  // namespace

TEST(HashSHA256Test, Base64MatchesTheRfc4648VectorsIncludingZeroToThreeBytes)
{
    // Covers every padding case: one leftover byte gives two characters and "==", and two give
    // three characters and "=", so "f" becomes "Zg==". The high bytes and embedded zeros check
    // that chars are encoded as raw bytes and that input is not cut short at a zero.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
        {std::string("\0\0", 2), "AAA="},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(HashSHA256::base64forData(in), out) << in;
}

TEST(HashSHA256Test, KeyedHashMatchesTheRfc4231Vectors)
{
    std::string key25;
    for (int i = 1; i <= 25; ++i)
        key25.push_back(char(i));
    const std::string bigKey(131, '\xaa');
    const struct {
        std::string key, data;
        const char* hmacHex;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {key25, std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {bigKey, "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {bigKey,
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
         "be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases) {
        std::string token = HashSHA256::hashWithData_withKey(c.data, c.key);
        EXPECT_EQ(token, HashSHA256::base64forData(fromHex(c.hmacHex))) << c.data;
        // A 32-byte digest encodes to 44 characters: 11 groups of four, with the last group
        // holding two bytes and one "=".
        EXPECT_EQ(token.size(), 44u);
    }
    // Empty text and empty key are still hashed.
    EXPECT_EQ(HashSHA256::hashWithData_withKey("", "").size(), 44u);
}
