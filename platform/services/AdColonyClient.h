#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/AdColonyDelegate.h"

namespace platform {

// Stand-in for the video-ad network's client: zones, their status and play requests, no network
// and no video. After configure() every zone is loading and the delegate hears "not available" on
// a later turn; setZoneStatus() changes a zone as the network would (tests, demos).
class AdColonyClient {
public:
    // The zone status values the app compares with.
    static constexpr int kZoneStatusNoZone = 0;   // unknown zone, or not configured
    static constexpr int kZoneStatusOff = 1;
    static constexpr int kZoneStatusLoading = 2;
    static constexpr int kZoneStatusActive = 3;

    // The delegate is not retained. Configuring again replaces everything.
    static void configure(const std::string& appId, const std::vector<std::string>& zoneIds,
                          std::weak_ptr<AdColonyDelegate> delegate, bool logging);
    static bool isConfigured();
    static const std::string& appId();
    // Kept only: the stand-in has nothing worth logging.
    static bool isLogging();
    static std::vector<std::string> zoneIds();

    static int zoneStatus(const std::string& zoneId);
    // Asks for the zone's video; nothing plays in the stand-in. Recorded (also for unknown zones).
    static void playVideoAd(const std::string& zoneId);
    static const std::vector<std::string>& playRequests();

    // Sets a configured zone's status; the delegate hears of it on a later turn (available when
    // the status is active). Unknown zones are ignored.
    static void setZoneStatus(const std::string& zoneId, int status);

    // Tests: back to unconfigured; pending callbacks are dropped.
    static void reset();
};

}  // namespace platform
