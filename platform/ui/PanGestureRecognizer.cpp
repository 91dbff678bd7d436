/*
 * Tracks a pan in window coordinates. began records the start point and first sample, and moved
 * adds samples and moves the state from Possible to Began once the finger travels kThreshold with
 * enough touches, then to Changed. ended finishes or fails the pan. Translation and velocity are
 * converted into a view's scale by toViewScale.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/View.h"

namespace platform {

Point PanGestureRecognizer::current() const
{
    if (touches().empty())
        return start_;
    return touches().front()->windowLocation();
}

Point PanGestureRecognizer::toViewScale(Point d, const View* view) const
{
    if (!view)
        return d;
    // Converting both the origin and d, then subtracting, drops the view's offset and keeps only
    // its scale; a null view keeps window units.
    Point a = view->convertPointFrom({0, 0}, nullptr);
    Point b = view->convertPointFrom(d, nullptr);
    return {b.x - a.x, b.y - a.y};
}

Point PanGestureRecognizer::translationIn(const View* view) const
{
    Point c = current();
    return toViewScale({c.x - start_.x, c.y - start_.y}, view);
}

void PanGestureRecognizer::setTranslation(Point t, const View* view)
{
    Point now = translationIn(view);
    Point unit = toViewScale({1, 1}, view);
    // A zero unit scale is treated as 1 to avoid dividing by zero.
    double ux = unit.x == 0 ? 1 : unit.x, uy = unit.y == 0 ? 1 : unit.y;
    // Shifts the start so the translation now equals t: with a translation of 30, t of 0 and scale
    // 1, start_ moves 30 points forward.
    start_.x += (now.x - t.x) / ux;
    start_.y += (now.y - t.y) / uy;
}

Point PanGestureRecognizer::velocityIn(const View* view) const
{
    if (samples_.size() < 2)
        return {};
    const Sample& a = samples_.front();
    const Sample& b = samples_.back();
    double dt = b.t - a.t;
    if (dt <= 0)
        return {};
    // The velocity is the average from the first kept sample to the last.
    return toViewScale({(b.p.x - a.p.x) / dt, (b.p.y - a.p.y) / dt}, view);
}

void PanGestureRecognizer::began(const TouchSet& t)
{
    // Too many fingers fails a pan that has not begun, and ends one already in progress.
    if (numberOfTouches() > max_) {
        setState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Ended);
        return;
    }
    start_ = t.front()->windowLocation();
    samples_.clear();
    samples_.push_back({start_, t.front()->timestamp()});
}

void PanGestureRecognizer::moved(const TouchSet& t)
{
    Point p = t.front()->windowLocation();
    double now = t.front()->timestamp();
    samples_.push_back({p, now});
    // Velocity comes from the last tenth of a second.
    while (samples_.size() > 2 && now - samples_.front().t > 0.1)
        samples_.pop_front();
    if (state() == GestureState::Possible) {
        if (numberOfTouches() < min_)
            return;
        if (std::hypot(p.x - start_.x, p.y - start_.y) < kThreshold)
            return;
        setState(GestureState::Began);
    } else {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::ended(const TouchSet& t)
{
    // Lifting before the threshold is crossed fails the gesture.
    if (state() == GestureState::Possible) {
        setState(GestureState::Failed);
        return;
    }
    double now = t.front()->timestamp();
    // A finger held still before lifting has no speed left.
    if (!samples_.empty() && now - samples_.back().t > 0.1)
        samples_.clear();
    setState(GestureState::Ended);
}

void PanGestureRecognizer::reset() { samples_.clear(); }

}  // namespace platform
