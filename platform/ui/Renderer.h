#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"

namespace platform {

class View;

// Draws view trees with Cairo: geometry, transform, alpha, hidden, clipping, corner radius,
// border, background (colour or tiled picture), shadow, running animations and crossfades; each
// view's own content through View::draw.
class Renderer {
public:
    // Draws `view` and its subviews where its frame puts it in the canvas's current coordinates
    // (a window fills a canvas of the screen's size). Returns whether anything drawn was moving
    // (an animation or crossfade), so the caller knows to draw another frame.
    static bool drawTree(View& view, Canvas& canvas);
    // A new frame of a window in `canvas`: black wherever its views paint nothing opaque, then
    // its tree. Returns as drawTree.
    static bool drawFrame(View& window, Canvas& canvas);
    // Draws `view` with its bounds' top-left at the canvas's current origin, ignoring its own
    // position, transform and alpha (a picture of the view itself).
    static bool drawContent(View& view, Canvas& canvas);

    // A new frame of a whole window (or any view) at `scale`: opaque black behind it.
    static std::unique_ptr<Canvas> renderFrame(View& window, double scale);
    // A picture of the view's bounds at `scale` (<= 0: the screen's scale).
    static std::shared_ptr<Image> snapshot(View& view, double scale = 0, bool opaque = false);
    static bool writeScreenshot(View& window, double scale, const std::string& path);

    // Lets views take pictures of themselves for crossfades.
    static void installSnapshotter();
};

}  // namespace platform
