#include "platform/ui/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

namespace {

struct Frame {
    bool moving = false;
};

// Where the view's layer outline is, in its own coordinates before the bounds origin applies.
Rect layerRect(const ViewPresentation& p)
{
    return {0, 0, p.bounds.width(), p.bounds.height()};
}

// The visible part of the current clip in user coordinates.
Rect clipExtents(Canvas& c)
{
    double x0, y0, x1, y1;
    cairo_clip_extents(c.cairo(), &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void drawLayer(View& v, const ViewPresentation& p, Canvas& c, Frame& f);

Rect unite(Rect a, Rect b)
{
    const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

// Where a view can draw, in its layer's coordinates (those of drawLayer): its outline, its
// shadow, and what its subviews draw unless it clips them. A view's own content stays within its
// bounds.
Rect drawnExtents(const View& v, const ViewPresentation& p)
{
    Rect extents = layerRect(p);
    if (v.clipsToBounds())
        return extents;
    if (const Shadow& sh = v.shadow(); sh.opacity > 0) {
        const Rect path = sh.path ? sh.path->offsetBy(-p.bounds.x(), -p.bounds.y()) : extents;
        extents = unite(extents, path.offsetBy(sh.offset.width, sh.offset.height).insetBy(-sh.radius, -sh.radius));
    }
    for (const auto& sub : v.subviews()) {
        if (sub->isHidden())
            continue;
        const ViewPresentation q = sub->presentation();
        if (q.alpha <= 0.0 || q.transform.sx == 0 || q.transform.sy == 0)
            continue;
        // As drawPositioned places it: about its centre, then translated, within this bounds.
        const Rect e = drawnExtents(*sub, q);
        const double sx = q.transform.sx, sy = q.transform.sy;
        const double ox = q.center.x + q.transform.tx - p.bounds.x(), oy = q.center.y + q.transform.ty - p.bounds.y();
        const double ax = ox + sx * (e.minX() - q.bounds.width() / 2), bx = ox + sx * (e.maxX() - q.bounds.width() / 2);
        const double ay = oy + sy * (e.minY() - q.bounds.height() / 2), by = oy + sy * (e.maxY() - q.bounds.height() / 2);
        extents = unite(extents, {std::min(ax, bx), std::min(ay, by), std::abs(bx - ax), std::abs(by - ay)});
    }
    return extents;
}

bool inMotion(const View& v)
{
    if (v.hasAnimations() || v.transition())
        return true;
    return std::any_of(v.subviews().begin(), v.subviews().end(), [](const auto& sub) { return inMotion(*sub); });
}

// Where an unscaled view is shown, in its superview's bounds coordinates; empty when it is
// hidden, translucent or scaled.
Rect shownAsIs(const View& v, const ViewPresentation& q)
{
    if (v.isHidden() || q.alpha < 1 || q.transform.sx != 1 || q.transform.sy != 1)
        return {};
    return {q.center.x + q.transform.tx - q.bounds.width() / 2, q.center.y + q.transform.ty - q.bounds.height() / 2,
            q.bounds.width(), q.bounds.height()};
}

// How many views deep a covering subview is looked for (a grid's pictures sit in cells, in a
// scroll view, in a screen, in a container or two).
constexpr int kCoverDepth = 6;

// Adds the pixels (device coordinates) that `v` or its subviews paint over wholly and opaquely
// within `area`. `offset` maps v's superview's bounds coordinates to those of `area` and the
// canvas. A pixel counts only if it lies wholly inside an opaque view and inside every clip on
// the way there, so whatever was beneath it does not show in the frame.
void addCovered(const View& v, Rect area, Point offset, Canvas& c, int depth, std::vector<Rect>& covered)
{
    const ViewPresentation q = v.presentation();
    const Rect shown = shownAsIs(v, q);
    if (shown.isEmpty())
        return;
    const Rect placed = shown.offsetBy(offset.x, offset.y);
    if (v.coversBoundsOpaquely()) {
        if (const Rect pixels = c.pixelsWithin(placed.intersection(area)); !pixels.isEmpty())
            covered.push_back(pixels);
        return;
    }
    if (depth >= kCoverDepth || (v.clipsToBounds() && v.cornerRadius() > 0))
        return;
    const Rect inner = v.clipsToBounds() ? placed.intersection(area) : area;
    if (inner.isEmpty())
        return;
    const Point subOffset{placed.x() - q.bounds.x(), placed.y() - q.bounds.y()};
    for (const auto& sub : v.subviews())
        addCovered(*sub, inner, subOffset, c, depth + 1, covered);
}

// The pixels of `all` (device coordinates) that none of `covered` holds, as boxes of whole pixels.
std::vector<Rect> uncovered(Rect all, const std::vector<Rect>& covered)
{
    // Pixel boxes far beyond any canvas are cut down to what an int holds.
    const auto box = [](Rect r) {
        constexpr double kFar = 1 << 28;
        const auto clamp = [&](double v) { return static_cast<int>(std::clamp(v, -kFar, kFar)); };
        const int x0 = clamp(r.minX()), y0 = clamp(r.minY());
        return cairo_rectangle_int_t{x0, y0, clamp(r.maxX()) - x0, clamp(r.maxY()) - y0};
    };
    const cairo_rectangle_int_t whole = box(all);
    cairo_region_t* region = cairo_region_create_rectangle(&whole);
    for (const Rect& r : covered) {
        const cairo_rectangle_int_t hole = box(r);
        cairo_region_subtract_rectangle(region, &hole);
    }
    std::vector<Rect> boxes(static_cast<std::size_t>(cairo_region_num_rectangles(region)));
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        boxes[static_cast<std::size_t>(i)] = {static_cast<double>(r.x), static_cast<double>(r.y),
                                              static_cast<double>(r.width), static_cast<double>(r.height)};
    }
    cairo_region_destroy(region);
    return boxes;
}

// Runs `paint` in each box of whole pixels (device coordinates): what it draws inside a box is
// drawn exactly as without the clip, its edges blended the same.
template <class Paint>
void paintWithin(Canvas& c, const std::vector<Rect>& boxes, const Paint& paint)
{
    for (const Rect& b : boxes) {
        c.save();
        c.clipToPixels(b);
        paint();
        c.restore();
    }
}

void drawPositioned(View& v, Canvas& c, Frame& f)
{
    if (v.isHidden())
        return;
    const ViewPresentation p = v.presentation();
    if (v.hasAnimations())
        f.moving = true;
    if (p.alpha <= 0.0 || p.transform.sx == 0 || p.transform.sy == 0)
        return;

    c.save();
    // The transform scales about the centre, then translates.
    c.translate(p.center.x + p.transform.tx, p.center.y + p.transform.ty);
    if (p.transform.sx != 1 || p.transform.sy != 1)
        c.scaleBy(p.transform.sx, p.transform.sy);
    c.translate(-p.bounds.width() / 2, -p.bounds.height() / 2);

    // A leaf that lies wholly outside the clip draws nothing (grids hold many off-screen cells).
    const Shadow& sh = v.shadow();
    if (v.subviews().empty() && !v.transition()) {
        double reach = sh.opacity > 0 ? sh.radius + std::max(std::abs(sh.offset.width), std::abs(sh.offset.height)) : 0;
        if (!layerRect(p).insetBy(-reach - 1, -reach - 1).intersects(clipExtents(c))) {
            c.restore();
            return;
        }
    }

    const bool group = p.alpha < 1;
    if (group && !c.beginGroup(drawnExtents(v, p))) {
        // Nothing of it shows, but what moves in it still asks for the next frame.
        f.moving = f.moving || inMotion(v);
        c.restore();
        return;
    }
    drawLayer(v, p, c, f);
    if (group)
        c.endGroup(p.alpha);
    c.restore();
}

void drawLayer(View& v, const ViewPresentation& p, Canvas& c, Frame& f)
{
    const Rect outline = layerRect(p);
    const double radius = v.cornerRadius();

    // Clipping to bounds clips the layer's shadow away too.
    const Shadow& sh = v.shadow();
    if (sh.opacity > 0 && !v.clipsToBounds()) {
        Color color = sh.color;
        color.a *= std::clamp(sh.opacity, 0.0, 1.0);
        Rect path = sh.path ? sh.path->offsetBy(-p.bounds.x(), -p.bounds.y()) : outline;
        c.fillShadow(path, sh.path ? 0 : radius, color, sh.offset, sh.radius);
    }

    const auto fillBackground = [&] {
        if (const ImagePtr& pattern = v.backgroundPattern())
            c.fillRectWithPattern(outline, *pattern, radius);
        else
            c.fillRect(outline, p.backgroundColor, radius);
    };
    // Grids show each picture over a placeholder background, and a screen's colour lies beneath
    // its grid: pixels that subviews paint over wholly and opaquely are not filled first.
    std::vector<Rect> covered;
    if (radius <= 0 && (v.backgroundPattern() || !p.backgroundColor.isClear())) {
        const Point offset{-p.bounds.x(), -p.bounds.y()};
        for (const auto& sub : v.subviews())
            addCovered(*sub, outline, offset, c, 0, covered);
    }
    if (covered.empty())
        fillBackground();
    else
        paintWithin(c, uncovered(c.pixelsTouching(outline), covered), fillBackground);

    c.save();
    c.translate(-p.bounds.x(), -p.bounds.y());
    if (v.clipsToBounds())
        c.clipTo(p.bounds, radius);
    v.draw(c);
    // Copy: drawing must not change the list, but a view's draw may be careless.
    const auto subviews = v.subviews();
    for (const auto& sub : subviews)
        drawPositioned(*sub, c, f);
    c.restore();

    if (auto t = v.transition()) {
        f.moving = true;
        if (t->snapshot && t->progress < 1)
            c.drawImage(*t->snapshot, outline, ImageScaling::ScaleToFill, 1 - t->progress);
    }

    if (v.borderWidth() > 0)
        c.strokeBorder(outline, v.borderWidth(), v.borderColor(), radius);
}

}  // namespace

bool Renderer::drawTree(View& view, Canvas& canvas)
{
    Frame f;
    drawPositioned(view, canvas, f);
    return f.moving;
}

bool Renderer::drawFrame(View& window, Canvas& canvas)
{
    // Black only where the window's views leave pixels that a view does not paint opaquely.
    const Rect whole{0, 0, static_cast<double>(canvas.pixelWidth()), static_cast<double>(canvas.pixelHeight())};
    std::vector<Rect> covered;
    addCovered(window, {{0, 0}, canvas.size()}, {0, 0}, canvas, 0, covered);
    paintWithin(canvas, uncovered(whole, covered), [&] { canvas.clear(Color::black()); });
    return drawTree(window, canvas);
}

bool Renderer::drawContent(View& view, Canvas& canvas)
{
    Frame f;
    ViewPresentation p = view.presentation();
    drawLayer(view, p, canvas, f);
    return f.moving;
}

std::unique_ptr<Canvas> Renderer::renderFrame(View& window, double scale)
{
    const Rect frame = window.frame();
    auto canvas = std::make_unique<Canvas>(Size{frame.maxX(), frame.maxY()}, scale, true);
    drawTree(window, *canvas);
    return canvas;
}

std::shared_ptr<Image> Renderer::snapshot(View& view, double scale, bool opaque)
{
    Canvas canvas(view.bounds().size, scale > 0 ? scale : Image::screenScale(), opaque);
    drawContent(view, canvas);
    return canvas.makeImage();
}

bool Renderer::writeScreenshot(View& window, double scale, const std::string& path)
{
    return renderFrame(window, scale)->writePng(path);
}

void Renderer::installSnapshotter()
{
    // A view's look before a crossfade is what is shown now, so snapshot its presentation.
    View::setSnapshotter([](const View& v) { return snapshot(const_cast<View&>(v)); });
}

}  // namespace platform
