#pragma once

#include <string>

#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

namespace platform {

// Text in a font and colour, aligned and wrapped over `numberOfLines` lines (0: as many as it
// needs); vertically centred. Clear background and no touches by default.
class Label : public View {
public:
    explicit Label(Rect frame = {});

    std::string className() const override { return "Label"; }

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n);

    // The size the text needs: one line unwrapped when numberOfLines is 1, else wrapped at
    // `limit`'s width.
    Size sizeThatFits(Size limit) const;
    // Keeps the origin and takes sizeThatFits(current size).
    void sizeToFit() override;
    void draw(Canvas& canvas) override;

private:
    std::string text_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
};

}  // namespace platform
