#pragma once

#include <string>

namespace platform {

// What the video-ad client tells the app about its zones, on the main loop.
class AdColonyDelegate {
public:
    virtual ~AdColonyDelegate() = default;
    // A zone's video became ready to play (true) or stopped being ready (false).
    virtual void zoneAvailabilityChanged(bool /*available*/, const std::string& /*zoneId*/) {}
};

}  // namespace platform
