/*
 * Checks percentEncoded: unreserved characters stay and every other byte becomes %XX in uppercase
 * hex, so a multi-byte character is escaped byte by byte. Characters listed in the second argument
 * are left as they are, so "/" survives in a path only when it is kept.
 */
#include <gtest/gtest.h>

#include "platform/foundation/PercentEncoding.h"

TEST(PercentEncodingTest, EscapesAllButUnreservedAndKeptCharactersAsUtf8Bytes)
{
    struct Case {
        const char* text;
        const char* keep;
        const char* encoded;
    };
    for (const Case& c : {Case{"a-Z_0.9~", "", "a-Z_0.9~"}, Case{"a b&c=d?\xc3\xa9", "", "a%20b%26c%3Dd%3F%C3%A9"},
                          Case{"/tmp/my pic.ig", "", "%2Ftmp%2Fmy%20pic.ig"},
                          Case{"/tmp/my pic.ig", "/", "/tmp/my%20pic.ig"}, Case{"", "", ""}}) {
        EXPECT_EQ(platform::percentEncoded(c.text, c.keep), c.encoded) << c.text;
    }
}
