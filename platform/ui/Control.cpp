/*
 * Turns raw touches into control events and keeps the enabled, selected, highlighted and tracking
 * flags. A touch that begins on an enabled control starts tracking and highlights the control.
 * Moves switch the highlight as the finger leaves or re-enters the slop area. The lift sends
 * TouchUpInside through endTracking(), or TouchUpOutside. The flag setters call stateChanged()
 * only when a value really changes.
 */
#include "platform/ui/Control.h"

namespace platform {

Control::Control(Rect frame) : View(frame) {}

void Control::addAction(ControlEvent event, Action action)
{
    // Empty functions are dropped, so sendActions() never calls one.
    if (action)
        actions_[event].push_back(std::move(action));
}

void Control::removeAllActions() { actions_.clear(); }

bool Control::hasActions(ControlEvent event) const
{
    auto it = actions_.find(event);
    return it != actions_.end() && !it->second.empty();
}

void Control::sendActions(ControlEvent event)
{
    auto it = actions_.find(event);
    if (it == actions_.end())
        return;
    // An action may remove or end this control: keep it and the list alive while they run.
    auto self = weak_from_this().lock();
    // Loops over a copy, so an action that adds or removes actions cannot disturb the loop.
    auto copy = it->second;
    for (auto& a : copy)
        a(this);
}

void Control::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    // A disabled control cannot stay highlighted.
    if (!on)
        highlighted_ = false;
    stateChanged();
}

void Control::setSelected(bool on)
{
    if (on == selected_)
        return;
    selected_ = on;
    stateChanged();
}

void Control::setHighlighted(bool on)
{
    if (on == highlighted_)
        return;
    highlighted_ = on;
    stateChanged();
}

bool Control::touchInside(const Touch& touch) const
{
    Point p = touch.locationIn(this);
    // Example: bounds of 100x44 grow to x from -70 to 170 and y from -70 to 114.
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p);
}

void Control::touchesBegan(const TouchSet&)
{
    if (!enabled_)
        return;
    tracking_ = true;
    setHighlighted(true);
    sendActions(ControlEvent::TouchDown);
}

void Control::touchesMoved(const TouchSet& touches)
{
    // Moves are ignored unless a begin on an enabled control started tracking.
    if (!tracking_ || touches.empty())
        return;
    setHighlighted(touchInside(*touches.front()));
}

void Control::touchesEnded(const TouchSet& touches)
{
    if (!tracking_ || touches.empty())
        return;
    tracking_ = false;
    // The highlight is cleared before the actions run, so they see the released state.
    setHighlighted(false);
    if (touchInside(*touches.front()))
        endTracking(*touches.front());
    else
        sendActions(ControlEvent::TouchUpOutside);
}

void Control::touchesCancelled(const TouchSet&)
{
    tracking_ = false;
    setHighlighted(false);
}

void Control::endTracking(const Touch&) { sendActions(ControlEvent::TouchUpInside); }

}  // namespace platform
