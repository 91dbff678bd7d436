/*
 * Label's setters each store one text attribute and mark the view for redraw. sizeThatFits
 * measures the text with measureText, sizeToFit resizes the frame to that measure, and draw passes
 * every stored attribute to the canvas in one TextStyle.
 */
#include "platform/ui/Label.h"

#include <algorithm>

#include "platform/graphics/Canvas.h"

namespace platform {

Label::Label(Rect frame) : View(frame)
{
    // Labels ignore touches and draw no background of their own unless a caller turns these back
    // on.
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void Label::setText(const std::string& text)
{
    text_ = text;
    setNeedsDisplay();
}

void Label::setFont(const Font& font)
{
    font_ = font;
    setNeedsDisplay();
}

void Label::setTextColor(const Color& color)
{
    textColor_ = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment a)
{
    alignment_ = a;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int n)
{
    // Negative counts clamp to 0, the "as many lines as needed" setting, so -3 behaves like 0.
    lines_ = std::max(0, n);
    setNeedsDisplay();
}

Size Label::sizeThatFits(Size limit) const
{
    if (lines_ == 1)
        return measureText(text_, font_, 0, 1);
    // A limit width that is not positive is passed as 0, the same width the single-line case uses.
    return measureText(text_, font_, limit.width > 0 ? limit.width : 0, lines_);
}

void Label::sizeToFit()
{
    Rect f = frame();
    Size s = sizeThatFits(f.size);
    setFrame({f.x(), f.y(), s.width, s.height});
}

void Label::draw(Canvas& canvas)
{
    if (text_.empty())
        return;
    TextStyle style;
    style.font = font_;
    style.color = textColor_;
    style.alignment = alignment_;
    style.maxLines = lines_;
    style.centerVertically = true;
    canvas.drawText(text_, bounds(), style);
}

}  // namespace platform
