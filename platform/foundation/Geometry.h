/*
 * Plain value types for points, sizes, rectangles and colors, compared field by field and printed
 * as code in test failures. Rect accepts negative sizes and normalises its edges through min and
 * max.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>

namespace platform {

// Points (not pixels) unless a name says otherwise.
struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // A negative width puts the origin on the right: Rect(10, 0, -4, 2) has minX 6 and maxX 10.
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    // Negative sizes count as empty here, so intersects is false for them even though their edges
    // normalise.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // Half-open: a point on maxX or maxY is outside, so two rects that share an edge never both
    // contain it.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& o) const
    {
        return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
    }
    Rect intersection(const Rect& o) const
    {
        double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        // Rects that only touch, or do not meet at all, give the zero rect at the origin.
        if (x1 <= x0 || y1 <= y0)
            return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // Each side moves in by dx or dy: Rect(0, 0, 10, 10).insetBy(2, 3) is {2, 3, 6, 4}.
    Rect insetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy}; }
    bool operator==(const Rect&) const = default;
};

// How a failed test expectation shows them: as they are written in code.
inline void PrintTo(const Point& p, std::ostream* os) { *os << '{' << p.x << ", " << p.y << '}'; }
inline void PrintTo(const Size& s, std::ostream* os) { *os << '{' << s.width << ", " << s.height << '}'; }
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << '{' << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << '}';
}

// RGBA, each component 0..1.
struct Color {
    // A default Color has alpha 0, so it is clear.
    double r = 0, g = 0, b = 0, a = 0;

    static Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static Color white(double w, double a = 1) { return {w, w, w, a}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }
    // Only alpha decides; the color components are ignored.
    bool isClear() const { return a <= 0; }
    bool operator==(const Color&) const = default;
};

}  // namespace platform
