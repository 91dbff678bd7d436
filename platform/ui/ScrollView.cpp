#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace platform {

// The scroll view's own pan: it also hears fingers that go down and up without dragging, which
// stop and resume a deceleration.
class ScrollView::DragRecognizer : public PanGestureRecognizer {
public:
    explicit DragRecognizer(ScrollView* owner) : owner_(owner) {}

protected:
    void began(const TouchSet& t) override
    {
        owner_->touchWentDown();
        PanGestureRecognizer::began(t);
    }
    void ended(const TouchSet& t) override
    {
        bool dragged = state() != GestureState::Possible;
        PanGestureRecognizer::ended(t);
        if (!dragged)
            owner_->touchLiftedWithoutDrag();
    }
    void cancelled(const TouchSet& t) override
    {
        bool dragged = state() != GestureState::Possible;
        PanGestureRecognizer::cancelled(t);
        if (!dragged)
            owner_->touchLiftedWithoutDrag();
    }

private:
    ScrollView* owner_;
};

namespace {
constexpr double kPageFlickSpeed = 250;  // points per second that turn a page without half a drag
constexpr double kThrowFactor = 0.35;    // how far a throw carries per point-per-second
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }
}  // namespace

ScrollView::ScrollView(Rect frame) : View(frame)
{
    setClipsToBounds(true);
    pan_ = std::make_shared<DragRecognizer>(this);
    pan_->setShouldBegin([this](GestureRecognizer&) { return scrollEnabled_ && (canScrollX() || canScrollY()); });
    pan_->addAction([this](GestureRecognizer& g) {
        switch (g.state()) {
        case GestureState::Began: {
            auto self = weak_from_this().lock();
            stopMotion();
            dragging_ = true;
            dragStart_ = contentOffset();
            if (auto d = delegate())
                d->scrollViewWillBeginDragging(*this);
            // The motion that began the drag moves the content too, so it follows from the first.
            dragChanged();
            break;
        }
        case GestureState::Changed:
            dragChanged();
            break;
        case GestureState::Ended:
            dragEnded(false);
            break;
        case GestureState::Cancelled:
            dragEnded(true);
            break;
        default:
            break;
        }
    });
    addGestureRecognizer(pan_);
}

ScrollView::~ScrollView()
{
    if (timer_)
        RunLoop::main().cancel(timer_);
}

void ScrollView::setContentSize(Size size)
{
    contentSize_ = {std::max(0.0, size.width), std::max(0.0, size.height)};
    // Content that shrank must not leave the view showing nothing past its end. A drag keeps its
    // place until released (the release settles within the content); a running scroll ends there.
    const Point max = maximumOffset();
    auto within = [&max](Point p) { return Point{std::min(p.x, max.x), std::min(p.y, max.y)}; };
    if (motion_ != Motion::None)
        to_ = within(to_);
    const Point offset = contentOffset();
    if (!dragging_ && motion_ == Motion::None && !(within(offset) == offset))
        moveTo(within(offset));
    else
        offsetChanged();
}

Point ScrollView::maximumOffset() const
{
    return {std::max(0.0, contentSize_.width - bounds().width()), std::max(0.0, contentSize_.height - bounds().height())};
}

bool ScrollView::canScrollX() const { return contentSize_.width > bounds().width() || alwaysBounceH_; }
bool ScrollView::canScrollY() const { return contentSize_.height > bounds().height() || alwaysBounceV_; }

void ScrollView::moveTo(Point offset)
{
    if (offset == contentOffset())
        return;
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    auto self = weak_from_this().lock();  // the delegate may let go of this view
    offsetChanged();
    if (auto d = delegate())
        d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    if (!animated) {
        stopMotion();
        moveTo(offset);
        return;
    }
    if (offset == contentOffset() && motion_ == Motion::None)
        return;
    startMotion(offset, kAnimationDuration, Motion::Animating);
}

void ScrollView::scrollRectToVisible(const Rect& r, bool animated)
{
    Rect b = bounds();
    Point o = b.origin;
    auto fit = [](double pos, double extent, double lo, double size) {
        if (size >= extent || lo < pos)
            return lo;
        if (lo + size > pos + extent)
            return lo + size - extent;
        return pos;
    };
    o.x = fit(o.x, b.width(), r.x(), r.width());
    o.y = fit(o.y, b.height(), r.y(), r.height());
    Point max = maximumOffset();
    o = {clampTo(o.x, 0, max.x), clampTo(o.y, 0, max.y)};
    setContentOffset(o, animated);
}

// ---- Motion on the clock ----

void ScrollView::startMotion(Point target, double duration, Motion kind)
{
    stopMotion();
    motion_ = kind;
    from_ = contentOffset();
    to_ = target;
    motionStart_ = RunLoop::main().now();
    motionDuration_ = std::max(duration, kFrameInterval);
    timer_ = RunLoop::main().every(kFrameInterval, [this] { step(); }, this);
}

void ScrollView::stopMotion()
{
    if (timer_)
        RunLoop::main().cancel(timer_);
    timer_ = 0;
    motion_ = Motion::None;
}

void ScrollView::step()
{
    double t = (RunLoop::main().now() - motionStart_) / motionDuration_;
    auto self = weak_from_this().lock();
    if (t < 1 - 1e-9) {
        double e = 1 - (1 - t) * (1 - t);  // ease out
        moveTo({from_.x + (to_.x - from_.x) * e, from_.y + (to_.y - from_.y) * e});
        return;
    }
    Motion kind = motion_;
    stopMotion();
    moveTo(to_);
    if (auto d = delegate()) {
        if (kind == Motion::Decelerating)
            d->scrollViewDidEndDecelerating(*this);
        else
            d->scrollViewDidEndScrollingAnimation(*this);
    }
}

// ---- Dragging ----

void ScrollView::dragChanged()
{
    Point t = pan_->translationIn(this);
    Point o = dragStart_;
    if (canScrollX())
        o.x -= t.x;
    if (canScrollY())
        o.y -= t.y;
    Point max = maximumOffset();
    auto band = [&](double v, double hi) {
        if (v >= 0 && v <= hi)
            return v;
        if (!bounces_)
            return clampTo(v, 0, hi);
        return v < 0 ? v / 2 : hi + (v - hi) / 2;  // stretches at half speed past the edges
    };
    moveTo({band(o.x, max.x), band(o.y, max.y)});
}

Point ScrollView::settleTarget(Point v) const
{
    Point o = contentOffset();
    Point max = maximumOffset();
    if (paging_) {
        auto page = [&](double pos, double start, double size, double hi, double speed) {
            if (size <= 0)
                return clampTo(pos, 0, hi);
            double cur = pos / size;
            double target = speed > kPageFlickSpeed    ? std::floor(cur) + 1
                            : speed < -kPageFlickSpeed ? std::ceil(cur) - 1
                                                       : std::round(cur);
            double first = std::round(start / size);
            target = clampTo(target, first - 1, first + 1);
            return clampTo(target * size, 0, hi);
        };
        return {canScrollX() ? page(o.x, dragStart_.x, bounds().width(), max.x, v.x) : clampTo(o.x, 0, max.x),
                canScrollY() ? page(o.y, dragStart_.y, bounds().height(), max.y, v.y) : clampTo(o.y, 0, max.y)};
    }
    return {clampTo(o.x + v.x * kThrowFactor, 0, max.x), clampTo(o.y + v.y * kThrowFactor, 0, max.y)};
}

void ScrollView::dragEnded(bool cancelled)
{
    auto self = weak_from_this().lock();
    dragging_ = false;
    Point fv = cancelled ? Point{} : pan_->velocityIn(this);
    Point v{canScrollX() ? -fv.x : 0, canScrollY() ? -fv.y : 0};
    Point target = settleTarget(v);
    Point o = contentOffset();
    double distance = std::hypot(target.x - o.x, target.y - o.y);
    // A paging drag let go (almost) on another page has no way left to go, but it turned the
    // page: it ends like a throw, so the delegate hears of the release and of the settle.
    bool decelerate = distance > 0.5 || (paging_ && target != dragStart_);
    if (auto d = delegate())
        d->scrollViewDidEndDragging_willDecelerate(*this, decelerate);
    if (!decelerate) {
        moveTo(target);
        return;
    }
    if (auto d = delegate())
        d->scrollViewWillBeginDecelerating(*this);
    double speed = std::hypot(v.x, v.y);
    double duration = paging_ ? kPagingDuration : clampTo(speed > 1 ? 2 * distance / speed : 0.3, 0.25, 2.5);
    startMotion(target, duration, Motion::Decelerating);
}

void ScrollView::touchWentDown()
{
    stoppedByTouch_ = motion_ == Motion::Decelerating;
    if (stoppedByTouch_)
        stopMotion();
}

void ScrollView::touchLiftedWithoutDrag()
{
    if (!stoppedByTouch_)
        return;
    stoppedByTouch_ = false;
    // A finger that caught a throw and let go: settle again, on a page when paging.
    dragStart_ = contentOffset();
    Point target = settleTarget({});
    if (target == contentOffset())
        return;
    if (auto d = delegate())
        d->scrollViewWillBeginDecelerating(*this);
    startMotion(target, kPagingDuration, Motion::Decelerating);
}

}  // namespace platform
