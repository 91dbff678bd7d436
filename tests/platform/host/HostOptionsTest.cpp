/*
 * Checks HostOptions::parse on argument lists: each option given as a separate value or after `=`,
 * the defaults for an empty list, and lists it must refuse with an error message.
 */
#include "platform/host/HostOptions.h"

#include <gtest/gtest.h>

using platform::HostOptions;

TEST(HostOptions, ParsesEveryOption)
{
    // Both spellings together: --home takes its value after `=`, the others as the next argument,
    // and --headless is a bare flag.
    auto o = HostOptions::parse({"--device", "tablet", "--home=/tmp/h", "--settings", "s.plist", "--headless",
                                 "--screenshot", "shot.png", "--notification", "push.json"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->device, "tablet");
    EXPECT_EQ(o->home, "/tmp/h");
    EXPECT_EQ(o->settings, "s.plist");
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->screenshot, "shot.png");
    EXPECT_EQ(o->notification, "push.json");

    auto d = HostOptions::parse(std::vector<std::string>{});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->device, "phone-4");
    EXPECT_FALSE(d->headless);
    EXPECT_EQ(d->screenshot, "");
}

TEST(HostOptions, RejectsWhatItDoesNotKnow)
{
    // An unknown device, options with no value, an empty value after `=`, an unknown option, a
    // bare word and a value on a flag.
    const std::vector<std::vector<std::string>> bad = {
        {"--device", "phone-6"}, {"--device"}, {"--home"}, {"--screenshot="}, {"--verbose"}, {"tablet"}, {"--headless=1"}, {"--notification"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(HostOptions::parse(args, &error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}
