#pragma once

#include <memory>
#include <string>

#include "platform/services/BannerStandInView.h"

namespace platform {

class MobFoxBannerView;

// Told by a MobFox banner what became of its requests; also asked for the publisher id.
class MobFoxBannerViewDelegate {
public:
    virtual ~MobFoxBannerViewDelegate() = default;
    // Asked at every request; a request without one fails.
    virtual std::string publisherIdForMobFoxBannerView(MobFoxBannerView& banner) = 0;
    // The banner's first ad, and every later one.
    virtual void mobfoxBannerViewDidLoadMobFoxAd(MobFoxBannerView& /*banner*/) {}
    virtual void mobfoxBannerViewDidLoadRefreshedAd(MobFoxBannerView& /*banner*/) {}
    virtual void mobfoxBannerView_didFailToReceiveAdWithError(MobFoxBannerView& /*banner*/, const std::string& /*error*/) {}
};

// How a MobFox banner changes from one ad to the next.
enum class MobFoxRefreshTransition { None = 0, FlipFromLeft = 1, FlipFromRight = 2, CurlUp = 3, CurlDown = 4 };

// Stand-in for the MobFox network's banner view: requests only when told, answers from script().
// No network: the request address is kept, never fetched.
class MobFoxBannerView : public BannerStandInView {
public:
    explicit MobFoxBannerView(Rect frame);

    std::string className() const override { return "MobFoxBannerView"; }

    // Not retained.
    void setDelegate(std::weak_ptr<MobFoxBannerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<MobFoxBannerViewDelegate> delegate() const { return delegate_.lock(); }
    // Whether an ad request may set the view's delegate to the object that asked (kept only).
    void setRequestMayReplaceDelegate(bool on) { requestMayReplaceDelegate_ = on; }
    bool requestMayReplaceDelegate() const { return requestMayReplaceDelegate_; }
    void setRefreshTransition(MobFoxRefreshTransition transition) { transition_ = transition; }
    MobFoxRefreshTransition refreshTransition() const { return transition_; }
    void setRequestURL(std::string url) { requestURL_ = std::move(url); }
    const std::string& requestURL() const { return requestURL_; }

    // Asks for an ad; the publisher id comes from the delegate now.
    void requestAd();
    // The publisher id of the last request.
    const std::string& lastPublisherId() const { return publisherId_; }

    static AdScript& script();
    static void reset();  // tests

private:
    void adLoaded() override;
    void adFailed(const std::string& error) override;

    std::weak_ptr<MobFoxBannerViewDelegate> delegate_;
    bool requestMayReplaceDelegate_ = true;
    MobFoxRefreshTransition transition_ = MobFoxRefreshTransition::None;
    std::string requestURL_;
    std::string publisherId_;
    bool hadAd_ = false;
};

}  // namespace platform
