/*
 * Sorts the default route's reachability flags into one of three labels; no flags means
 * NotReachable.
 */
#include "services/util/internetConnectionStatus.h"

#include "platform/foundation/Reachability.h"

std::string internetConnectionStatus()
{
    using platform::Reachability;
    auto flags = Reachability::defaultRouteFlags();
    if (!flags)
        return "NotReachable";
    // A cellular route counts as available even while it still needs a connection; any other route
    // must need none.
    bool available = (*flags & Reachability::kReachable) &&
                     ((*flags & Reachability::kIsWWAN) || !(*flags & Reachability::kConnectionRequired));
    // A direct route is reported as NotReachable as well; a transient one is Carrier, anything
    // else WiFi.
    if (!available || (*flags & Reachability::kIsDirect))
        return "NotReachable";
    if (*flags & Reachability::kTransientConnection)
        return "Carrier";
    return "WiFi";
}
