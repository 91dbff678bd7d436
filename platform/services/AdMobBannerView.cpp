/*
 * Checks the ad unit id before starting a request through the base class, and passes the base
 * class's loaded and failed results to the weak delegate, if it still exists.
 */
#include "platform/services/AdMobBannerView.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Screen.h"

namespace platform {

Size AdMobBannerView::smartBannerPortraitSize()
{
    // Uses the screen width at call time: a 320-point-wide phone gives 320×50.
    return {Screen::bounds().width(), Device::isPad() ? 90.0 : 50.0};
}

AdMobBannerView::AdMobBannerView(Size adSize)
    : BannerStandInView(Rect(Point{0, 0}, adSize), "AdMob", script(), Color::rgba(0.13, 0.6, 0.35))
{
}

AdScript& AdMobBannerView::script()
{
    // One script is shared by every AdMobBannerView, so reset() affects all instances.
    static AdScript s;
    return s;
}

void AdMobBannerView::reset() { script().reset(); }

void AdMobBannerView::loadRequest(const AdMobRequest& request)
{
    // Stored even when the request fails, so lastRequest() always shows the latest call.
    request_ = request;
    if (adUnitId_.empty())
        failRequest("No ad unit id");
    else
        startRequest();
}

void AdMobBannerView::adLoaded()
{
    if (auto d = delegate_.lock())
        d->adViewDidReceiveAd(*this);
}

void AdMobBannerView::adFailed(const std::string& error)
{
    if (auto d = delegate_.lock())
        d->adView_didFailToReceiveAdWithError(*this, error);
}

}  // namespace platform
