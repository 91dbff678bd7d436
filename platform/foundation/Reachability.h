#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Reachability of the default route (0.0.0.0), as flag bits. On Linux the flags are derived
// from the kernel's routing table; tests inject them.
class Reachability {
public:
    static constexpr std::uint32_t kTransientConnection = 0x1;
    static constexpr std::uint32_t kReachable = 0x2;
    static constexpr std::uint32_t kConnectionRequired = 0x4;
    static constexpr std::uint32_t kIsDirect = 0x20000;
    static constexpr std::uint32_t kIsWWAN = 0x40000;

    // The default route's flags; nullopt when they cannot be read.
    static std::optional<std::uint32_t> defaultRouteFlags();

    // Tests: defaultRouteFlags() returns `flags` (nullopt: unreadable) until cleared.
    static void injectFlags(std::optional<std::uint32_t> flags);
    static void clearInjectedFlags();

    // Flags for a routing table in the text form of /proc/net/route: the up default route with
    // the lowest metric is reachable; one without a gateway is on a directly attached network;
    // cellular interfaces (wwan*, rmnet*) are WWAN and transient, ppp* links transient.
    // No default route: 0.
    static std::uint32_t flagsFromRouteTable(std::string_view table);
};

}  // namespace platform
