#include "platform/services/RevMobFullscreen.h"

#include "platform/foundation/RunLoop.h"
#include "platform/services/RevMobClient.h"

namespace platform {

namespace {
bool g_fill = false;
// Reports are owned by this tag (and by the ad) so reset() and the ad's end can drop them.
const int reportOwner = 0;
}  // namespace

std::shared_ptr<RevMobFullscreen> RevMobFullscreen::withPlacementId(const std::string& placementId)
{
    return std::make_shared<RevMobFullscreen>(placementId);
}

RevMobFullscreen::~RevMobFullscreen() = default;

void RevMobFullscreen::setFill(bool hasAd) { g_fill = hasAd; }
bool RevMobFullscreen::fill() { return g_fill; }

void RevMobFullscreen::reset()
{
    g_fill = false;
    RunLoop::main().cancelAll(&reportOwner);
}

void RevMobFullscreen::loadAd()
{
    std::string error;
    if (!RevMobClient::isStarted())
        error = "the RevMob session is not started";
    else if (placementId_.empty())
        error = "no placement id";
    else if (!g_fill)
        error = "no ad to show";
    // The pending report holds the ad and its delegate until it is delivered.
    RunLoop::main().post(
        [self = shared_from_this(), delegate = delegate_.lock(), error] {
            self->loaded_ = error.empty();
            if (!delegate)
                return;
            if (error.empty())
                delegate->fullscreenAdDidReceive();
            else
                delegate->fullscreenAdDidFail(error);
        },
        &reportOwner);
}

void RevMobFullscreen::showAd()
{
    if (!loaded_ || shown_)
        return;
    std::weak_ptr<RevMobFullscreen> weak = weak_from_this();
    // The panel's close action keeps the ad alive while it is on screen.
    auto panel = FullscreenAdView::showOnKeyWindow("RevMob", [self = shared_from_this()] {
        if (auto d = self->delegate())
            d->fullscreenAdClosed();
    });
    if (!panel)
        return;
    shown_ = true;
    panel_ = panel;
    RunLoop::main().post(
        [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            if (auto d = self->delegate())
                d->fullscreenAdDisplayed();
        },
        &reportOwner);
}

}  // namespace platform
