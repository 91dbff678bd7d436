#pragma once

#include <memory>
#include <string>

#include "platform/services/BannerStandInView.h"

namespace platform {

class IAdBannerView;

// Told by the platform's own ad banner what became of its ads.
class IAdBannerViewDelegate {
public:
    virtual ~IAdBannerViewDelegate() = default;
    virtual void bannerViewDidLoadAd(IAdBannerView& banner) = 0;
    virtual void bannerView_didFailToReceiveAdWithError(IAdBannerView& banner, const std::string& error) = 0;
    // The user left an ad's page.
    virtual void bannerViewActionDidFinish(IAdBannerView& /*banner*/) {}
};

// Stand-in for the platform's own ad banner (standard banner type). Like the real one it asks for
// an ad as soon as it is made and then again by itself every refreshInterval() seconds; the
// answers come from script(). No network.
class IAdBannerView : public BannerStandInView {
public:
    explicit IAdBannerView(Rect frame);

    std::string className() const override { return "IAdBannerView"; }

    // Not retained (the banner's owner is usually its delegate).
    void setDelegate(std::weak_ptr<IAdBannerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<IAdBannerViewDelegate> delegate() const { return delegate_.lock(); }

    // Asks for the next ad now, as the banner does by itself when its refresh time comes.
    void refreshNow();

    static AdScript& script();
    // Seconds between a banner's answer and its next request by itself; 0 stops refreshing.
    static void setRefreshInterval(double seconds);
    static double refreshInterval();
    // Tests: empty script, ads by default, the default refresh interval.
    static void reset();

    static constexpr double kDefaultRefreshInterval = 60.0;

private:
    void adLoaded() override;
    void adFailed(const std::string& error) override;
    void scheduleRefresh();

    std::weak_ptr<IAdBannerViewDelegate> delegate_;
    std::uint64_t refresh_ = 0;
};

}  // namespace platform
