// Renders every picture of pictures.json at 1x, 2x and 3x ("name.png", "name@2x.png", ...).
// Recipes are small on purpose: a filled (optionally rounded, bordered, graded) box with an
// icon-font glyph and/or a caption, or one of a few drawn overlays.
#include <cairo.h>
#include <pango/pangocairo.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Channels range from 0 to 1 as cairo takes them; the default is fully transparent black.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// Accepts "rrggbb" or "rrggbbaa" with an optional leading '#'; a non-string or another length
// returns the fallback. Example: "#ff8000" gives r 1, g 128/255 ≈ 0.502, b 0 and a 1.
Rgba parseColor(const json& v, Rgba fallback = {})
{
    if (!v.is_string())
        return fallback;
    std::string s = v.get<std::string>();
    if (!s.empty() && s[0] == '#')
        s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8)
        return fallback;
    auto byte = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0; };
    return {byte(0), byte(2), byte(4), s.size() == 8 ? byte(6) : 1.0};
}

void setColor(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// The radius is clamped to half the smaller side, e.g. w 40, h 20, r 30 becomes r 10 (round ends);
// a radius of 0 or less gives a plain rectangle. new_sub_path keeps the first arc from joining a
// line from the current point.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::min({r, w / 2, h / 2});
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Encodes a code point as UTF-8 in one, two or three bytes; e.g. 0xF015 becomes EF 80 95.
std::string utf8(unsigned cp)
{
    std::string out;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

// Draws text centred in the box; returns nothing, clips nothing.
void drawText(cairo_t* cr, const std::string& text, const std::string& family, double size, bool bold, Rgba color,
              double x, double y, double w, double h)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family.c_str());
    // An absolute size in user-space units, so the cairo_scale set in render enlarges text along
    // with the boxes.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    // Pango measures width in units of 1/PANGO_SCALE pixel; wrapping and centring happen within w.
    pango_layout_set_width(layout, int(w * PANGO_SCALE));
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    int tw = 0, th = 0;
    // The height is measured after wrapping and used to centre vertically: with h 40 and a text 16
    // high, the top goes to y + 12.
    pango_layout_get_pixel_size(layout, &tw, &th);
    setColor(cr, color);
    cairo_move_to(cr, x, y + (h - th) / 2);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

void drawHomeScreen(cairo_t* cr, double w, double h)
{
    // A home screen's icons and dock over a transparent picture.
    // A tablet's icons are larger for its width: four rows leave room above the dock.
    const int cols = 4, rows = w > 500 ? 4 : 5;
    // Icon size and gaps follow the width; e.g. w 390 gives icon 58.5 and gapX (390 − 234) / 5 =
    // 31.2.
    const double icon = w * 0.15, gapX = (w - cols * icon) / (cols + 1), top = h * 0.05, gapY = icon * 0.55;
    const Rgba tints[] = {{0.95, 0.35, 0.3, 0.95}, {0.3, 0.7, 0.4, 0.95}, {0.25, 0.55, 0.95, 0.95}, {0.98, 0.75, 0.2, 0.95},
                          {0.6, 0.4, 0.9, 0.95}};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            double x = gapX + c * (icon + gapX), y = top + r * (icon + gapY);
            roundedRect(cr, x, y, icon, icon, icon * 0.22);
            // Tints cycle through the five colours by grid index; a white bar below each icon
            // stands for its label.
            setColor(cr, tints[(r * cols + c) % 5]);
            cairo_fill(cr);
            roundedRect(cr, x + icon * 0.1, y + icon + icon * 0.12, icon * 0.8, icon * 0.12, icon * 0.06);
            setColor(cr, {1, 1, 1, 0.8});
            cairo_fill(cr);
        }
    // The dock is 1.45 icons high across the bottom, and its icons are centred in it with tints
    // shifted by two.
    const double dockH = icon * 1.45;
    cairo_rectangle(cr, 0, h - dockH, w, dockH);
    setColor(cr, {1, 1, 1, 0.3});
    cairo_fill(cr);
    for (int c = 0; c < cols; ++c) {
        roundedRect(cr, gapX + c * (icon + gapX), h - dockH + (dockH - icon) / 2, icon, icon, icon * 0.22);
        setColor(cr, tints[(c + 2) % 5]);
        cairo_fill(cr);
    }
}

// Translucent bands cover the top 20% and bottom 14%; all text sizes are fractions of the height.
void drawLockScreen(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, 0, 0, w, h * 0.2);
    setColor(cr, {0, 0, 0, 0.35});
    cairo_fill(cr);
    drawText(cr, "9:41", "DejaVu Sans", h * 0.085, false, {1, 1, 1, 1}, 0, h * 0.015, w, h * 0.12);
    drawText(cr, "Monday, 1 June", "DejaVu Sans", h * 0.024, false, {1, 1, 1, 1}, 0, h * 0.13, w, h * 0.05);
    cairo_rectangle(cr, 0, h * 0.86, w, h * 0.14);
    setColor(cr, {0, 0, 0, 0.35});
    cairo_fill(cr);
    drawText(cr, "slide to unlock", "DejaVu Sans", h * 0.03, false, {1, 1, 1, 0.85}, 0, h * 0.88, w, h * 0.1);
}

// cairo's RGB24 pixels are 32-bit words with an unused top byte, passed here as BGRX. The stride
// is passed because cairo may pad rows; quality is 90 with 4:2:0 subsampling.
bool writeJpeg(cairo_surface_t* surface, const std::string& path)
{
    // The flush makes pending drawing visible in the data buffer read below.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    int rc = tjCompress2(tj, cairo_image_surface_get_data(surface), w, cairo_image_surface_get_stride(surface), h, TJPF_BGRX,
                         &out, &size, TJSAMP_420, 90, TJFLAG_ACCURATEDCT);
    bool ok = rc == 0;
    if (ok) {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(out), long(size));
        ok = bool(f);
    }
    tjFree(out);
    tjDestroy(tj);
    return ok;
}

bool render(const json& recipe, double scale, const std::string& outDir)
{
    const std::string name = recipe.at("name");
    const double w = recipe.at("size").at(0), h = recipe.at("size").at(1);
    const auto dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? ".png" : name.substr(dot);
    const bool jpeg = ext == ".jpg" || ext == ".jpeg";
    const std::string suffix = scale == 1 ? "" : "@" + std::to_string(int(scale)) + "x";

    // A JPEG has no alpha, so a surface bound for JPEG is made without it.
    cairo_surface_t* surface = cairo_image_surface_create(jpeg ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, int(std::lround(w * scale)),
                                                          int(std::lround(h * scale)));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);

    const double inset = recipe.value("inset", 0.0);
    const double corner = recipe.value("corner", 0.0);
    // The box is inset by the same amount on every side.
    const double bx = inset, by = inset, bw = w - 2 * inset, bh = h - 2 * inset;
    if (recipe.contains("gradient")) {
        Rgba a = parseColor(recipe["gradient"][0]), b = parseColor(recipe["gradient"][1]);
        // Top to bottom, or top-left to bottom-right when "diagonal" is true.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, recipe.value("diagonal", false) ? w : 0, h);
        cairo_pattern_add_color_stop_rgba(p, 0, a.r, a.g, a.b, a.a);
        cairo_pattern_add_color_stop_rgba(p, 1, b.r, b.g, b.b, b.a);
        roundedRect(cr, bx, by, bw, bh, corner);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    } else if (recipe.contains("background")) {
        roundedRect(cr, bx, by, bw, bh, corner);
        setColor(cr, parseColor(recipe["background"]));
        cairo_fill(cr);
    }
    if (recipe.contains("border")) {
        const double lw = recipe.value("borderWidth", 1.5);
        // A stroke is centred on its path, so the path is moved half a line width inward to keep
        // the whole border inside the box.
        roundedRect(cr, bx + lw / 2, by + lw / 2, bw - lw, bh - lw, corner);
        setColor(cr, parseColor(recipe["border"]));
        cairo_set_line_width(cr, lw);
        cairo_stroke(cr);
    }

    const std::string kind = recipe.value("kind", "");
    if (kind == "home-screen")
        drawHomeScreen(cr, w, h);
    else if (kind == "lock-screen")
        drawLockScreen(cr, w, h);

    // "glyphArea" and "textArea" ([top, height] as parts of the height) place the glyph and the
    // caption; by default the glyph takes the upper part and the caption the lower one.
    auto area = [&](const char* key, double top, double height) {
        // Fractions are multiplied by h; e.g. with a glyph, no "textArea" and h 100, the caption
        // gets top 55 and height 40.
        const json& a = recipe.contains(key) ? recipe[key] : json::array({top, height});
        return std::pair<double, double>{h * a.at(0).get<double>(), h * a.at(1).get<double>()};
    };
    const bool hasText = recipe.contains("text");
    const bool withGlyph = recipe.contains("glyph");
    if (withGlyph) {
        // The glyph is a hexadecimal code point; its size is a fraction of the smaller side.
        const unsigned cp = unsigned(std::stoul(recipe["glyph"].get<std::string>(), nullptr, 16));
        const double gs = recipe.value("glyphSize", 0.55) * std::min(w, h);
        const auto [gy, gh] = area("glyphArea", 0, hasText ? 0.6 : 1);
        drawText(cr, utf8(cp), "FontAwesome", gs, false, parseColor(recipe.value("glyphColor", json("#ffffff"))), 0, gy, w, gh);
    }
    if (hasText) {
        const double ts = recipe.value("textSize", 12.0);
        // Without a glyph the caption centres in the whole inset box; two units of side padding
        // keep wrapped text off the edges.
        const auto [ty, th] = withGlyph ? area("textArea", 0.55, 0.4) : std::pair<double, double>{by, bh};
        drawText(cr, recipe["text"].get<std::string>(), "DejaVu Sans", ts, recipe.value("bold", true),
                 parseColor(recipe.value("textColor", json("#ffffff"))), bx + 2, ty, bw - 4, th);
    }

    // Only the context is released here; the surface is kept for writing and destroyed afterwards.
    cairo_destroy(cr);
    const std::string path = outDir + "/" + base + suffix + ext;
    bool ok = jpeg ? writeJpeg(surface, path) : cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok)
        std::cerr << "make-pictures: cannot write " << path << "\n";
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make-pictures RECIPES.json OUTPUT-DIR\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    // Parsing without exceptions and with comments allowed; malformed input yields a discarded
    // value, which the array check rejects.
    json recipes = json::parse(in, nullptr, false, true);
    if (!recipes.is_array()) {
        std::cerr << "make-pictures: " << argv[1] << " is not a list of recipes\n";
        return 1;
    }
    bool ok = true;
    for (const json& recipe : recipes) {
        // Entries that are not objects or lack a name are skipped silently.
        if (!recipe.is_object() || !recipe.contains("name"))
            continue;
        for (double scale : {1.0, 2.0, 3.0})
            ok = render(recipe, scale, argv[2]) && ok;
    }
    return ok ? 0 : 1;
}
