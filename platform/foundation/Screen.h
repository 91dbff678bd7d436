#pragma once

#include "platform/foundation/Geometry.h"

namespace platform {

// The main screen of the current device profile.
class Screen {
public:
    // Origin (0, 0), size in points.
    static Rect bounds();
    // Pixels per point; 1 on a screen that does not report a scale.
    static double scale();
    static bool reportsScale();
};

}  // namespace platform
