#include "platform/services/BannerStandInView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"

namespace platform {

AdAnswer AdScript::take()
{
    // Counted before the queue is checked, so silent and fallback answers count too.
    ++requests_;
    if (queued_.empty())
        return fallback_;
    AdAnswer answer = std::move(queued_.front());
    queued_.pop_front();
    return answer;
}

BannerStandInView::BannerStandInView(Rect frame, std::string network, AdScript& script, Color color)
    : View(frame), network_(std::move(network)), script_(script), color_(color)
{
}

BannerStandInView::~BannerStandInView() { RunLoop::main().cancelAll(this); }

void BannerStandInView::startRequest() { deliver(script_.take()); }

void BannerStandInView::failRequest(std::string error) { deliver(AdAnswer::fails(std::move(error))); }

void BannerStandInView::cancelRequest()
{
    if (pending_)
        RunLoop::main().cancel(pending_);
    pending_ = 0;
}

void BannerStandInView::deliver(AdAnswer answer)
{
    // Only one answer waits at a time. A silent answer leaves none waiting, so isLoading() turns
    // false.
    cancelRequest();
    if (answer.kind == AdAnswer::Kind::Silent)
        return;
    // The owner tag drops the answer when the view goes first.
    pending_ = RunLoop::main().post(
        [this, answer = std::move(answer)] {
            pending_ = 0;
            // A delegate may drop the view while it is told; keep it until the call returns.
            auto keep = weak_from_this().lock();
            hasAd_ = answer.kind == AdAnswer::Kind::Loads;
            setNeedsDisplay();
            if (hasAd_)
                adLoaded();
            else
                adFailed(answer.error);
        },
        this);
}

void BannerStandInView::draw(Canvas& canvas)
{
    if (!hasAd_)
        return;
    const Rect area = bounds();
    canvas.fillRect(area, color_);
    TextStyle style;
    // Strips 80 points tall or taller get the 22-point font, shorter ones 15.
    style.font = Font::boldSystemFont(area.height() >= 80 ? 22 : 15);
    style.color = Color::whiteColor();
    style.alignment = TextAlignment::Center;
    style.centerVertically = true;
    canvas.drawText(network_ + " test ad", area, style);
}

}  // namespace platform
