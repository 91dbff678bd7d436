/*
 * Runs the state machine shared by gesture recognisers. The window feeds touches through the
 * deliver...() calls, which forward to the virtual began/moved/ended/cancelled hooks only while
 * the gesture is still live. Subclasses then move it on with setState(). setState() asks
 * shouldBegin before leaving Possible and fires the actions for the states that call for it.
 * lose() and resetIfFinished() let the window settle competing recognisers and return each one to
 * Possible once its touches are over.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace platform {

GestureRecognizer::GestureRecognizer(Action action)
{
    if (action)
        actions_.push_back(std::move(action));
}

void GestureRecognizer::addAction(Action action)
{
    if (action)
        actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool on)
{
    enabled_ = on;
    // Disabling mid-gesture ends it at once through lose(). Enabling does not reset a recogniser
    // that has already failed.
    if (!on && !touches_.empty())
        lose();
}

Point GestureRecognizer::locationIn(const View* view) const
{
    if (touches_.empty())
        return {};
    // Returns the centroid: touches at (0,0) and (10,20) give (5,10). With no touches the result
    // is a default Point.
    Point sum;
    for (const auto& t : touches_) {
        Point p = t->locationIn(view);
        sum.x += p.x;
        sum.y += p.y;
    }
    return {sum.x / double(touches_.size()), sum.y / double(touches_.size())};
}

bool GestureRecognizer::hasRecognized() const
{
    return state_ == GestureState::Began || state_ == GestureState::Changed || state_ == GestureState::Ended;
}

void GestureRecognizer::deliverBegan(const TouchSet& touches)
{
    if (state_ == GestureState::Failed || state_ == GestureState::Cancelled)
        return;
    // Touches already held are not added twice. A recogniser that has failed or been cancelled
    // collects none until it is reset.
    for (const auto& t : touches)
        if (std::find(touches_.begin(), touches_.end(), t) == touches_.end())
            touches_.push_back(t);
    began(touches);
}

void GestureRecognizer::deliverMoved(const TouchSet& touches)
{
    if (state_ == GestureState::Possible || state_ == GestureState::Began || state_ == GestureState::Changed)
        moved(touches);
}

void GestureRecognizer::deliverEnded(const TouchSet& touches)
{
    if (state_ == GestureState::Possible || state_ == GestureState::Began || state_ == GestureState::Changed)
        ended(touches);
    // Keep the last touches for locationIn() inside the Ended action; they are dropped at reset.
    if (state_ == GestureState::Possible)
        setState(GestureState::Failed);
}

void GestureRecognizer::deliverCancelled(const TouchSet& touches)
{
    if (state_ == GestureState::Possible || state_ == GestureState::Began || state_ == GestureState::Changed)
        cancelled(touches);
}

void GestureRecognizer::cancelled(const TouchSet&)
{
    // Only a gesture that has begun becomes Cancelled; one still Possible simply fails.
    if (state_ == GestureState::Began || state_ == GestureState::Changed)
        setState(GestureState::Cancelled);
    else
        setState(GestureState::Failed);
}

// Ended, Failed and Cancelled are left as they are.
void GestureRecognizer::lose()
{
    if (state_ == GestureState::Began || state_ == GestureState::Changed)
        setState(GestureState::Cancelled);
    else if (state_ == GestureState::Possible)
        setState(GestureState::Failed);
}

void GestureRecognizer::resetIfFinished()
{
    // Sets Possible directly rather than through setState(), so neither shouldBegin nor the
    // actions run on reset.
    touches_.clear();
    state_ = GestureState::Possible;
    reset();
}

bool GestureRecognizer::setState(GestureState s)
{
    // shouldBegin is asked only on leaving Possible, either to Began or, for a discrete gesture,
    // straight to Ended. A refusal leaves the recogniser Failed without firing.
    if (state_ == GestureState::Possible && (s == GestureState::Began || (isDiscrete() && s == GestureState::Ended))) {
        if (shouldBegin_ && !shouldBegin_(*this)) {
            state_ = GestureState::Failed;
            return false;
        }
    }
    state_ = s;
    switch (s) {
    case GestureState::Began:
    case GestureState::Changed:
    case GestureState::Ended:
        fire();
        break;
    case GestureState::Cancelled:
        // Discrete gestures fire nothing on cancel. Continuous ones fire, so their actions see the
        // Cancelled state.
        if (!isDiscrete())
            fire();
        break;
    default:
        break;
    }
    return true;
}

void GestureRecognizer::fire()
{
    // Loops over a copy, so an action may add actions without disturbing the loop.
    auto copy = actions_;
    for (auto& a : copy)
        a(*this);
}

}  // namespace platform
