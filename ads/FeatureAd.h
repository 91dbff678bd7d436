#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

// The house full-screen ad: the server's featured app as one picture over the whole application
// window. A tap on the picture opens the app's store page; a tap on the close area (one top corner,
// drawing nothing of its own) closes the ad. It slides up from below and ignores taps for the
// first 0.9 s. It lives on the window while shown, and after closing as long as the store page it
// opened is up.
class FeatureAd : public platform::View, public platform::StoreProductViewControllerDelegate {
public:
    static constexpr double kCloseAreaSize = 100;
    static constexpr double kSlideDuration = 1.0;
    static constexpr double kTouchDelay = 0.9;

    FeatureAd();
    ~FeatureAd() override;

    std::string className() const override { return "FeatureAd"; }

    // Presents the store page.
    void setController(std::shared_ptr<platform::ViewController> controller) { controller_ = std::move(controller); }
    const std::shared_ptr<platform::ViewController>& controller() const { return controller_; }

    // Builds the ad from the cached featured-app list and picture and shows it; does nothing when
    // either is missing or the picture cannot be decoded.
    void featureAdViewADConfigure();
    // 0: close area at the top left; 1: at the top right.
    void adSetup(int position);
    void imageAdButtonPressed();
    void cancelButtonPressed();
    void viewTouchEnable();
    // The bytes of a file in the cache folder; when it is missing the ad closes.
    std::optional<std::string> getImageData(const std::string& fileName);
    void appDetailsOpenWithAppId(const std::string& appId);
    void productViewControllerDidFinish(platform::StoreProductViewController& controller) override;

    const std::shared_ptr<platform::Button>& imageAdButton() const { return imageAdButton_; }
    const std::shared_ptr<platform::Button>& cancelButton() const { return cancelButton_; }
    std::shared_ptr<platform::Window> adWindow() const { return window_.lock(); }

private:
    // Keep-alive until the ad has closed and its store page is done: the ad itself lives no longer
    // (its window holds it while shown, the page after). The controller does not hold the ad.
    std::shared_ptr<platform::ViewController> controller_;
    std::weak_ptr<platform::Window> window_;
    std::shared_ptr<platform::Button> imageAdButton_;
    std::shared_ptr<platform::Button> cancelButton_;
    platform::ImagePtr picture_;
};
