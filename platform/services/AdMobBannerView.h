#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/services/BannerStandInView.h"

namespace platform {

class AdMobBannerView;
class ViewController;

// Told by an AdMob banner what became of its request.
class AdMobBannerViewDelegate {
public:
    virtual ~AdMobBannerViewDelegate() = default;
    virtual void adViewDidReceiveAd(AdMobBannerView& /*banner*/) {}
    virtual void adView_didFailToReceiveAdWithError(AdMobBannerView& /*banner*/, const std::string& /*error*/) {}
};

// What an AdMob request asks for; a default request has no targeting.
struct AdMobRequest {
    std::vector<std::string> keywords;
};

// Stand-in for the AdMob network's banner view: loads only when told, answers from script().
class AdMobBannerView : public BannerStandInView {
public:
    // The smart banner in portrait: the screen's width, 50 points high (90 on a tablet).
    static Size smartBannerPortraitSize();

    explicit AdMobBannerView(Size adSize);

    std::string className() const override { return "AdMobBannerView"; }

    // Not retained.
    void setDelegate(std::weak_ptr<AdMobBannerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<AdMobBannerViewDelegate> delegate() const { return delegate_.lock(); }
    void setAdUnitID(std::string id) { adUnitId_ = std::move(id); }
    const std::string& adUnitID() const { return adUnitId_; }
    // Presents what a tapped ad opens; not retained.
    void setRootViewController(std::weak_ptr<ViewController> controller) { root_ = std::move(controller); }
    std::shared_ptr<ViewController> rootViewController() const { return root_.lock(); }

    // A request without an ad unit id fails.
    void loadRequest(const AdMobRequest& request);
    const AdMobRequest& lastRequest() const { return request_; }

    static AdScript& script();
    static void reset();  // tests

private:
    void adLoaded() override;
    void adFailed(const std::string& error) override;

    std::weak_ptr<AdMobBannerViewDelegate> delegate_;
    std::weak_ptr<ViewController> root_;
    std::string adUnitId_;
    AdMobRequest request_;
};

}  // namespace platform
