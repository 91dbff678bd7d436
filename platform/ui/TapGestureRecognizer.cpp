/*
 * Fails the tap if the recognizer already counts more than one touch or the finger strays too far,
 * then checks distance and elapsed time again on lift before reporting Ended.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace platform {

void TapGestureRecognizer::began(const TouchSet& t)
{
    if (numberOfTouches() > 1) {
        setState(GestureState::Failed);
        return;
    }
    start_ = t.front()->windowLocation();
    startTime_ = t.front()->timestamp();
}

void TapGestureRecognizer::moved(const TouchSet& t)
{
    Point p = t.front()->windowLocation();
    if (std::hypot(p.x - start_.x, p.y - start_.y) > kMaxMovement)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::ended(const TouchSet& t)
{
    Point p = t.front()->windowLocation();
    // Movement is checked again because the final position may arrive only with the lift.
    if (std::hypot(p.x - start_.x, p.y - start_.y) > kMaxMovement || t.front()->timestamp() - startTime_ > kMaxDuration) {
        setState(GestureState::Failed);
        return;
    }
    setState(GestureState::Ended);
}

}  // namespace platform
