#pragma once

#include <memory>
#include <string>

#include "ads/InterstitialAdDelegate.h"

// The tablet's full-screen interstitial of the banner network, made by the tablet grid.
//
// PLACEHOLDER until the full-screen ad mediation is built: it never loads, so nothing presents
// it; unload() and fail() report to the delegate as the network would.
class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    InterstitialAd() = default;
    // Not retained: the grid owns the interstitial through sharedInterstitialAd.
    void setDelegate(std::weak_ptr<InterstitialAdDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<InterstitialAdDelegate> delegate() const { return delegate_.lock(); }
    bool isLoaded() const { return false; }
    void unload();
    void fail(const std::string& error);

private:
    std::weak_ptr<InterstitialAdDelegate> delegate_;
};

// The process's one interstitial (tablet only); null on the phone.
std::shared_ptr<InterstitialAd>& sharedInterstitialAd();
