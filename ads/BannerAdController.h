#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

// The app-wide banner strip at the bottom of the screen. Start-up makes the one instance
// (sharedBannerAd) a second after launch; screens only move, hide and show it.
//
// The ad-network mediation is not built yet: the operations below are the ones start-up calls,
// and they keep the strip empty.
class BannerAdController : public platform::View {
public:
    BannerAdController();
    ~BannerAdController() override;

    std::string className() const override { return "BannerAdController"; }

    // The controller that presents what the banners open (retained).
    void setController(std::shared_ptr<platform::ViewController> controller) { controller_ = std::move(controller); }
    const std::shared_ptr<platform::ViewController>& controller() const { return controller_; }

    void initWithiAd();
    void zovuruAdWithSerialTag(int tag);

private:
    std::shared_ptr<platform::ViewController> controller_;
};

// The process's one banner strip; null until start-up makes it, then never released.
std::shared_ptr<BannerAdController>& sharedBannerAd();
