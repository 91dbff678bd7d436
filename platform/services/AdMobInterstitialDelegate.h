#pragma once

#include <string>

namespace platform {

class AdMobInterstitial;

// What an AdMob interstitial tells its delegate. Only the load result is required.
class AdMobInterstitialDelegate {
public:
    virtual ~AdMobInterstitialDelegate() = default;
    virtual void interstitialDidReceive(AdMobInterstitial&) = 0;
    virtual void interstitialDidFail(AdMobInterstitial&, const std::string& error) = 0;
    virtual void interstitialWillPresent(AdMobInterstitial&) {}
    virtual void interstitialWillDismiss(AdMobInterstitial&) {}
    virtual void interstitialDidDismiss(AdMobInterstitial&) {}
    virtual void interstitialWillLeaveApplication(AdMobInterstitial&) {}
};

}  // namespace platform
