#pragma once

#include <string>

#include "platform/graphics/Font.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace platform {

// One block of text laid out by Pango in points; measuring and drawing share it so what is
// measured is what is drawn. Hinting is off, so sizes do not depend on the drawing scale.
class TextLayout {
public:
    // maxWidth <= 0: one unwrapped line. maxLines > 0 (with a width): further lines are cut and
    // the last shown line ends with an ellipsis.
    TextLayout(const std::string& text, const Font& font, double maxWidth = 0, int maxLines = 0,
               TextAlignment alignment = TextAlignment::Left, cairo_t* target = nullptr);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Makes the text library start reading the system's font configuration, on a thread of its
    // own, so that the first text drawn finds it (mostly) read. Main thread.
    static void prepareFonts();

    // Logical size in points (unrounded); zero for empty text.
    Size size() const;
    // Draws with the top-left corner of the layout box at origin, in the source set on cr.
    void draw(cairo_t* cr, Point origin) const;

private:
    PangoLayout* layout_ = nullptr;
    bool empty_ = true;
};

}  // namespace platform
