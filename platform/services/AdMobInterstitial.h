#pragma once

#include <memory>
#include <string>

#include "platform/services/AdMobInterstitialDelegate.h"
#include "platform/ui/ViewController.h"

namespace platform {

// Stand-in for an AdMob interstitial of one ad unit. There is no network: whether a request
// brings an ad is set with setFill() (tests, demos; no ad by default); an empty ad unit id always
// fails. The result reaches the delegate on a later turn. A received ad is presented modally, once,
// as a panel with a close button.
class AdMobInterstitial : public std::enable_shared_from_this<AdMobInterstitial> {
public:
    explicit AdMobInterstitial(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

    const std::string& adUnitId() const { return adUnitId_; }

    // Not retained, except while a request is in flight: a request keeps its delegate until it
    // reports.
    void setDelegate(std::weak_ptr<AdMobInterstitialDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<AdMobInterstitialDelegate> delegate() const { return delegate_.lock(); }

    // Requests an ad (the default request: no targeting).
    void loadRequest();
    bool isReady() const { return ready_ && !used_; }
    // Presents a received ad modally from `controller` (nothing when none is ready, or the
    // controller cannot present now). The presented screen keeps the interstitial alive.
    void presentFromRootViewController(const std::shared_ptr<ViewController>& controller);
    bool hasBeenUsed() const { return used_; }

    // ---- Scripting the network ----
    static void setFill(bool hasAd);
    static void reset();  // tests: no ad, pending reports dropped

private:
    std::string adUnitId_;
    std::weak_ptr<AdMobInterstitialDelegate> delegate_;
    bool ready_ = false;
    bool used_ = false;
};

}  // namespace platform
