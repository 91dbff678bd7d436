/*
 * Derives reachability flag bits for the default route from the kernel routing table, unless a
 * test has injected a result into process-wide state. defaultRouteFlags() checks that injected
 * state first. Otherwise it reads /proc/net/route whole and passes the text to
 * flagsFromRouteTable(). That function picks the up default route with the lowest metric and
 * classifies it by its interface name and gateway flag.
 */
#include "platform/foundation/Reachability.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace platform {

namespace {

constexpr unsigned kRouteUp = 0x1;       // RTF_UP
constexpr unsigned kRouteGateway = 0x2;  // RTF_GATEWAY

// `active` tells "nothing injected" apart from "injected nullopt", which makes defaultRouteFlags()
// report the table as unreadable.
struct Injected {
    bool active = false;
    std::optional<std::uint32_t> flags;
};

Injected& injected()
{
    static Injected state;
    return state;
}

bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Succeeds only when the whole text is hex: "3" gives 3, but "3z" fails because `used` stops at 1.
// An out-of-range value, or text with no digits, throws and is caught as false.
bool parseHex(const std::string& text, unsigned long& out)
{
    if (text.empty())
        return false;
    try {
        std::size_t used = 0;
        out = std::stoul(text, &used, 16);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

}  // namespace

std::optional<std::uint32_t> Reachability::defaultRouteFlags()
{
    if (injected().active)
        return injected().flags;
    std::ifstream in("/proc/net/route");
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return flagsFromRouteTable(text.str());
}

void Reachability::injectFlags(std::optional<std::uint32_t> flags) { injected() = {true, flags}; }

void Reachability::clearInjectedFlags() { injected() = {}; }

std::uint32_t Reachability::flagsFromRouteTable(std::string_view table)
{
    std::istringstream lines{std::string(table)};
    std::string line;
    // A table that is empty or has only the header leaves the loop with nothing found, so the
    // result is 0.
    std::getline(lines, line);  // column titles

    bool found = false;
    unsigned long bestMetric = std::numeric_limits<unsigned long>::max();
    std::string bestIface;
    unsigned long bestRouteFlags = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCount, use, metric, mask;
        // Lines with fewer than eight whitespace-separated fields are skipped.
        if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
            continue;
        unsigned long dest = 1, msk = 1, routeFlags = 0, metricValue = 0;
        if (!parseHex(destination, dest) || !parseHex(mask, msk) || !parseHex(flags, routeFlags))
            continue;
        try {
            metricValue = std::stoul(metric);
        } catch (...) {
            continue;
        }
        // Only a destination of 0 with a mask of 0 is a default route. For example, a flags field
        // "0003" parses to 3, which has the up bit set.
        if (dest != 0 || msk != 0 || !(routeFlags & kRouteUp))
            continue;
        // Only a strictly lower metric replaces the best route, so on a tie the earlier line is
        // kept.
        if (!found || metricValue < bestMetric) {
            found = true;
            bestMetric = metricValue;
            bestIface = iface;
            bestRouteFlags = routeFlags;
        }
    }
    if (!found)
        return 0;

    // The interface-name checks come first, so a cellular or ppp route never gets kIsDirect, even
    // without a gateway.
    std::uint32_t result = kReachable;
    if (startsWith(bestIface, "wwan") || startsWith(bestIface, "rmnet"))
        result |= kIsWWAN | kTransientConnection;
    else if (startsWith(bestIface, "ppp"))
        result |= kTransientConnection;
    else if (!(bestRouteFlags & kRouteGateway))
        result |= kIsDirect;
    return result;
}

}  // namespace platform
