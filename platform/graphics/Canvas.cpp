/*
 * Draws into an offscreen ARGB32 Cairo surface whose user space is in points, scaled by the
 * canvas's pixels-per-point. Each draw call builds a path or pattern on the one context and paints
 * it through the current transform and clip. Helpers in the anonymous namespaces build rounded
 * paths, wrap an Image's pixels in a borrowed surface, and map rectangles to device pixels. Group
 * drawing depends on call order: beginGroup saves state and pushes a group, and only a true result
 * may be paired with endGroup, which pops, composites and restores.
 */
#include "platform/graphics/Canvas.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

#include "platform/graphics/TextLayout.h"

namespace platform {

namespace {

void setColor(cairo_t* cr, Color c)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// The radius is clamped to half the shorter side, so w 40, h 10, radius 8 becomes 5. A radius of
// zero or less yields a plain rectangle. Otherwise four quarter arcs run clockwise from the
// top-right corner, and the straight edges join them.
void roundedRectPath(cairo_t* cr, Rect r, double radius)
{
    const double x = r.minX(), y = r.minY(), w = std::abs(r.width()), h = std::abs(r.height());
    radius = std::min({radius, w / 2, h / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // A fresh sub-path keeps the first arc from being joined by a line to whatever point the
    // context already has.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// An opaque picture is offered as one with no alpha: the same pixels, but composited without
// blending wherever nothing else (an alpha, a clip's edge) has to be blended.
cairo_surface_t* surfaceOver(const Image& image)
{
    // No pixels are copied: the surface reads the picture's own buffer, so the picture must
    // outlive the surface and every pattern made from it.
    return cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(image.data()),
                                               image.isOpaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                               image.pixelWidth(), image.pixelHeight(), image.stride());
}

}  // namespace

Canvas::Canvas(Size points, double scale, bool opaque)
    : size_(points), scale_(scale > 0 ? scale : 1), opaque_(opaque)
{
    // The epsilon keeps an exact product from rounding up a whole pixel: 320 points at scale 2
    // gives 640, not 641. Each side is capped at 1e6 before the int cast, and negative sizes
    // become 0.
    int w = std::max(0, static_cast<int>(std::ceil(std::min(points.width * scale_, 1e6) - 1e-9)));
    int h = std::max(0, static_cast<int>(std::ceil(std::min(points.height * scale_, 1e6) - 1e-9)));
    if (static_cast<std::int64_t>(w) * h > Image::kMaxPixels)
        w = h = 0;  // an absurd request draws nowhere rather than allocating gigabytes
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr_ = cairo_create(surface_);
    // From here on every coordinate passed to Cairo is in points.
    cairo_scale(cr_, scale_, scale_);
    if (opaque_)
        clear(Color::black());
}

Canvas::~Canvas()
{
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

int Canvas::pixelWidth() const
{
    return cairo_image_surface_get_width(surface_);
}

int Canvas::pixelHeight() const
{
    return cairo_image_surface_get_height(surface_);
}

int Canvas::stride() const
{
    return cairo_image_surface_get_stride(surface_);
}

const std::uint8_t* Canvas::pixels()
{
    // Pending Cairo drawing is flushed so the returned memory holds everything drawn so far.
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

void Canvas::save()
{
    cairo_save(cr_);
}

void Canvas::restore()
{
    cairo_restore(cr_);
}

void Canvas::translate(double dx, double dy)
{
    cairo_translate(cr_, dx, dy);
}

void Canvas::scaleBy(double sx, double sy)
{
    // A zero scale would make the matrix singular and put Cairo in an error state for good.
    cairo_scale(cr_, sx == 0 ? 1e-6 : sx, sy == 0 ? 1e-6 : sy);
}

void Canvas::concat(double a, double b, double c, double d, double tx, double ty)
{
    // A near-singular matrix is replaced by the tiny non-zero scale scaleBy uses, so the context
    // stays usable and later drawing simply shrinks to nothing.
    if (std::abs(a * d - b * c) < 1e-12)
        return scaleBy(0, 0);
    cairo_matrix_t m;
    cairo_matrix_init(&m, a, b, c, d, tx, ty);
    cairo_transform(cr_, &m);
}

void Canvas::clipTo(Rect rect, double cornerRadius)
{
    roundedRectPath(cr_, rect, cornerRadius);
    cairo_clip(cr_);
}

namespace {

// The device box around the rectangle's corners (Canvas transforms only scale and translate).
Rect deviceBox(cairo_t* cr, Rect r)
{
    // Only two opposite corners are mapped; as the comment above notes, this assumes no rotation
    // or skew.
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

// Device coordinates this close to a whole pixel are on it.
constexpr double kOnPixel = 1e-6;

}  // namespace

Rect Canvas::pixelsWithin(Rect rect)
{
    const Rect d = deviceBox(cr_, rect);
    // Rounds inwards. A device box from 10.3 to 20.7 gives pixels 11 to 20, width 9. The tolerance
    // lets 9.9999999 count as 10.
    const double x0 = std::ceil(d.minX() - kOnPixel), y0 = std::ceil(d.minY() - kOnPixel);
    const double x1 = std::floor(d.maxX() + kOnPixel), y1 = std::floor(d.maxY() + kOnPixel);
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

Rect Canvas::pixelsTouching(Rect rect)
{
    const Rect d = deviceBox(cr_, rect);
    // Rounds outwards. The same box from 10.3 to 20.7 gives pixels 10 to 21, width 11.
    const double x0 = std::floor(d.minX() + kOnPixel), y0 = std::floor(d.minY() + kOnPixel);
    const double x1 = std::ceil(d.maxX() - kOnPixel), y1 = std::ceil(d.maxY() - kOnPixel);
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

void Canvas::clipToPixels(Rect pixels)
{
    cairo_matrix_t userToDevice;
    cairo_get_matrix(cr_, &userToDevice);
    // With the identity matrix the rectangle is read as device pixels. The clip stays fixed in
    // device space after the user transform is put back.
    cairo_identity_matrix(cr_);
    cairo_rectangle(cr_, pixels.x(), pixels.y(), pixels.width(), pixels.height());
    cairo_clip(cr_);
    cairo_set_matrix(cr_, &userToDevice);
}

void Canvas::clear(Color color)
{
    cairo_save(cr_);
    // The SOURCE operator replaces what is inside the clip, alpha included, instead of blending
    // over it.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    setColor(cr_, color);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void Canvas::fillRect(Rect rect, Color color, double cornerRadius)
{
    if (color.isClear() || rect.isEmpty())
        return;
    roundedRectPath(cr_, rect, cornerRadius);
    setColor(cr_, color);
    cairo_fill(cr_);
}

void Canvas::fillRectWithPattern(Rect rect, const Image& pattern, double cornerRadius)
{
    if (rect.isEmpty() || pattern.pixelWidth() == 0 || pattern.pixelHeight() == 0)
        return;
    cairo_surface_t* s = surfaceOver(pattern);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    // Pattern space is pixels of the picture; user space is points from the rect's corner.
    cairo_matrix_init_scale(&m, pattern.scale(), pattern.scale());
    // cairo_matrix_translate applies before the scale, so the rect's top-left maps to pattern
    // pixel 0,0. A point 10 points to the right, at scale 2, samples pixel 20.
    cairo_matrix_translate(&m, -rect.minX(), -rect.minY());
    cairo_pattern_set_matrix(p, &m);
    roundedRectPath(cr_, rect, cornerRadius);
    cairo_set_source(cr_, p);
    cairo_fill(cr_);
    cairo_pattern_destroy(p);
    cairo_surface_destroy(s);
}

void Canvas::strokeBorder(Rect rect, double width, Color color, double cornerRadius)
{
    if (width <= 0 || color.isClear() || rect.isEmpty())
        return;
    // Cairo strokes centred on the path, so insetting by half the width keeps the whole border
    // inside the rect. Width 2 with radius 8 strokes a path of radius 7, and the outer edge keeps
    // radius 8.
    const double inset = width / 2;
    roundedRectPath(cr_, rect.insetBy(inset, inset), std::max(0.0, cornerRadius - inset));
    setColor(cr_, color);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

void Canvas::fillShadow(Rect rect, double cornerRadius, Color color, Size offset, double radius)
{
    if (color.isClear() || rect.isEmpty())
        return;
    const Rect base = rect.offsetBy(offset.width, offset.height);
    if (radius <= 0) {
        fillRect(base, color, cornerRadius);
        return;
    }
    // Stacked translucent rings from the blur's outer edge inwards approximate a Gaussian falloff.
    constexpr int kSteps = 6;
    Color step = color;
    step.a = color.a / kSteps;
    for (int i = 0; i < kSteps; ++i) {
        // With radius 6, the six rings grow by 2.5, 1.5, 0.5, -0.5, -1.5 and -2.5 points around
        // the offset rect. The inner area lies under all six rings at a sixth of the alpha each,
        // and the outer band under only one.
        const double grow = radius * (1.0 - (i + 0.5) / kSteps) - radius / 2;
        fillRect(base.insetBy(-grow, -grow), step, std::max(0.0, cornerRadius + grow));
    }
}

void Canvas::drawImage(const Image& image, Rect rect, ImageScaling scaling, double alpha)
{
    if (rect.isEmpty() || alpha <= 0 || image.pixelWidth() == 0 || image.pixelHeight() == 0)
        return;
    const double iw = image.pixelWidth(), ih = image.pixelHeight();
    Rect dest = rect;
    if (scaling == ImageScaling::Center || scaling == ImageScaling::TopLeft) {
        const Size natural = image.size();
        dest = scaling == ImageScaling::TopLeft
                   ? Rect(rect.origin, natural)
                   : Rect(rect.midX() - natural.width / 2, rect.midY() - natural.height / 2, natural.width, natural.height);
    } else if (scaling != ImageScaling::ScaleToFill) {
        // AspectFit takes the smaller factor and AspectFill the larger. A 100x50 rect with a
        // 200x200-pixel image gives 0.5 and 0.25, so fit draws 50x50 centred, and fill draws
        // 100x100 that is then clipped.
        const double sx = rect.width() / iw, sy = rect.height() / ih;
        const double s = scaling == ImageScaling::AspectFit ? std::min(sx, sy) : std::max(sx, sy);
        const double w = iw * s, h = ih * s;
        dest = Rect(rect.midX() - w / 2, rect.midY() - h / 2, w, h);
    }
    cairo_save(cr_);
    cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr_);
    cairo_translate(cr_, dest.x(), dest.y());
    // After this, one unit is one image pixel, so the image is drawn at the origin at its pixel
    // size.
    cairo_scale(cr_, dest.width() / iw, dest.height() / ih);
    cairo_surface_t* s = surfaceOver(image);
    cairo_set_source_surface(cr_, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    // Pad keeps stretched edges crisp instead of fading into transparent black.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    // The second clip stops the PAD extend from smearing edge pixels across the rest of the first
    // clip when the image is smaller than the rect.
    cairo_rectangle(cr_, 0, 0, iw, ih);
    cairo_clip(cr_);
    if (alpha >= 1)
        cairo_paint(cr_);
    else
        cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
    // Destroyed only after the restore, which releases the context's reference to the source
    // pattern.
    cairo_surface_destroy(s);
}

void Canvas::drawText(const std::string& text, Rect rect, const TextStyle& style)
{
    if (text.empty() || style.color.isClear() || rect.width() <= 0)
        return;
    TextLayout layout(text, style.font, rect.width(), style.maxLines, style.alignment, cr_);
    double y = rect.y();
    if (style.centerVertically)
        y += (rect.height() - layout.size().height) / 2;
    cairo_save(cr_);
    setColor(cr_, style.color);
    layout.draw(cr_, {rect.x(), y});
    cairo_restore(cr_);
}

bool Canvas::beginGroup(Rect extents)
{
    // A group's surface is as large as the clip: without narrowing it, a small translucent view
    // would fill and composite a surface the size of the whole screen. Whole pixels, so the
    // narrowed clip covers each pixel wholly or not at all and changes none of what is drawn
    // inside it.
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    // Clip extents come back in user coordinates, the same space as extents, so the two rectangles
    // can be intersected before rounding out to device pixels.
    const Rect pixels = pixelsTouching(extents.intersection({x0, y0, x1 - x0, y1 - y0}));
    if (pixels.isEmpty())
        return false;
    cairo_save(cr_);  // until endGroup: the clip narrowed here
    clipToPixels(pixels);
    cairo_push_group(cr_);
    return true;
}

void Canvas::endGroup(double alpha)
{
    cairo_pop_group_to_source(cr_);
    // The group is painted under the narrowed clip that is still in force, and restore then
    // removes that clip.
    cairo_paint_with_alpha(cr_, std::clamp(alpha, 0.0, 1.0));
    cairo_restore(cr_);  // the clip before the group, and the source (letting the group go)
}

std::shared_ptr<Image> Canvas::makeImage()
{
    const int w = pixelWidth(), h = pixelHeight();
    auto image = std::make_shared<Image>(w, h, scale_);
    const std::uint8_t* src = pixels();
    // The copy goes row by row because the canvas and the picture may have different strides. Only
    // w*4 bytes of each row are copied.
    for (int y = 0; y < h; ++y)
        std::memcpy(image->mutableData() + static_cast<std::size_t>(y) * image->stride(),
                    src + static_cast<std::size_t>(y) * stride(), static_cast<std::size_t>(w) * 4);
    return image;
}

bool Canvas::writePng(const std::string& path)
{
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace platform
