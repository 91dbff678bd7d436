/*
 * Answers whether the default route is usable now: reachable and needing no connection set up
 * first; without flags it prints an error and answers false.
 */
#include "services/util/InternetConnectionChecker.h"

#include <cstdio>

#include "platform/foundation/Reachability.h"

bool InternetConnectionChecker::connectedToNetwork()
{
    using platform::Reachability;
    const auto flags = Reachability::defaultRouteFlags();
    if (!flags) {
        std::printf("Error. Could not recover network reachability flags\n");
        std::fflush(stdout);
        return false;
    }
    return (*flags & Reachability::kReachable) && !(*flags & Reachability::kConnectionRequired);
}
