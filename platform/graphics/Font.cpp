#include "platform/graphics/Font.h"

#include <cmath>

#include "platform/graphics/TextLayout.h"

namespace platform {

Size measureText(const std::string& text, const Font& font, double maxWidth, int maxLines)
{
    Size s = TextLayout(text, font, maxWidth, maxLines).size();
    // Whole points up, as layout code expects from a measurement.
    return {std::ceil(s.width - 1e-6), std::ceil(s.height - 1e-6)};
}

}  // namespace platform
