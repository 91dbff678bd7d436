#pragma once

#include "platform/foundation/Geometry.h"

namespace platform {

// A view's transform: scale about its centre, then translation. No rotation: nothing asks for it.
struct Transform {
    double sx = 1, sy = 1;
    double tx = 0, ty = 0;

    static Transform identity() { return {}; }
    static Transform scale(double x, double y) { return {x, y, 0, 0}; }
    static Transform translation(double x, double y) { return {1, 1, x, y}; }
    bool isIdentity() const { return sx == 1 && sy == 1 && tx == 0 && ty == 0; }
    // This transform followed by `o`.
    Transform then(const Transform& o) const { return {sx * o.sx, sy * o.sy, tx * o.sx + o.tx, ty * o.sy + o.ty}; }
    bool operator==(const Transform&) const = default;
};

}  // namespace platform
