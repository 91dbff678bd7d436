/*
 * Keeps a touch's positions in window coordinates and converts them into a view's coordinates on
 * demand. Each move shifts the current location into the previous one, so previousLocationIn gives
 * the position one move back; at creation both are the same point.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

Touch::Touch(Window* window, Point windowPoint, double timestamp)
    : window_(window), location_(windowPoint), previous_(windowPoint), timestamp_(timestamp)
{
}

Point Touch::locationIn(const View* view) const { return view ? view->convertPointFrom(location_, nullptr) : location_; }

Point Touch::previousLocationIn(const View* view) const
{
    return view ? view->convertPointFrom(previous_, nullptr) : previous_;
}

void Touch::moveTo(Point windowPoint, double timestamp, TouchPhase phase)
{
    previous_ = location_;
    location_ = windowPoint;
    timestamp_ = timestamp;
    phase_ = phase;
}

}  // namespace platform
