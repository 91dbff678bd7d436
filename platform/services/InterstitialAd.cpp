#include "platform/services/InterstitialAd.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
enum Event { DidLoad, DidUnload, DidFail };
}

InterstitialAd::~InterstitialAd() { RunLoop::main().cancelAll(this); }

bool InterstitialAd::presentInView(const std::shared_ptr<View>& view)
{
    if (!loaded_ || !view)
        return false;
    std::weak_ptr<InterstitialAd> weak = weak_from_this();
    auto panel = FullscreenAdView::showInView(view, "iAd", [weak] {
        if (auto self = weak.lock())
            self->unload();
    });
    if (!panel)
        return false;
    loaded_ = false;
    panel_ = panel;
    return true;
}

void InterstitialAd::finishLoading() { report(true, DidLoad); }
void InterstitialAd::unload() { report(false, DidUnload); }
void InterstitialAd::fail(const std::string& error) { report(false, DidFail, error); }

void InterstitialAd::report(bool loaded, int event, std::string error)
{
    // The ad is held by its maker; a pending report of an ad that went is dropped with it.
    RunLoop::main().post(
        [this, loaded, event, error = std::move(error)] {
            auto self = shared_from_this();  // the delegate may replace (and release) this ad
            loaded_ = loaded;
            auto d = delegate();
            if (!d)
                return;
            if (event == DidLoad)
                d->interstitialAdDidLoad(*this);
            else if (event == DidUnload)
                d->interstitialAdDidUnload(*this);
            else
                d->interstitialAd_didFailWithError(*this, error);
        },
        this);
}

}  // namespace platform
