#pragma once

#include <memory>

#include "platform/foundation/Geometry.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"

namespace platform {

// Offscreen drawing into a new picture, as a stack: begin pushes a context that drawing code finds
// through current(); end pops it. Main thread only.
class ImageContext {
public:
    // scale <= 0 means the main screen's scale.
    static void begin(Size size, bool opaque, double scale);
    // The innermost context; nullptr when none is open.
    static Canvas* current();
    // The picture drawn so far in the innermost context; nullptr when none is open.
    static std::shared_ptr<Image> image();
    // Closes the innermost context (harmless when none is open).
    static void end();
    static int depth();
};

}  // namespace platform
