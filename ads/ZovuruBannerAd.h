#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/services/StoreProductViewControllerDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

// The house banner: the maker's own apps from the bundle's "OfflineBannerAd.plist", one entry of
// the device family at a time as a picture button, the next one every 30 s. The entry last shown
// is kept in the user defaults, so a new house banner and the next launch carry on the rotation.
// A tap opens the advertised app's store page.
class ZovuruBannerAd : public platform::View, public platform::StoreProductViewControllerDelegate {
public:
    ZovuruBannerAd();
    ~ZovuruBannerAd() override;

    std::string className() const override { return "ZovuruBannerAd"; }

    // Presents the store page; set before bannerAdConfigure. Held weakly: the banner usually sits
    // in that controller's own view.
    void setController(const std::shared_ptr<platform::ViewController>& controller) { controller_ = controller; }
    std::shared_ptr<platform::ViewController> controller() const { return controller_.lock(); }

    // The store id and link of the entry shown.
    const std::string& appId() const { return appId_; }
    const std::string& clickLink() const { return clickLink_; }

    // Shows the first entry and starts the rotation.
    void bannerAdConfigure();
    // Shows the next entry and comes back in 30 s (a delayed call owned by this banner: cancelling
    // the banner's delayed calls, or stopRotation, ends the rotation).
    void localAdConfigureWithView();
    void stopRotation();

    // The entries of `list` whose "deviceFamily" is `family`.
    static json filterStoreBannerAd_withDeviceFamily(const json& list, const std::string& family);

    void bannerAdButtonPressed();
    void appDetailsOpenWithAppId(const std::string& appId);
    void productViewControllerDidFinish(platform::StoreProductViewController& controller) override;

    // The button of the entry shown; null before the first entry or when there is none.
    const std::shared_ptr<platform::Button>& entryButton() const { return button_; }

    static constexpr double kRotationSeconds = 30.0;

private:
    std::weak_ptr<platform::ViewController> controller_;
    std::string appId_;
    std::string clickLink_;
    std::shared_ptr<platform::Button> button_;
};
