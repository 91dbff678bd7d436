/*
 * Paints wallpapers, category icons, app icons and a promotion picture with cairo, all from a
 * style number and a seed. paintScene seeds one Random, clips to the target size and lets one of
 * thirteen scene functions draw, then darkens the edges. Each scene takes its random numbers in a
 * fixed order, so the same style, seed and size always give the same scene; inserting or
 * reordering a draw changes every later one. paintIcon and paintPromotion build on paintScene, and
 * paintPromotion also draws paintAppIcon, so a change to a scene shows in all of them. Colours are
 * chosen in HSV, with hue wrapping around 1.
 */
#include "tools/endpoint-server/WallpaperPainter.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace endpoint {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};

Rgb hsv(double h, double s, double v) {
    h = std::fmod(std::fmod(h, 1.0) + 1.0, 1.0) * 6.0;
    const int i = static_cast<int>(h);
    const double f = h - i;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i % 6) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

// Linear blend: t = 0 gives a, t = 1 gives b, and 0.5 the midpoint of each channel.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void setColor(cairo_t* cr, Rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Every scene draws all its randomness from one of these, so the order of calls fixes the picture.
class Random {
public:
    // The seed is multiplied by 2654435761 and offset by 12345 in 32-bit unsigned arithmetic
    // before seeding mt19937.
    explicit Random(uint32_t seed) : engine_(seed * 2654435761u + 12345u) {}
    double uniform(double lo = 0.0, double hi = 1.0) {
        // Dividing by max() lets hi itself come back when the engine returns its maximum.
        return lo + (hi - lo) * (static_cast<double>(engine_()) / static_cast<double>(std::mt19937::max()));
    }
    // Takes the raw output modulo n, giving 0..n-1; n must be positive.
    int below(int n) { return static_cast<int>(engine_() % static_cast<uint32_t>(n)); }

private:
    std::mt19937 engine_;
};

void verticalGradient(cairo_t* cr, int w, int h, Rgb top, Rgb bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Fills the circle with a radial fade from the given alpha at the centre to clear at the rim.
void glow(cairo_t* cr, double x, double y, double radius, Rgb c, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, radius, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Clear inside 45% of the half-diagonal, rising to 35% black at r, which is exactly the distance
// from the centre to a corner. cairo_paint covers the whole current clip.
void vignette(cairo_t* cr, int w, int h) {
    const double r = std::hypot(w, h) / 2;
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2.0, h / 2.0, r * 0.45, w / 2.0, h / 2.0, r);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.35);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

// A sky gradient down to a random horizon at 55-68% of the height, a sun sunk partly below it,
// then a darker sea with streaks of reflection.
void sunset(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform(-0.08, 0.1);
    const double horizon = h * rnd.uniform(0.55, 0.68);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, horizon);
    const Rgb top = hsv(hue + 0.72, 0.65, 0.35), mid = hsv(hue + 0.92, 0.6, 0.8), low = hsv(hue + 0.08, 0.75, 1.0);
    cairo_pattern_add_color_stop_rgb(sky, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(sky, 0.6, mid.r, mid.g, mid.b);
    cairo_pattern_add_color_stop_rgb(sky, 1, low.r, low.g, low.b);
    cairo_set_source(cr, sky);
    cairo_rectangle(cr, 0, 0, w, horizon);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    const double unit = std::min(w, h);
    const double sx = w * rnd.uniform(0.25, 0.75), sr = unit * rnd.uniform(0.09, 0.16);
    // The sun's centre lies 10 to 90% of its radius above the horizon, and the clip to the sky
    // cuts off what is below, so the disc always meets the horizon.
    const double sy = horizon - sr * rnd.uniform(0.1, 0.9);
    glow(cr, sx, sy, sr * 4, hsv(hue + 0.1, 0.6, 1.0), 0.55);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, w, horizon);
    cairo_clip(cr);
    setColor(cr, hsv(hue + 0.13, 0.35, 1.0));
    cairo_arc(cr, sx, sy, sr, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_restore(cr);
    // Sea below the horizon, with the sun's reflection.
    cairo_pattern_t* sea = cairo_pattern_create_linear(0, horizon, 0, h);
    const Rgb s0 = hsv(hue + 0.85, 0.55, 0.55), s1 = hsv(hue + 0.7, 0.7, 0.15);
    cairo_pattern_add_color_stop_rgb(sea, 0, s0.r, s0.g, s0.b);
    cairo_pattern_add_color_stop_rgb(sea, 1, s1.r, s1.g, s1.b);
    cairo_set_source(cr, sea);
    cairo_rectangle(cr, 0, horizon, w, h - horizon);
    cairo_fill(cr);
    cairo_pattern_destroy(sea);
    for (int i = 0; i < 40; ++i) {
        const double t = rnd.uniform();
        // Squaring t bunches the streaks toward the horizon. Lower streaks are narrower, taller
        // and fainter, and they are clear at t = 1.
        const double y = horizon + (h - horizon) * t * t;
        const double half = sr * (1.2 - t * 0.6) * rnd.uniform(0.3, 1.2);
        setColor(cr, hsv(hue + 0.1, 0.45, 1.0), 0.55 * (1 - t));
        cairo_rectangle(cr, sx - half, y, 2 * half, unit * 0.006 * (1 + 2 * t));
        cairo_fill(cr);
    }
}

// Draws layers of jagged silhouettes from back to front. t runs from 0 for the back layer to 1 for
// the front, lowering the base line and moving the value from valueBack to valueFront. With 5
// layers and top = 0.35, the bases sit from 35% to 80% of the height (0.35 + 0.6 * 0.75).
void ridges(cairo_t* cr, int w, int h, Random& rnd, double hue, int layers, double top, double rough,
            double satBase, double valueBack, double valueFront) {
    for (int layer = 0; layer < layers; ++layer) {
        // A single layer would divide by zero; it is drawn as a front layer instead.
        const double t = layers == 1 ? 1.0 : static_cast<double>(layer) / (layers - 1);
        const double base = h * (top + (0.95 - top) * t * 0.75);
        const double value = valueBack + (valueFront - valueBack) * t;
        setColor(cr, hsv(hue + 0.04 * t, satBase + 0.25 * t, value));
        cairo_move_to(cr, 0, h);
        double y = base;
        const int steps = 48;
        for (int i = 0; i <= steps; ++i) {
            // Each step adds noise of up to half of rough times the height in either direction and
            // pulls 15% of the way back to the base, so the line wanders without drifting off.
            y += (rnd.uniform() - 0.5) * h * rough + (base - y) * 0.15;
            cairo_line_to(cr, w * static_cast<double>(i) / steps, y);
        }
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

void mountains(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform(0.5, 0.75);
    // The lower colour's hue lies half a turn away, and hsv wraps it.
    verticalGradient(cr, w, h, hsv(hue, 0.45, 0.95), hsv(hue - 0.5, 0.25, 1.0));
    glow(cr, w * rnd.uniform(0.2, 0.8), h * rnd.uniform(0.15, 0.3), std::min(w, h) * 0.5, hsv(0.12, 0.3, 1.0),
         0.7);
    ridges(cr, w, h, rnd, hue, 5, 0.35, 0.05, 0.25, 0.85, 0.2);
}

void waves(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform(0.45, 0.62);
    verticalGradient(cr, w, h, hsv(hue + 0.05, 0.3, 1.0), hsv(hue, 0.9, 0.45));
    const int bands = 9;
    for (int b = 0; b < bands; ++b) {
        const double t = static_cast<double>(b) / bands;
        const double base = h * (0.25 + 0.8 * t);
        const double amp = h * rnd.uniform(0.015, 0.04);
        const double freq = rnd.uniform(1.2, 3.0) * 2 * kPi / w;
        const double phase = rnd.uniform(0, 2 * kPi);
        cairo_move_to(cr, 0, h);
        // About 120 points per wave at any width; max keeps the step at 1 for widths under 120,
        // where w / 120 is 0 and the loop would never end.
        for (int x = 0; x <= w; x += std::max(1, w / 120)) {
            cairo_line_to(cr, x, base + amp * std::sin(x * freq + phase) + amp * 0.4 * std::sin(x * freq * 2.3));
        }
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        setColor(cr, hsv(hue + 0.03 * std::sin(b), 0.55 + 0.4 * t, 0.95 - 0.55 * t), 0.85);
        // fill_preserve keeps the path for the faint white crest stroked next.
        cairo_fill_preserve(cr);
        setColor(cr, {1, 1, 1}, 0.25);
        cairo_set_line_width(cr, std::min(w, h) * 0.004);
        cairo_stroke(cr);
    }
}

void nightSky(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform(0.6, 0.78);
    verticalGradient(cr, w, h, hsv(hue, 0.8, 0.08), hsv(hue + 0.08, 0.6, 0.4));
    const double unit = std::min(w, h);
    // Stars fall only in the top 80% of the height; the ridges drawn last cover part of the
    // bottom.
    for (int i = 0; i < 350; ++i) {
        const double r = unit * 0.0025 * rnd.uniform(0.4, 1.6);
        setColor(cr, hsv(rnd.uniform(0.1, 0.65), 0.15, 1.0), rnd.uniform(0.3, 1.0));
        cairo_arc(cr, rnd.uniform() * w, rnd.uniform() * h * 0.8, r, 0, 2 * kPi);
        cairo_fill(cr);
    }
    const double mx = w * rnd.uniform(0.25, 0.75), my = h * rnd.uniform(0.15, 0.35), mr = unit * 0.1;
    glow(cr, mx, my, mr * 3.5, hsv(0.14, 0.2, 1.0), 0.35);
    // The crescent is built inside a group: DEST_OUT with the offset disc cuts into the moon only
    // within the group, so the sky and stars behind stay intact when the group is painted back.
    // Popping the group also restores the operator.
    cairo_push_group(cr);
    setColor(cr, hsv(0.13, 0.15, 1.0));
    cairo_arc(cr, mx, my, mr, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    cairo_arc(cr, mx + mr * 0.45, my - mr * 0.2, mr * 0.9, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    ridges(cr, w, h, rnd, hue, 2, 0.8, 0.02, 0.5, 0.18, 0.06);
}

void bokeh(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform();
    verticalGradient(cr, w, h, hsv(hue, 0.7, 0.15), hsv(hue + 0.15, 0.8, 0.3));
    const double unit = std::min(w, h);
    // ADD lets overlapping discs brighten each other. OVER is set back at the end, because the
    // vignette is drawn next on the same context.
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    for (int i = 0; i < 45; ++i) {
        const double r = unit * rnd.uniform(0.04, 0.2);
        const double x = rnd.uniform() * w, y = rnd.uniform() * h;
        const Rgb c = hsv(hue + rnd.uniform(-0.12, 0.22), 0.6, 0.9);
        cairo_pattern_t* p = cairo_pattern_create_radial(x, y, r * 0.2, x, y, r);
        cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0.28);
        cairo_pattern_add_color_stop_rgba(p, 0.85, c.r, c.g, c.b, 0.22);
        cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0.0);
        cairo_set_source(cr, p);
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void lowPoly(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform();
    const Rgb a = hsv(hue, 0.75, 0.95), b = hsv(hue + rnd.uniform(0.15, 0.4), 0.8, 0.45);
    const int cols = 7, rows = 12;
    // A grid of 8 by 13 points, jittered by up to 35% of a cell. Points in the left and right
    // columns keep their x, and points in the top and bottom rows keep their y, so the mesh still
    // covers the whole picture.
    std::vector<double> px((cols + 1) * (rows + 1)), py(px.size());
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= cols; ++c) {
            const int i = r * (cols + 1) + c;
            const double jx = (c == 0 || c == cols) ? 0 : rnd.uniform(-0.35, 0.35);
            const double jy = (r == 0 || r == rows) ? 0 : rnd.uniform(-0.35, 0.35);
            px[i] = (c + jx) * w / cols;
            py[i] = (r + jy) * h / rows;
        }
    }
    const double angle = rnd.uniform(0, 2 * kPi);
    auto shade = [&](double x, double y) {
        // Colours follow a gradient along a random direction: t is the triangle centre projected
        // on that direction and stretched by 1.6. After a small random shift per triangle, it is
        // clamped into 0..1.
        const double t = 0.5 + 0.5 * ((x / w - 0.5) * std::cos(angle) + (y / h - 0.5) * std::sin(angle)) * 1.6;
        return mix(a, b, std::clamp(t + rnd.uniform(-0.08, 0.08), 0.0, 1.0));
    };
    cairo_set_line_width(cr, 0.8);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int i0 = r * (cols + 1) + c, i1 = i0 + 1, i2 = i0 + cols + 1, i3 = i2 + 1;
            // Each cell is split along its diagonal from i0 to i3 into two triangles.
            const int tris[2][3] = {{i0, i1, i3}, {i0, i3, i2}};
            for (const auto& t : tris) {
                const Rgb col = shade((px[t[0]] + px[t[1]] + px[t[2]]) / 3, (py[t[0]] + py[t[1]] + py[t[2]]) / 3);
                cairo_move_to(cr, px[t[0]], py[t[0]]);
                cairo_line_to(cr, px[t[1]], py[t[1]]);
                cairo_line_to(cr, px[t[2]], py[t[2]]);
                cairo_close_path(cr);
                setColor(cr, col);
                cairo_fill_preserve(cr);
                // Stroking each triangle in its own fill colour covers the hairline seams between
                // neighbours.
                cairo_stroke(cr);
            }
        }
    }
}

void rays(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform();
    const double cx = w * rnd.uniform(0.3, 0.7), cy = h * rnd.uniform(0.3, 0.6);
    // An even count from 12 to 26, so the two alternating colours still alternate across the seam
    // between the last ray and the first.
    const int n = 12 + 2 * rnd.below(8);
    // The reach is the diagonal, so rays from any centre inside the picture run past its edges.
    const double reach = std::hypot(w, h);
    const Rgb a = hsv(hue, 0.8, 0.95), b = hsv(hue + 0.06, 0.9, 0.75);
    const double turn = rnd.uniform(0, kPi);
    for (int i = 0; i < n; ++i) {
        const double a0 = turn + 2 * kPi * i / n, a1 = turn + 2 * kPi * (i + 1) / n;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + reach * std::cos(a0), cy + reach * std::sin(a0));
        cairo_line_to(cr, cx + reach * std::cos(a1), cy + reach * std::sin(a1));
        cairo_close_path(cr);
        setColor(cr, i % 2 ? a : b);
        cairo_fill(cr);
    }
    glow(cr, cx, cy, std::min(w, h) * 0.6, hsv(hue + 0.1, 0.3, 1.0), 0.8);
    setColor(cr, hsv(hue + 0.1, 0.2, 1.0));
    cairo_arc(cr, cx, cy, std::min(w, h) * 0.06, 0, 2 * kPi);
    cairo_fill(cr);
}

void spiral(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform();
    verticalGradient(cr, w, h, hsv(hue, 0.5, 0.2), hsv(hue + 0.1, 0.6, 0.08));
    const double cx = w * rnd.uniform(0.35, 0.65), cy = h * rnd.uniform(0.35, 0.65);
    const double unit = std::hypot(w, h) * 0.55;
    const int n = 420;
    // The golden angle, about 2.4 radians. Dot i sits at i times this angle, at a radius growing
    // with the square root of i, which spreads the dots evenly.
    const double golden = kPi * (3 - std::sqrt(5.0));
    // Drawn from the outside in, so the smaller inner dots lie on top of the larger outer ones.
    for (int i = n; i > 0; --i) {
        const double t = static_cast<double>(i) / n;
        const double r = unit * std::sqrt(t);
        const double ang = i * golden;
        setColor(cr, hsv(hue + 0.35 * t, 0.7, 0.5 + 0.5 * (1 - t)), 0.9);
        cairo_arc(cr, cx + r * std::cos(ang), cy + r * std::sin(ang), unit * (0.006 + 0.03 * t), 0, 2 * kPi);
        cairo_fill(cr);
    }
}

void stripes(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform();
    const Rgb palette[4] = {hsv(hue, 0.7, 0.9), hsv(hue + 0.06, 0.5, 1.0), hsv(hue + 0.5, 0.6, 0.5),
                            hsv(hue + 0.1, 0.2, 0.98)};
    // The stripes cover a square as wide as the diagonal around the centre, so no corner stays
    // bare at any rotation. Each stripe is drawn one unit wider than its step so no gaps show.
    cairo_save(cr);
    cairo_translate(cr, w / 2.0, h / 2.0);
    cairo_rotate(cr, rnd.uniform(-0.9, 0.9));
    const double reach = std::hypot(w, h);
    double x = -reach / 2;
    while (x < reach / 2) {
        const double width = std::min(w, h) * rnd.uniform(0.02, 0.12);
        setColor(cr, palette[rnd.below(4)]);
        cairo_rectangle(cr, x, -reach / 2, width + 1, reach);
        cairo_fill(cr);
        x += width;
    }
    cairo_restore(cr);
}

void polkaDots(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform();
    setColor(cr, hsv(hue, 0.55, 0.9));
    cairo_paint(cr);
    const double step = std::min(w, h) * rnd.uniform(0.1, 0.18);
    const double radius = step * rnd.uniform(0.18, 0.34);
    const Rgb dot = hsv(hue + rnd.uniform(0.3, 0.6), 0.35, 1.0);
    // Rows are 0.866 (sqrt(3)/2) steps apart and odd rows are shifted by half a step, forming a
    // triangular lattice. The loops run one step past the right and bottom edges, and columns
    // start at -1, so dots cut by the border are drawn too.
    for (int row = 0; row * step * 0.866 < h + step; ++row) {
        for (int col = -1; col * step < w + step; ++col) {
            const double x = col * step + (row % 2 ? step / 2 : 0), y = row * step * 0.866;
            setColor(cr, {0, 0, 0}, 0.18);
            // A faint black disc offset down and to the right acts as the dot's shadow.
            cairo_arc(cr, x + radius * 0.15, y + radius * 0.2, radius, 0, 2 * kPi);
            cairo_fill(cr);
            setColor(cr, dot);
            cairo_arc(cr, x, y, radius, 0, 2 * kPi);
            cairo_fill(cr);
        }
    }
}

void hexagons(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform();
    const double size = std::min(w, h) * rnd.uniform(0.06, 0.1);
    // Pointy-topped hexagons, their corners starting at 30 degrees. Centres are sqrt(3) sizes
    // apart in a row and 1.5 sizes between rows, with odd rows shifted by half. Corners at 0.92 of
    // the size leave gaps that show the dark ground.
    const double dx = size * std::sqrt(3.0), dy = size * 1.5;
    setColor(cr, hsv(hue, 0.6, 0.15));
    cairo_paint(cr);
    for (int row = -1; row * dy < h + size; ++row) {
        for (int col = -1; col * dx < w + size; ++col) {
            const double cx = col * dx + (row % 2 ? dx / 2 : 0), cy = row * dy;
            // The hue shifts with height plus a little noise per hexagon; each hexagon takes two
            // draws, this one and its value.
            const double t = std::clamp(cy / h + rnd.uniform(-0.1, 0.1), 0.0, 1.0);
            for (int k = 0; k < 6; ++k) {
                const double ang = kPi / 6 + k * kPi / 3;
                const double rr = size * 0.92;
                if (k == 0)
                    cairo_move_to(cr, cx + rr * std::cos(ang), cy + rr * std::sin(ang));
                else
                    cairo_line_to(cr, cx + rr * std::cos(ang), cy + rr * std::sin(ang));
            }
            cairo_close_path(cr);
            setColor(cr, hsv(hue + 0.25 * t, 0.7, 0.45 + 0.5 * rnd.uniform()));
            cairo_fill(cr);
        }
    }
}

void plaid(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform();
    setColor(cr, hsv(hue, 0.7, 0.55));
    cairo_paint(cr);
    const double unit = std::min(w, h);
    const double period = unit * rnd.uniform(0.25, 0.4);
    const Rgb bands[3] = {hsv(hue + 0.5, 0.6, 0.3), hsv(hue + 0.1, 0.4, 0.95), hsv(hue - 0.05, 0.8, 0.25)};
    const double widths[3] = {0.35, 0.06, 0.15};
    const double offsets[3] = {0.0, 0.5, 0.7};
    for (int b = 0; b < 3; ++b) {
        // Each band repeats every period. base starts one period before 0 and runs one period past
        // the longer side, so the shifted bands cover the picture. At 0.45 alpha, crossing
        // vertical and horizontal bands blend where they overlap.
        for (double base = -period; base < std::max(w, h) + period; base += period) {
            setColor(cr, bands[b], 0.45);
            cairo_rectangle(cr, base + offsets[b] * period, 0, widths[b] * period, h);
            cairo_fill(cr);
            cairo_rectangle(cr, 0, base + offsets[b] * period, w, widths[b] * period);
            cairo_fill(cr);
        }
    }
}

void retro(cairo_t* cr, int w, int h, Random& rnd) {
    const double hue = rnd.uniform(0.0, 0.15);
    const Rgb palette[5] = {hsv(0.55, 0.5, 0.35), hsv(0.47, 0.55, 0.6), hsv(hue + 0.1, 0.6, 0.95),
                            hsv(hue + 0.05, 0.75, 0.95), hsv(hue, 0.8, 0.75)};
    setColor(cr, hsv(0.12, 0.15, 0.96));
    cairo_paint(cr);
    // Rings are centred on the left or right edge, low down. The count is the diagonal over the
    // ring width plus 2, so the largest ring reaches every corner. They are drawn largest first so
    // each smaller one sits on top, and the colours cycle through the five palette entries.
    const double cx = rnd.below(2) ? 0 : w, cy = h * rnd.uniform(0.6, 1.0);
    const double ring = std::min(w, h) * rnd.uniform(0.07, 0.1);
    const int count = static_cast<int>(std::hypot(w, h) / ring) + 2;
    for (int i = count; i > 0; --i) {
        setColor(cr, palette[i % 5]);
        cairo_arc(cr, cx, cy, i * ring, 0, 2 * kPi);
        cairo_fill(cr);
    }
}

}  // namespace

void WallpaperPainter::paintScene(cairo_t* cr, int width, int height, int style, uint32_t seed) {
    Random rnd(seed);
    // The save and clip keep the scene inside width by height; the restore at the end drops the
    // clip and any state a scene leaves behind.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    // Folds any style, negative ones too, into 0..kStyleCount-1, so -1 becomes kStyleCount - 1.
    // Any folded value above 11 draws retro.
    switch (((style % kStyleCount) + kStyleCount) % kStyleCount) {
        case 0:
            sunset(cr, width, height, rnd);
            break;
        case 1:
            mountains(cr, width, height, rnd);
            break;
        case 2:
            waves(cr, width, height, rnd);
            break;
        case 3:
            nightSky(cr, width, height, rnd);
            break;
        case 4:
            bokeh(cr, width, height, rnd);
            break;
        case 5:
            lowPoly(cr, width, height, rnd);
            break;
        case 6:
            rays(cr, width, height, rnd);
            break;
        case 7:
            spiral(cr, width, height, rnd);
            break;
        case 8:
            stripes(cr, width, height, rnd);
            break;
        case 9:
            polkaDots(cr, width, height, rnd);
            break;
        case 10:
            hexagons(cr, width, height, rnd);
            break;
        case 11:
            plaid(cr, width, height, rnd);
            break;
        default:
            retro(cr, width, height, rnd);
            break;
    }
    vignette(cr, width, height);
    cairo_restore(cr);
}

namespace {

// The path of a square with corners rounded by radius, traced clockwise from the top right.
// new_sub_path keeps it from joining a current point.
void roundedSquare(cairo_t* cr, double x, double y, double size, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + size - radius, y + radius, radius, -kPi / 2, 0);
    cairo_arc(cr, x + size - radius, y + size - radius, radius, 0, kPi / 2);
    cairo_arc(cr, x + radius, y + size - radius, radius, kPi / 2, kPi);
    cairo_arc(cr, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void centredText(cairo_t* cr, const std::string& text, double cx, double cy, double size) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // Centres by the ink extents, bearing included, so the visible glyphs sit on cx, cy, not the
    // text's advance box.
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    cairo_show_text(cr, text.c_str());
}

}  // namespace

// The scene is clipped to a square with corners of 18% of the size, so with the same style and
// seed an icon looks like its pictures.
void WallpaperPainter::paintIcon(cairo_t* cr, int size, int style, uint32_t seed) {
    cairo_save(cr);
    roundedSquare(cr, 0, 0, size, size * 0.18);
    cairo_clip(cr);
    paintScene(cr, size, size, style, seed);
    cairo_restore(cr);
}

// A diagonal gradient from a random hue, a soft highlight at the top left, and the initial in
// white at 55% of the size. paintPromotion passes its own seed, so the icon matches the promotion.
void WallpaperPainter::paintAppIcon(cairo_t* cr, int size, uint32_t seed, const std::string& initial) {
    Random rnd(seed);
    const double hue = rnd.uniform();
    cairo_save(cr);
    roundedSquare(cr, 0, 0, size, size * 0.22);
    cairo_clip(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, size, size);
    const Rgb a = hsv(hue, 0.7, 1.0), b = hsv(hue + 0.12, 0.85, 0.6);
    cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    glow(cr, size * 0.3, size * 0.2, size * 0.6, {1, 1, 1}, 0.35);
    setColor(cr, {1, 1, 1}, 0.95);
    centredText(cr, initial, size / 2.0, size / 2.0, size * 0.55);
    cairo_restore(cr);
}

void WallpaperPainter::paintPromotion(cairo_t* cr, int width, int height, uint32_t seed, const std::string& title,
                                      bool closeOnLeft, double closeArea) {
    // The background is always scene style 4, darkened by 35% black so the text stands out.
    paintScene(cr, width, height, 4, seed);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_paint(cr);
    const double unit = std::min(width, height);
    const double icon = unit * 0.4;
    cairo_save(cr);
    // Places the icon centred horizontally, with its centre at 30% of the height.
    cairo_translate(cr, (width - icon) / 2, height * 0.3 - icon / 2);
    // The initial is the title's first char, or "?" for an empty title.
    paintAppIcon(cr, static_cast<int>(icon), seed, title.empty() ? std::string("?") : title.substr(0, 1));
    cairo_restore(cr);
    setColor(cr, {1, 1, 1});
    centredText(cr, title, width / 2.0, height * 0.52, unit * 0.09);
    setColor(cr, {1, 1, 1}, 0.8);
    centredText(cr, "Free on the store", width / 2.0, height * 0.6, unit * 0.05);
    const double bw = unit * 0.5, bh = unit * 0.12;
    cairo_save(cr);
    cairo_translate(cr, (width - bw) / 2, height * 0.7);
    cairo_new_sub_path(cr);
    // A pill-shaped button: two half circles of diameter bh, joined by the straight edges the arcs
    // and close_path supply.
    cairo_arc(cr, bw - bh / 2, bh / 2, bh / 2, -kPi / 2, kPi / 2);
    cairo_arc(cr, bh / 2, bh / 2, bh / 2, kPi / 2, 3 * kPi / 2);
    cairo_close_path(cr);
    setColor(cr, hsv(0.33, 0.7, 0.8));
    cairo_fill(cr);
    setColor(cr, {1, 1, 1});
    centredText(cr, "GET", bw / 2, bh / 2, bh * 0.5);
    cairo_restore(cr);

    // The close mark: a white cross on a dark disc with a white rim.
    const double cx = closeOnLeft ? closeArea / 2 : width - closeArea / 2, cy = closeArea / 2;
    // The mark sits half of closeArea in from the top and from the chosen side, in the middle of
    // that corner square, as a disc of 0.3 of closeArea. new_path drops any leftover path first.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, closeArea * 0.3, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_fill_preserve(cr);
    setColor(cr, {1, 1, 1});
    cairo_set_line_width(cr, closeArea * 0.025);
    cairo_stroke(cr);
    const double arm = closeArea * 0.12;
    cairo_move_to(cr, cx - arm, cy - arm);
    cairo_line_to(cr, cx + arm, cy + arm);
    cairo_move_to(cr, cx + arm, cy - arm);
    cairo_line_to(cr, cx - arm, cy + arm);
    cairo_set_line_width(cr, closeArea * 0.045);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

}  // namespace endpoint
