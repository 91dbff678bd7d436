#pragma once

#include <string>

namespace platform {

// What a RevMob full-screen ad tells its delegate. Only the load result is required.
class RevMobFullscreenDelegate {
public:
    virtual ~RevMobFullscreenDelegate() = default;
    virtual void fullscreenAdDidReceive() = 0;
    virtual void fullscreenAdDidFail(const std::string& error) = 0;
    virtual void fullscreenAdDisplayed() {}
    virtual void fullscreenAdClicked() {}
    virtual void fullscreenAdClosed() {}
};

}  // namespace platform
