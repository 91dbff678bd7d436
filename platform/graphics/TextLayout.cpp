/*
 * Builds one Pango layout per block of text and serves both size() and draw() from it. Without a
 * target it uses a single shared measuring context; with a cairo target it uses a context made for
 * that target. configure() gives both kinds the same unhinted font options and unrounded glyph
 * positions, so widths measured off-screen match the ones drawn.
 */
#include "platform/graphics/TextLayout.h"

#include <pango/pangocairo.h>

#include <cmath>

namespace platform {

namespace {

void configure(PangoContext* ctx)
{
    cairo_font_options_t* opts = cairo_font_options_create();
    // Hinting off and glyph positions unrounded keep widths fractional and independent of the
    // drawing scale.
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx, opts);
    cairo_font_options_destroy(opts);
    pango_context_set_round_glyph_positions(ctx, FALSE);
}

// The measuring context: identity transform, one per process (main thread only).
PangoContext* measuringContext()
{
    // Created on the first call, which prepareFonts() makes early, and never freed.
    static PangoContext* ctx = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        configure(c);
        return c;
    }();
    return ctx;
}

}  // namespace

void TextLayout::prepareFonts() { measuringContext(); }

TextLayout::TextLayout(const std::string& text, const Font& font, double maxWidth, int maxLines,
                       TextAlignment alignment, cairo_t* target)
    : empty_(text.empty())
{
    PangoContext* ctx = nullptr;
    if (target) {
        ctx = pango_cairo_create_context(target);
        configure(ctx);
    } else {
        ctx = measuringContext();
        // pango_layout_new holds its own reference to the context, so the unref below drops only
        // ours; this extra reference keeps that unref from destroying the shared context.
        g_object_ref(ctx);
    }
    layout_ = pango_layout_new(ctx);
    g_object_unref(ctx);

    PangoFontDescription* desc = pango_font_description_new();
    // A family the machine lacks falls back to DejaVu Sans rather than whatever fontconfig picks.
    const std::string families = font.family.empty() || font.family == "DejaVu Sans" ? std::string("DejaVu Sans")
                                                                                      : font.family + ",DejaVu Sans";
    pango_font_description_set_family(desc, families.c_str());
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // Clamped to at least one point; a 12-point font becomes 12 * 1024 = 12288 Pango units.
    pango_font_description_set_absolute_size(desc, std::max(font.pointSize, 1.0) * PANGO_SCALE);
    pango_layout_set_font_description(layout_, desc);
    pango_font_description_free(desc);

    if (maxWidth > 0) {
        // Pango widths are in 1/1024 units: a maxWidth of 100.4 becomes lround(102809.6) = 102810.
        pango_layout_set_width(layout_, static_cast<int>(std::lround(maxWidth * PANGO_SCALE)));
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
        if (maxLines > 0) {
            pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
            // A negative height counts lines: -2 allows two lines and puts the ellipsis at the end
            // of the second.
            pango_layout_set_height(layout_, -maxLines);
        }
    }
    pango_layout_set_alignment(layout_, alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                        : alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                            : PANGO_ALIGN_LEFT);
    pango_layout_set_text(layout_, text.c_str(), static_cast<int>(text.size()));
}

TextLayout::~TextLayout()
{
    if (layout_)
        g_object_unref(layout_);
}

Size TextLayout::size() const
{
    // Empty text reports zero here, whatever extents Pango would give for it.
    if (empty_)
        return {};
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

void TextLayout::draw(cairo_t* cr, Point origin) const
{
    if (empty_)
        return;
    // pango_cairo_show_layout draws from the current point, so this places the layout's top-left
    // corner.
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, layout_);
}

}  // namespace platform
