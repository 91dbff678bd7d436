#include "platform/services/MobFoxBannerView.h"

namespace platform {

MobFoxBannerView::MobFoxBannerView(Rect frame)
    : BannerStandInView(frame, "MobFox", script(), Color::rgba(0.85, 0.42, 0.1))
{
}

AdScript& MobFoxBannerView::script()
{
    // One script is shared by every banner of this class, so reset() affects them all.
    static AdScript s;
    return s;
}

void MobFoxBannerView::reset() { script().reset(); }

void MobFoxBannerView::requestAd()
{
    auto d = delegate_.lock();
    publisherId_ = d ? d->publisherIdForMobFoxBannerView(*this) : "";
    if (publisherId_.empty())
        failRequest("No publisher id");
    else if (requestURL_.empty())
        failRequest("No request address");
    else
        startRequest();
}

void MobFoxBannerView::adLoaded()
{
    const bool first = !hadAd_;
    hadAd_ = true;
    if (auto d = delegate_.lock()) {
        if (first)
            d->mobfoxBannerViewDidLoadMobFoxAd(*this);
        else
            d->mobfoxBannerViewDidLoadRefreshedAd(*this);
    }
}

void MobFoxBannerView::adFailed(const std::string& error)
{
    if (auto d = delegate_.lock())
        d->mobfoxBannerView_didFailToReceiveAdWithError(*this, error);
}

}  // namespace platform
