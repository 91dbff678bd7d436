#pragma once

#include <string>

namespace platform {

class InterstitialAd;

// What the banner network's full-screen interstitial tells the one that made it.
class InterstitialAdDelegate {
public:
    virtual ~InterstitialAdDelegate() = default;
    virtual void interstitialAdDidLoad(InterstitialAd&) {}
    // The loaded ad went away (expired, or shown and closed); it will not load again.
    virtual void interstitialAdDidUnload(InterstitialAd&) {}
    virtual void interstitialAd_didFailWithError(InterstitialAd&, const std::string& /*error*/) {}
};

}  // namespace platform
