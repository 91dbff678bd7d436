#include "ads/BannerAdController.h"

BannerAdController::BannerAdController() = default;
BannerAdController::~BannerAdController() = default;

void BannerAdController::initWithiAd() {}

void BannerAdController::zovuruAdWithSerialTag(int /*tag*/) {}

std::shared_ptr<BannerAdController>& sharedBannerAd()
{
    // Never destroyed: the strip lives until the process ends, past static destruction.
    static auto* banner = new std::shared_ptr<BannerAdController>();
    return *banner;
}
