/*
 * Works out a load result from used_, the ad unit id and a file-wide fill flag. It posts the
 * result to the main run loop under reportOwner, so reset() can drop reports not yet delivered.
 * Presenting wraps the interstitial in a full-screen panel whose close callback tells the delegate
 * of the dismissal.
 */
#include "platform/services/AdMobInterstitial.h"

#include "platform/foundation/RunLoop.h"
#include "platform/services/FullscreenAdView.h"

namespace platform {

namespace {
bool g_fill = false;
const int reportOwner = 0;
}  // namespace

void AdMobInterstitial::setFill(bool hasAd) { g_fill = hasAd; }

void AdMobInterstitial::reset()
{
    g_fill = false;
    RunLoop::main().cancelAll(&reportOwner);
}

void AdMobInterstitial::loadRequest()
{
    // The first failing check wins: a used interstitial reports that error even when it has fill
    // and an id.
    std::string error;
    if (used_)
        error = "an interstitial is shown only once";
    else if (adUnitId_.empty())
        error = "no ad unit id";
    else if (!g_fill)
        error = "no fill";
    // The pending report holds the interstitial and its delegate until it is delivered.
    RunLoop::main().post(
        [self = shared_from_this(), delegate = delegate_.lock(), error] {
            // ready_ changes only when the report runs, not in loadRequest(), and it is set even
            // when no delegate is left.
            self->ready_ = error.empty();
            if (!delegate)
                return;
            if (error.empty())
                delegate->interstitialDidReceive(*self);
            else
                delegate->interstitialDidFail(*self, error);
        },
        &reportOwner);
}

void AdMobInterstitial::presentFromRootViewController(const std::shared_ptr<ViewController>& controller)
{
    // Presents only onto a controller whose view is loaded, is in a window and is not already
    // presenting something.
    if (!isReady() || !controller || !controller->isViewLoaded() || !controller->view()->window() ||
        controller->presentedViewController())
        return;
    auto self = shared_from_this();
    // The close callback captures self, so the panel keeps the interstitial alive until it is
    // dismissed.
    auto panel = std::make_shared<FullscreenAdViewController>("AdMob", [self] {
        if (auto d = self->delegate()) {
            d->interstitialWillDismiss(*self);
            d->interstitialDidDismiss(*self);
        }
    });
    // Marked used before presenting, so isReady() turns false and any later loadRequest() reports
    // the once-only error.
    used_ = true;
    controller->presentViewController(panel, true);
}

}  // namespace platform
