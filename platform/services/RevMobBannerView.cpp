#include "platform/services/RevMobBannerView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/services/RevMobClient.h"

namespace platform {

std::shared_ptr<RevMobBannerView> RevMobBannerView::sessionBannerView()
{
    return std::make_shared<RevMobBannerView>(RevMobClient::isStarted());
}

RevMobBannerView::RevMobBannerView(bool sessionStarted)
    : BannerStandInView({}, "RevMob", script(), Color::rgba(0.55, 0.2, 0.7)), sessionStarted_(sessionStarted)
{
}

AdScript& RevMobBannerView::script()
{
    static AdScript s;
    return s;
}

void RevMobBannerView::reset() { script().reset(); }

void RevMobBannerView::loadAd()
{
    // Fixed at construction, so a banner made before startSession keeps failing even after the
    // session starts.
    if (sessionStarted_)
        startRequest();
    else
        failRequest("The session was not started");
}

void RevMobBannerView::adLoaded()
{
    if (auto d = delegate_.lock())
        d->revmobAdDidReceive(*this);
    // Owned by the view: a banner that goes first tells nobody.
    RunLoop::main().post(
        [this] {
            // Checked again on the later turn, so an ad lost or a banner hidden in between reports
            // no display.
            if (hasAd() && !isHidden())
                if (auto d = delegate_.lock())
                    d->revmobAdDisplayed(*this);
        },
        this);
}

void RevMobBannerView::adFailed(const std::string& error)
{
    if (auto d = delegate_.lock())
        d->revmobAdDidFailWithError(*this, error);
}

}  // namespace platform
