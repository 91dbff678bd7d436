#pragma once

#include <string>

class InterstitialAd;

// What a full-screen interstitial tells the screen that made it.
class InterstitialAdDelegate {
public:
    virtual ~InterstitialAdDelegate() = default;
    virtual void interstitialAdDidUnload(InterstitialAd&) {}
    virtual void interstitialAd_didFailWithError(InterstitialAd&, const std::string& /*error*/) {}
};
