/*
 * Holds the process's single interstitial in a function-local static, and forwards unload and
 * failure to its delegate while that delegate still exists.
 */
#include "ads/InterstitialAd.h"

std::shared_ptr<InterstitialAd>& sharedInterstitialAd()
{
    static std::shared_ptr<InterstitialAd> ad;
    return ad;
}

void InterstitialAd::unload()
{
    auto self = shared_from_this();  // the delegate may replace this one
    if (auto d = delegate())
        d->interstitialAdDidUnload(*this);
}

void InterstitialAd::fail(const std::string& error)
{
    auto self = shared_from_this();
    if (auto d = delegate())
        d->interstitialAd_didFailWithError(*this, error);
}
