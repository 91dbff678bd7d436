/*
 * Checks how Reachability turns a Linux routing table into reachability flags. Only default routes
 * that are up are considered, the one with the lowest metric wins, and its interface and gateway
 * decide the extra flags. Tests can inject flags, or an unreadable result, in place of reading the
 * kernel's table until the injection is cleared.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Reachability.h"

using platform::Reachability;

namespace {

// The header follows the /proc/net/route layout; fields are tab-separated and addresses are in
// hex.
constexpr const char* kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// Builds the table text: the header first, then each row on its own line.
std::string table(std::initializer_list<const char*> rows)
{
    std::string t = kHeader;
    for (const char* r : rows)
        t += std::string(r) + "\n";
    return t;
}

}  // namespace

TEST(ReachabilityTest, FlagsComeFromTheBestUpDefaultRoute)
{
    // A destination of 00000000 marks a default route. Flags 0003 mean up with a gateway, 0001 up
    // with none, and 0002 a gateway route that is not up and so is ignored. A route with no
    // gateway adds kIsDirect, a wwan interface adds kIsWWAN and kTransientConnection, and a ppp
    // interface adds kTransientConnection. With metrics 700 and 600 the wlan route wins, giving
    // plain kReachable. Rows with too few fields or non-hex fields are skipped.
    constexpr auto R = Reachability::kReachable;
    const struct {
        const char* what;
        std::string routes;
        std::uint32_t flags;
    } cases[] = {
        {"gateway default", table({"eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0",
                                   "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0"}),
         R},
        {"no default route", table({"eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0"}), 0},
        {"empty table", table({}), 0},
        {"default route down", table({"eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0"}), 0},
        {"no gateway: directly attached", table({"eth0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0"}),
         R | Reachability::kIsDirect},
        {"cellular", table({"wwan0\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0"}),
         R | Reachability::kIsWWAN | Reachability::kTransientConnection},
        {"dial-up", table({"ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0"}),
         R | Reachability::kTransientConnection},
        {"lowest metric wins", table({"wwan0\t00000000\t0100000A\t0003\t0\t0\t700\t00000000\t0\t0\t0",
                                      "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0"}),
         R},
        {"garbage lines skipped", table({"junk", "eth0\tzz\t00\t0003\t0\t0\t0\t00000000",
                                         "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0"}),
         R},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Reachability::flagsFromRouteTable(c.routes), c.flags);
    }
}

TEST(ReachabilityTest, InjectedFlagsIncludingUnreadableReplaceTheKernelsUntilCleared)
{
    Reachability::injectFlags(Reachability::kReachable | Reachability::kConnectionRequired);
    EXPECT_EQ(Reachability::defaultRouteFlags(), Reachability::kReachable | Reachability::kConnectionRequired);
    Reachability::injectFlags(std::nullopt);
    // Injecting nullopt makes defaultRouteFlags report that no table could be read.
    EXPECT_EQ(Reachability::defaultRouteFlags(), std::nullopt);
    Reachability::clearInjectedFlags();
    // This machine has a routing table to read.
    EXPECT_TRUE(Reachability::defaultRouteFlags().has_value());
}
