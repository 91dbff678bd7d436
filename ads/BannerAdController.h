#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ads/ZovuruBannerAd.h"
#include "platform/foundation/Json.h"
#include "platform/services/AdMobBannerView.h"
#include "platform/services/IAdBannerView.h"
#include "platform/services/MobFoxBannerView.h"
#include "platform/services/RevMobBannerView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

// The app-wide banner strip at the bottom of the screen. Start-up makes the one instance
// (sharedBannerAd) a second after launch; screens only move, hide and show it.
//
// Banner networks take turns in the strip in the order of the server's advertiser list (cache
// file "BannerAdAdvitiserList", else a built-in list): the first entry is requested at start, a
// failure moves down the list, and the house banner (ZovuruBannerAd) fills the strip when the
// list is used up. A network that delivers is shown, the others are hidden, and those of a lower
// priority (a greater tag, the entry's "priority_serial") are removed. A changed list from the
// server ("bannerUpdateList") starts everything over.
class BannerAdController : public platform::View,
                           public platform::IAdBannerViewDelegate,
                           public platform::MobFoxBannerViewDelegate,
                           public platform::RevMobBannerViewDelegate,
                           public platform::AdMobBannerViewDelegate {
public:
    BannerAdController();
    ~BannerAdController() override;

    std::string className() const override { return "BannerAdController"; }

    // The controller that presents what the banners open. Held weakly: the strip usually sits
    // in that controller's own view.
    void setController(const std::shared_ptr<platform::ViewController>& controller) { controller_ = controller; }
    std::shared_ptr<platform::ViewController> controller() const { return controller_.lock(); }

    // Sent once, after the controller and the frame are set: starts the mediation and listens
    // for list updates.
    void initWithiAd();
    void adSetup();
    // On "bannerUpdateList": a changed list tears everything down and starts again.
    void checkStoreAdSerial();

    // The list to use: the cached one when it has entries, else the built-in one.
    static json activeBannerAdComany();
    static json defaultAdList();
    // The advertiser's index in the fixed table (exact names); none for any other name.
    static std::optional<int> getBannerAdCompanyId(const std::string& name);

    void comanyIdWiseAdCall_withSerialTag(const std::string& name, int tag);
    // One request per network; the tag is the entry's serial.
    void zovuruAdWithSerialTag(int tag);
    void initWithMobclixAdWithSerialTag(int tag);
    void mobFoxAdConfigureWithSerialTag(int tag);
    void revMobBannerAdConfigWithSerialTag(int tag);
    void adMObAdConfigWithTag(int tag);
    void iadConfigureWithSerialTag(int tag);
    platform::AdMobRequest createRequest() const { return {}; }

    // The failure steps of iAd and AdMob (MobFox and RevMob have theirs in their callbacks).
    void anotherAdCall();
    void failAdmobCallOtherAd();

    void cancelWithLowerPriorityAdvertiser(int tag);
    void slideInBannerView(platform::View& view);
    bool isBannerViewInHiearchy() const;

    // ---- Network callbacks ----
    void bannerViewDidLoadAd(platform::IAdBannerView& banner) override;
    void bannerView_didFailToReceiveAdWithError(platform::IAdBannerView& banner, const std::string& error) override;
    void bannerViewActionDidFinish(platform::IAdBannerView&) override {}
    std::string publisherIdForMobFoxBannerView(platform::MobFoxBannerView& banner) override;
    void mobfoxBannerViewDidLoadMobFoxAd(platform::MobFoxBannerView& banner) override;
    void mobfoxBannerViewDidLoadRefreshedAd(platform::MobFoxBannerView& banner) override;
    void mobfoxBannerView_didFailToReceiveAdWithError(platform::MobFoxBannerView& banner, const std::string& error) override;
    void revmobAdDidReceive(platform::RevMobBannerView& banner) override;
    void revmobAdDidFailWithError(platform::RevMobBannerView& banner, const std::string& error) override;
    void revmobAdDisplayed(platform::RevMobBannerView&) override {}
    void adViewDidReceiveAd(platform::AdMobBannerView& banner) override;
    void adView_didFailToReceiveAdWithError(platform::AdMobBannerView& banner, const std::string& error) override;

    // ---- State ----
    const std::shared_ptr<platform::IAdBannerView>& iAdBanner() const { return iAdBanner_; }
    const std::shared_ptr<platform::MobFoxBannerView>& mobFoxBannerAdView() const { return mobFoxBannerAdView_; }
    const std::shared_ptr<platform::RevMobBannerView>& revMobBannerAd() const { return revMobBannerAd_; }
    const std::shared_ptr<platform::AdMobBannerView>& admobAd() const { return admobAd_; }
    const std::shared_ptr<ZovuruBannerAd>& lumvoBannerAd() const { return lumvoBannerAd_; }
    int adPriority() const { return adPriority_; }
    const json& storedAdList() const { return storedAdList_; }
    const json& bannerAdSerializers() const { return bannerAdSerializers_; }
    const std::optional<json>& bannerAdCycleList() const { return bannerAdCycleList_; }

    // The tag of the house banner at start-up and at the end of a used-up list.
    static constexpr int kHouseBannerTag = 8;
    // After each iAd load, the list moves on as if iAd had failed.
    static constexpr double kIAdRecycleSeconds = 30.0;
    // The MobFox service's ad-request address.
    static constexpr const char* kMobFoxRequestURL = "http://my.mobfox.com/request.php";

private:
    std::shared_ptr<BannerAdController> self();
    void setupWithList(const json& list);
    // The failure step shared by the networks; `priorityCode` is the failing network's.
    void failedWithPriorityCode(int priorityCode);
    // Hides every subview but `shown`, and shows it.
    void showOnly(const platform::View* shown);
    void dropHouseBanner();
    void tearDown();

    std::shared_ptr<platform::IAdBannerView> iAdBanner_;
    std::shared_ptr<platform::MobFoxBannerView> mobFoxBannerAdView_;
    std::shared_ptr<platform::RevMobBannerView> revMobBannerAd_;
    std::shared_ptr<platform::AdMobBannerView> admobAd_;
    std::shared_ptr<ZovuruBannerAd> lumvoBannerAd_;
    std::weak_ptr<platform::ViewController> controller_;
    int adPriority_ = 0;
    json storedAdList_ = json::array();
    json bannerAdSerializers_ = json::array();
    std::optional<json> bannerAdCycleList_;
    // The priority code of the network the current walk asked last; none before it asks.
    std::optional<int> walkRequestCode_;
};

// The process's one banner strip; null until start-up makes it, then never released.
std::shared_ptr<BannerAdController>& sharedBannerAd();
