/*
 * Draws a button from four per-state tables (picture, background picture, title and title colour)
 * plus one font, and can size itself to fit them. Each setter stores a value under one
 * ControlState and asks for a redraw. The current...() getters read the Control flags and choose a
 * value through pick(), which falls back from the most specific state to Normal. sizeToFit() and
 * draw() both work from those current values, so a flag change in Control leads to a redraw that
 * shows the values for the new state.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/graphics/Canvas.h"
#include "platform/ui/ImageView.h"

namespace platform {

// Marked not opaque, as the button may leave parts of its bounds undrawn.
Button::Button(Rect frame) : Control(frame) { setOpaque(false); }

void Button::setImage(ImagePtr image, ControlState state)
{
    // Replaces any picture already stored for this state. A null picture is stored as a real
    // entry, so pick() returns it instead of falling back to Normal.
    images_[state] = std::move(image);
    setNeedsDisplay();
}

void Button::setBackgroundImage(ImagePtr image, ControlState state)
{
    backgrounds_[state] = std::move(image);
    setNeedsDisplay();
}

void Button::setTitle(const std::string& title, ControlState state)
{
    titles_[state] = title;
    setNeedsDisplay();
}

void Button::setTitleColor(const Color& color, ControlState state)
{
    titleColors_[state] = color;
    setNeedsDisplay();
}

void Button::setTitleFont(const Font& font)
{
    font_ = font;
    setNeedsDisplay();
}

namespace {
// Looks up `s` in `m` and returns `fallback` when that state has no entry. The callers pass the
// Normal value, or a default when Normal is unset too.
template <class T>
T valueOr(const std::map<ControlState, T>& m, ControlState s, T fallback)
{
    auto it = m.find(s);
    return it == m.end() ? fallback : it->second;
}
}  // namespace

// Tries the exact state, then Normal, then null. Unlike currentImage(), it never tries the other
// states.
ImagePtr Button::image(ControlState s) const { return valueOr(images_, s, images_.count(ControlState::Normal) ? images_.at(ControlState::Normal) : nullptr); }
ImagePtr Button::backgroundImage(ControlState s) const
{
    return valueOr(backgrounds_, s, backgrounds_.count(ControlState::Normal) ? backgrounds_.at(ControlState::Normal) : nullptr);
}
std::string Button::title(ControlState s) const
{
    return valueOr(titles_, s, titles_.count(ControlState::Normal) ? titles_.at(ControlState::Normal) : std::string());
}
Color Button::titleColor(ControlState s) const
{
    // Gives white when neither the state nor Normal has a colour, the same default that
    // currentTitleColor() uses.
    return valueOr(titleColors_, s,
                   titleColors_.count(ControlState::Normal) ? titleColors_.at(ControlState::Normal) : Color::whiteColor());
}

// Reports a single state by priority, so a disabled button reads Disabled even while it is
// selected.
ControlState Button::state() const
{
    if (!isEnabled())
        return ControlState::Disabled;
    if (isHighlighted())
        return ControlState::Highlighted;
    if (isSelected())
        return ControlState::Selected;
    return ControlState::Normal;
}

template <class T>
std::optional<T> Button::pick(const std::map<ControlState, T>& values) const
{
    // The most specific state that has a value: pressed, then selected, then disabled.
    std::vector<ControlState> order;
    // A press counts only on an enabled button. For a selected, disabled button, Selected is tried
    // before Disabled, so with titles for both it shows the Selected one even though state() says
    // Disabled.
    if (isHighlighted() && isEnabled())
        order.push_back(ControlState::Highlighted);
    if (isSelected())
        order.push_back(ControlState::Selected);
    if (!isEnabled())
        order.push_back(ControlState::Disabled);
    // Normal is always tried last, so a value set only for Normal shows in every state. The result
    // is nullopt only when none of the listed states has an entry.
    order.push_back(ControlState::Normal);
    for (ControlState s : order)
        if (auto it = values.find(s); it != values.end())
            return it->second;
    return std::nullopt;
}

ImagePtr Button::currentImage() const { return pick(images_).value_or(nullptr); }
ImagePtr Button::currentBackgroundImage() const { return pick(backgrounds_).value_or(nullptr); }
std::string Button::currentTitle() const { return pick(titles_).value_or(std::string()); }
Color Button::currentTitleColor() const { return pick(titleColors_).value_or(Color::whiteColor()); }

// Takes the larger of picture and background in each dimension, then places the title beside them:
// the widths add and the height takes the larger. Example: a 20x20 picture and a 60x18 title give
// 80x20. The frame's origin is kept.
void Button::sizeToFit()
{
    Size s;
    if (auto img = currentImage())
        s = img->size();
    if (auto bg = currentBackgroundImage()) {
        s.width = std::max(s.width, bg->size().width);
        s.height = std::max(s.height, bg->size().height);
    }
    std::string t = currentTitle();
    if (!t.empty()) {
        Size ts = measureText(t, font_);
        s.width += ts.width;
        s.height = std::max(s.height, ts.height);
    }
    Rect f = frame();
    setFrame({f.x(), f.y(), s.width, s.height});
}

void Button::draw(Canvas& canvas)
{
    Rect b = bounds();
    // Dims only while pressed, only when dims_ is on, and only when no picture is set for
    // Highlighted.
    bool pressed = isHighlighted() && dims_ && !images_.count(ControlState::Highlighted);
    // This alpha goes to the background and the picture, never to the title.
    double alpha = pressed ? 0.5 : 1;
    if (auto bg = currentBackgroundImage())
        canvas.drawImage(*bg, b, ImageScaling::ScaleToFill, alpha);
    std::string t = currentTitle();
    auto img = currentImage();
    Size ts = t.empty() ? Size{} : measureText(t, font_);
    if (img) {
        // Centred at its own size, shrunk to fit; a title goes to its right.
        Size is = img->size();
        // The scale factor k is at most 1 and fits the picture into the width left beside the
        // title and into the full height. Example: bounds 100x44, a title 40 wide and an 80x80
        // picture give 60/80 = 0.75 for width and 44/80 = 0.55 for height, so k = 0.55 and the
        // picture shows at 44x44.
        double k = std::min({1.0, is.width > 0 ? (b.width() - ts.width) / is.width : 1.0,
                             is.height > 0 ? b.height() / is.height : 1.0});
        // A title wider than the bounds makes the width ratio negative. Clamping it to 0 gives the
        // picture a zero size instead of a negative one.
        k = std::max(k, 0.0);
        Size shown{is.width * k, is.height * k};
        // Centres picture and title as one row. With bounds starting at x 0, the row is 44 + 40 =
        // 84 wide, so x = 50 - 42 = 8.
        double x = b.midX() - (shown.width + ts.width) / 2;
        drawImageInMode(canvas, *img, {x, b.midY() - shown.height / 2, shown.width, shown.height},
                        ContentMode::ScaleToFill, alpha);
        if (!t.empty()) {
            TextStyle style{font_, currentTitleColor(), TextAlignment::Left, 1, true};
            // The text box starts at the picture's right edge and spans the full height of the
            // bounds.
            canvas.drawText(t, {x + shown.width, b.y(), ts.width + 1, b.height()}, style);
        }
    } else if (!t.empty()) {
        // Without a picture, the title is centred in the whole bounds.
        TextStyle style{font_, currentTitleColor(), TextAlignment::Center, 1, true};
        canvas.drawText(t, b, style);
    }
}

}  // namespace platform
