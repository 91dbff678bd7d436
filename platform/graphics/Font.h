#pragma once

#include <string>

#include "platform/foundation/Geometry.h"

namespace platform {

// A font as the screens ask for it; drawn and measured through Pango. A family the machine
// lacks falls back to the default sans face.
struct Font {
    std::string family = "DejaVu Sans";
    double pointSize = 17;
    bool bold = false;

    static Font systemFont(double size) { return {"DejaVu Sans", size, false}; }
    static Font boldSystemFont(double size) { return {"DejaVu Sans", size, true}; }
    static Font named(const std::string& family, double size) { return {family, size, false}; }
    bool operator==(const Font&) const = default;
};

enum class TextAlignment { Left, Center, Right };

// Size in points of `text` laid out in `font`, wrapped at maxWidth (<= 0: one unwrapped line),
// limited to maxLines (0: any number). Deterministic for a given font set.
Size measureText(const std::string& text, const Font& font, double maxWidth = 0, int maxLines = 0);

}  // namespace platform
