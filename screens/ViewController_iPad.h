#pragma once

#include "platform/services/InterstitialAd.h"
#include "screens/ThumbnailGridController.h"

// The tablet's thumbnail grid, from the interface file "ViewController_iPad". It also keeps the
// process's interstitial, renewing it whenever it unloads or fails.
class ViewController_iPad : public ThumbnailGridController, public platform::InterstitialAdDelegate {
public:
    ViewController_iPad();
    std::string className() const override { return "ViewController_iPad"; }

    void cycleInterstitial();
    void interstitialAdDidUnload(platform::InterstitialAd& ad) override;
    void interstitialAd_didFailWithError(platform::InterstitialAd& ad, const std::string& error) override;
    void moreButtonPressed(platform::View*) {}

protected:
    std::shared_ptr<platform::ViewController> makeSinglePageViewController(json list, int index) override;
    void presentLegalPages() override;
    void didFinishSetUp() override;

private:
    std::shared_ptr<platform::InterstitialAd> makeInterstitial();
};
