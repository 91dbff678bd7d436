#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace platform {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen, from down to up. Locations are kept in window coordinates.
class Touch {
public:
    Touch(Window* window, Point windowPoint, double timestamp);

    TouchPhase phase() const { return phase_; }
    // The view the touch started on (the hit-test result); null when it hit nothing.
    View* view() const { return view_; }
    Window* window() const { return window_; }
    double timestamp() const { return timestamp_; }
    int tapCount() const { return 1; }

    // Location in `view`'s coordinates (window coordinates for null).
    Point locationIn(const View* view) const;
    Point previousLocationIn(const View* view) const;
    Point windowLocation() const { return location_; }

    // Used by the window while delivering.
    void setView(View* v) { view_ = v; }
    void moveTo(Point windowPoint, double timestamp, TouchPhase phase);
    void setPhase(TouchPhase p) { phase_ = p; }

private:
    Window* window_;
    View* view_ = nullptr;
    Point location_;
    Point previous_;
    double timestamp_;
    TouchPhase phase_ = TouchPhase::Began;
};

using TouchPtr = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchPtr>;

}  // namespace platform
