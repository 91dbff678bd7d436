/*
 * Each banner asks its network for an ad when constructed. After every answer, loaded or failed,
 * it schedules its next request refreshInterval() seconds later. All banners share the interval
 * and the script.
 */
#include "platform/services/IAdBannerView.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
double g_refreshInterval = IAdBannerView::kDefaultRefreshInterval;
}

IAdBannerView::IAdBannerView(Rect frame) : BannerStandInView(frame, "iAd", script(), Color::rgba(0.2, 0.45, 0.85))
{
    startRequest();
}

AdScript& IAdBannerView::script()
{
    static AdScript s;
    return s;
}

void IAdBannerView::setRefreshInterval(double seconds) { g_refreshInterval = seconds; }
double IAdBannerView::refreshInterval() { return g_refreshInterval; }

void IAdBannerView::reset()
{
    script().reset();
    g_refreshInterval = kDefaultRefreshInterval;
}

void IAdBannerView::refreshNow()
{
    // A waiting timer is dropped so that the forced request is not followed by a second one when
    // the timer fires.
    if (refresh_)
        RunLoop::main().cancel(refresh_);
    refresh_ = 0;
    startRequest();
}

void IAdBannerView::scheduleRefresh()
{
    if (refresh_)
        RunLoop::main().cancel(refresh_);
    refresh_ = 0;
    // A zero or negative interval schedules nothing. The timer is tagged with the view, so the
    // base destructor's cancelAll drops it too.
    if (g_refreshInterval > 0)
        refresh_ = RunLoop::main().after(
            g_refreshInterval,
            [this] {
                refresh_ = 0;
                startRequest();
            },
            this);
}

void IAdBannerView::adLoaded()
{
    scheduleRefresh();
    if (auto d = delegate_.lock())
        d->bannerViewDidLoadAd(*this);
}

void IAdBannerView::adFailed(const std::string& error)
{
    scheduleRefresh();
    if (auto d = delegate_.lock())
        d->bannerView_didFailToReceiveAdWithError(*this, error);
}

}  // namespace platform
