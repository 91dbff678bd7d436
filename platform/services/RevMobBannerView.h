#pragma once

#include <memory>
#include <string>

#include "platform/services/BannerStandInView.h"

namespace platform {

class RevMobBannerView;

// Told by a RevMob banner what became of its ads.
class RevMobBannerViewDelegate {
public:
    virtual ~RevMobBannerViewDelegate() = default;
    virtual void revmobAdDidReceive(RevMobBannerView& /*banner*/) {}
    virtual void revmobAdDidFailWithError(RevMobBannerView& /*banner*/, const std::string& /*error*/) {}
    // The ad was put on screen (a turn after it arrived, when the banner is shown then).
    virtual void revmobAdDisplayed(RevMobBannerView& /*banner*/) {}
};

// Stand-in for the banner view of the RevMob session started at launch (RevMobClient): loads only
// when told, answers from script(). A banner taken before the session started fails every load.
class RevMobBannerView : public BannerStandInView {
public:
    // A new banner view of the running session.
    static std::shared_ptr<RevMobBannerView> sessionBannerView();

    std::string className() const override { return "RevMobBannerView"; }

    // Not retained.
    void setDelegate(std::weak_ptr<RevMobBannerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<RevMobBannerViewDelegate> delegate() const { return delegate_.lock(); }

    void loadAd();

    static AdScript& script();
    static void reset();  // tests

    explicit RevMobBannerView(bool sessionStarted);

private:
    void adLoaded() override;
    void adFailed(const std::string& error) override;

    std::weak_ptr<RevMobBannerViewDelegate> delegate_;
    bool sessionStarted_;
};

}  // namespace platform
