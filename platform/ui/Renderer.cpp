#include "platform/ui/Renderer.h"

#include <cairo.h>

#include <algorithm>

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

bool contains(Rect outer, Rect inner)
{
    return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() && outer.maxX() >= inner.maxX() &&
           outer.maxY() >= inner.maxY();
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

// How many clear views deep a covering subview is looked for (screens sit in a container or two).
constexpr int kCoverDepth = 3;

bool subviewPaintsOver(const View& v, Rect area, int depth = 0);

// Whether the view, or a subview of a clear one, paints opaquely over all of `area` (its
// superview's bounds coordinates).
bool paintsOver(const View& v, Rect area, int depth)
{
    const ViewPresentation q = v.presentation();
    const Rect shown = shownAsIs(v, q);
    if (!contains(shown, area))
        return false;
    if (v.coversBoundsOpaquely())
        return true;
    if (depth >= kCoverDepth || (v.clipsToBounds() && v.cornerRadius() > 0))
        return false;
    return subviewPaintsOver(v, area.offsetBy(q.bounds.x() - shown.x(), q.bounds.y() - shown.y()), depth + 1);
}

bool subviewPaintsOver(const View& v, Rect area, int depth)
{
    return std::any_of(v.subviews().begin(), v.subviews().end(),
                       [&](const auto& sub) { return paintsOver(*sub, area, depth); });
}

// The pixels of the view's background that a subview paints over wholly and opaquely, so they
// need not be filled first (device coordinates; empty when there are none). Grids show each
// picture over a placeholder background that would otherwise double what a frame fills.
Rect hiddenBackground(const View& v, const ViewPresentation& p, Canvas& c)
{
    if (v.cornerRadius() > 0 || v.subviews().empty() || (!v.backgroundPattern() && p.backgroundColor.isClear()))
        return {};
    if (!subviewPaintsOver(v, p.bounds))
        return {};
    // Only pixels inside the outline are wholly covered; its edge pixels blend the background
    // with the picture as before.
    return c.pixelsWithin(layerRect(p));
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
    if (const Rect hidden = hiddenBackground(v, p, c); hidden.isEmpty()) {
        fillBackground();
    } else {
        // Only the pixels around the hidden ones, a strip a side: one box each keeps the fill's
        // edges blended exactly as without the clip.
        const Rect all = c.pixelsTouching(outline);
        const Rect strips[] = {
            {all.minX(), all.minY(), all.width(), hidden.minY() - all.minY()},
            {all.minX(), hidden.maxY(), all.width(), all.maxY() - hidden.maxY()},
            {all.minX(), hidden.minY(), hidden.minX() - all.minX(), hidden.height()},
            {hidden.maxX(), hidden.minY(), all.maxX() - hidden.maxX(), hidden.height()},
        };
        for (const Rect& strip : strips) {
            if (strip.isEmpty())
                continue;
            c.save();
            c.clipToPixels(strip);
            fillBackground();
            c.restore();
        }
    }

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
    // A screen-sized view that paints the whole frame opaquely leaves the black nothing to show.
    const Rect whole{0, 0, static_cast<double>(canvas.pixelWidth()), static_cast<double>(canvas.pixelHeight())};
    const ViewPresentation q = window.presentation();
    const Rect shown = shownAsIs(window, q);
    const bool covered = !shown.isEmpty() && contains(canvas.pixelsWithin(shown), whole) &&
                         (window.coversBoundsOpaquely() || subviewPaintsOver(window, q.bounds));
    if (!covered)
        canvas.clear(Color::black());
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
