#pragma once

#include <memory>
#include <string>

#include "platform/services/FullscreenAdView.h"
#include "platform/services/InterstitialAdDelegate.h"

namespace platform {

// Stand-in for the banner network's full-screen interstitial. There is no network: an ad stays
// unloaded until something plays the network's part (tests, demos) with finishLoading(), unload()
// or fail(); the state changes and the delegate hears of it on a later turn, never at once.
// Once presented and closed it unloads, like the real one.
class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    InterstitialAd() = default;
    ~InterstitialAd();

    // Not retained: whoever made the ad owns it.
    void setDelegate(std::weak_ptr<InterstitialAdDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<InterstitialAdDelegate> delegate() const { return delegate_.lock(); }

    bool isLoaded() const { return loaded_; }
    // Shows the ad over the whole of `view`; false (and nothing shown) unless it is loaded. An ad
    // is shown once: it no longer counts as loaded, and unloads when the user closes it.
    bool presentInView(const std::shared_ptr<View>& view);
    bool isPresented() const { return panel_.lock() != nullptr; }

    // ---- The network's side ----
    // The ad arrives: loaded, then did-load.
    void finishLoading();
    // A loaded ad expires: not loaded, then did-unload.
    void unload();
    // Loading failed: not loaded, then did-fail with the error.
    void fail(const std::string& error);

private:
    void report(bool loaded, int event, std::string error = {});

    std::weak_ptr<InterstitialAdDelegate> delegate_;
    bool loaded_ = false;
    std::weak_ptr<FullscreenAdView> panel_;
};

}  // namespace platform
