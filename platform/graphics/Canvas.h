#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Geometry.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// How a picture fills the rectangle it is drawn into.
enum class ImageScaling {
    ScaleToFill,  // stretched to the rectangle
    AspectFit,    // whole picture, centred, letterboxed
    AspectFill,   // covers the rectangle, centred, the overflow clipped
    Center,       // natural size, centred, clipped
    TopLeft,      // natural size from the top-left corner, clipped
};

struct TextStyle {
    Font font;
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    int maxLines = 1;               // 0: any number; text past the last line ends in an ellipsis
    bool centerVertically = false;  // as labels place their text; else from the top
};

// A drawing surface of premultiplied ARGB32 pixels, addressed in points at a scale (pixels per
// point). Drawing state (transform, clip) is saved and restored in pairs.
class Canvas {
public:
    // pixel size = ceil(points x scale). An opaque canvas starts black, else transparent.
    Canvas(Size points, double scale, bool opaque = false);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Size size() const { return size_; }
    double scale() const { return scale_; }
    bool opaque() const { return opaque_; }
    int pixelWidth() const;
    int pixelHeight() const;
    int stride() const;
    // The pixels as drawn so far (Cairo's native ARGB32 layout).
    const std::uint8_t* pixels();

    void save();
    void restore();
    void translate(double dx, double dy);
    void scaleBy(double sx, double sy);
    // Multiplies the current transform by [a b 0; c d 0; tx ty 1] (x' = a x + c y + tx).
    void concat(double a, double b, double c, double d, double tx, double ty);
    // Narrows the clip; a corner radius rounds it.
    void clipTo(Rect rect, double cornerRadius = 0);
    // The pixels (device coordinates) that `rect` (current coordinates) covers wholly, or touches
    // at all.
    Rect pixelsWithin(Rect rect);
    Rect pixelsTouching(Rect rect);
    // Narrows the clip to whole pixels (device coordinates): what is drawn inside them is drawn
    // exactly as without it.
    void clipToPixels(Rect pixels);

    // Fills everything inside the clip with the colour, replacing what is there.
    void clear(Color color = Color::clear());
    void fillRect(Rect rect, Color color, double cornerRadius = 0);
    // Tiles the picture (at its own size in points) from the rectangle's top-left corner.
    void fillRectWithPattern(Rect rect, const Image& pattern, double cornerRadius = 0);
    // A border of `width` drawn inside the rectangle.
    void strokeBorder(Rect rect, double width, Color color, double cornerRadius = 0);
    // A soft shadow under a (rounded) rectangle: offset, blurred by `radius` points.
    void fillShadow(Rect rect, double cornerRadius, Color color, Size offset, double radius);

    void drawImage(const Image& image, Rect rect, ImageScaling scaling = ImageScaling::ScaleToFill, double alpha = 1);
    void drawText(const std::string& text, Rect rect, const TextStyle& style);

    // Everything drawn between these is composited at once with `alpha`, so overlapping parts of
    // a translucent view do not show through each other. `extents` (current coordinates) holds all
    // that will be drawn: the group's pixels are only those, rounded out to whole pixels, within
    // the clip. False when none of it is inside the clip: then there is no group (draw nothing and
    // do not call endGroup).
    bool beginGroup(Rect extents);
    void endGroup(double alpha);

    // A copy of the pixels as a picture at this canvas's scale.
    std::shared_ptr<Image> makeImage();
    bool writePng(const std::string& path);

    // For drawing code that needs Cairo itself; keep save/restore balanced.
    cairo_t* cairo() { return cr_; }

private:
    Size size_;
    double scale_;
    bool opaque_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

}  // namespace platform
