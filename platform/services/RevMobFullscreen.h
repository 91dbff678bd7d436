#pragma once

#include <memory>
#include <string>

#include "platform/services/FullscreenAdView.h"
#include "platform/services/RevMobFullscreenDelegate.h"

namespace platform {

// Stand-in for a RevMob full-screen ad of one placement. There is no network: whether a load
// brings an ad is set with setFill() (tests, demos; no ad by default), and a load fails anyway
// while the RevMob session is not started. The result reaches the delegate on a later turn; a
// received ad shows itself as a panel over the key window.
class RevMobFullscreen : public std::enable_shared_from_this<RevMobFullscreen> {
public:
    // The session's full-screen ad for the placement id.
    static std::shared_ptr<RevMobFullscreen> withPlacementId(const std::string& placementId);
    explicit RevMobFullscreen(std::string placementId) : placementId_(std::move(placementId)) {}
    ~RevMobFullscreen();

    const std::string& placementId() const { return placementId_; }

    // Not retained, except while a load is in flight: a load keeps its delegate until it reports.
    void setDelegate(std::weak_ptr<RevMobFullscreenDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<RevMobFullscreenDelegate> delegate() const { return delegate_.lock(); }

    void loadAd();
    bool isLoaded() const { return loaded_; }
    // Shows a received ad over the key window (once); displayed on a later turn, closed when the
    // user closes it.
    void showAd();
    bool isShowing() const { return panel_.lock() != nullptr; }

    // ---- Scripting the network ----
    static void setFill(bool hasAd);
    static bool fill();
    static void reset();  // tests: no ad, pending reports dropped

private:
    std::string placementId_;
    std::weak_ptr<RevMobFullscreenDelegate> delegate_;
    bool loaded_ = false;
    bool shown_ = false;
    std::weak_ptr<FullscreenAdView> panel_;
};

}  // namespace platform
