// Which server links may reach the desktop's URL opener.
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "services/ServerLink.h"
#include "tests/support/TestLoop.h"

// Runs on a virtual loop so the deferred open can be driven with runUntilIdle.
class ServerLinkTest : public testing_support::VirtualLoopTest {};

TEST_F(ServerLinkTest, OnlyHttpsWithAHostAndStoreLinksAreOpened)
{
    struct Case {
        const char* url;
        bool openable;
    };
    // Openable links are https with a non-empty host, with the scheme matched without regard to
    // case, and the two store schemes with a host. Plain http, empty or user-only hosts, other
    // schemes, spaces, control characters and a leading dash are refused.
    for (Case c : {Case{"https://apps.example.org/app/id123", true},
                   Case{"HTTPS://apps.example.org", true},
                   Case{"https://[::1]:8443/x", true},
                   Case{"itms-apps://itunes.apple.com/app/id1000000001", true},
                   Case{"itms://itunes.apple.com/app/id1", true},
                   Case{"http://apps.example.org/", false},
                   Case{"https://", false},
                   Case{"https:///path", false},
                   Case{"https://user@/x", false},
                   Case{"itms-apps://", false},
                   Case{"file:///etc/passwd", false},
                   Case{"javascript:alert(1)", false},
                   Case{"mailto:someone@example.org", false},
                   Case{"fooapp://open", false},
                   Case{"https://example.org/a b", false},
                   Case{"https://example.org/\n--help", false},
                   Case{"-https://example.org", false},
                   Case{"", false}})
        EXPECT_EQ(ServerLink::isOpenable(c.url), c.openable) << c.url;
    // Length 21 stops right after the NUL, so this is a valid-looking 20-character link followed
    // by one NUL byte.
    EXPECT_FALSE(ServerLink::isOpenable(std::string("https://example.org/\0x", 21)));

    std::vector<std::string> opened;
    // Replaces the desktop opener with a recorder, so only links actually handed over are
    // captured.
    platform::Application::shared().setURLOpener([&](const std::string& u) { opened.push_back(u); });
    // A refused link returns false and never reaches the opener.
    EXPECT_FALSE(ServerLink::open("file:///etc/passwd"));
    EXPECT_TRUE(ServerLink::open("https://apps.example.org/x"));
    // The opener is called later on the loop, so opened is checked only after the loop has run.
    runUntilIdle();
    EXPECT_EQ(opened, std::vector<std::string>{"https://apps.example.org/x"});
    // Restores the default application state, including its opener.
    platform::Application::reset();
}
