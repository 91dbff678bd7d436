/*
 * Drives internetConnectionStatus through injected reachability flag sets and checks the network
 * kind it reports for each one.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/foundation/Reachability.h"
#include "services/util/internetConnectionStatus.h"

using platform::Reachability;

TEST(InternetConnectionStatusTest, FlagsGiveTheNetworkKind)
{
    constexpr auto R = Reachability::kReachable, Req = Reachability::kConnectionRequired,
                   W = Reachability::kIsWWAN, D = Reachability::kIsDirect, T = Reachability::kTransientConnection;
    const struct {
        std::optional<std::uint32_t> flags;
        const char* kind;
    } cases[] = {
        {std::nullopt, "NotReachable"},  // unreadable
        {0, "NotReachable"},
        {W | T, "NotReachable"},  // cellular but not reachable
        {R, "WiFi"},
        {R | Req, "NotReachable"},  // needs a connection set up first
        {R | Req | W, "WiFi"},      // cellular overrides connection-required
        {R | T, "Carrier"},
        {R | W | T, "Carrier"},
        {R | D, "NotReachable"},
        {R | D | T | W, "NotReachable"},
    };
    for (const auto& c : cases) {
        Reachability::injectFlags(c.flags);
        // An unreadable (nullopt) case prints as 0xffffffff on failure, so it stands apart from
        // the zero-flags case.
        EXPECT_EQ(internetConnectionStatus(), c.kind) << (c.flags ? *c.flags : 0xffffffffu);
    }
    // Clearing the injection keeps later tests from seeing the last flags set here.
    Reachability::clearInjectedFlags();
}
