/*
 * Builds a fixed-height bar with a hairline along the bottom, a centred bold title, a text button
 * on the left and, only when a right title is given, one on the right. Autoresizing keeps them in
 * place as the bar's width changes.
 */
#include "platform/services/SheetBar.h"

namespace platform {

namespace {
std::shared_ptr<Button> textButton(const std::string& title, Rect frame)
{
    auto b = std::make_shared<Button>(frame);
    b->setTitle(title);
    b->setTitleColor(Color::rgba(0.0, 0.48, 1.0));
    b->setTitleColor(Color::rgba(0.6, 0.6, 0.6), ControlState::Disabled);
    b->setTitleFont(Font::systemFont(16));
    return b;
}
}  // namespace

SheetBar::SheetBar(double width, const std::string& title, const std::string& left, const std::string& right)
    : View({0, 0, width, kHeight})
{
    setBackgroundColor(Color::white(0.96));
    setAutoresizingMask(AutoresizeFlexibleWidth);
    auto line = std::make_shared<View>(Rect{0, kHeight - 1, width, 1});
    line->setBackgroundColor(Color::white(0.8));
    line->setAutoresizingMask(AutoresizeFlexibleWidth);
    addSubview(line);

    // The title is inset 80 points on each side to clear the 72-wide buttons at x 4 and x width -
    // 76; a 320-wide bar gives a title 160 wide at x 80.
    title_ = std::make_shared<Label>(Rect{80, 0, width - 160, kHeight});
    title_->setText(title);
    title_->setFont(Font::boldSystemFont(17));
    title_->setTextAlignment(TextAlignment::Center);
    title_->setAutoresizingMask(AutoresizeFlexibleWidth);
    addSubview(title_);

    left_ = textButton(left, {4, 0, 72, kHeight});
    addSubview(left_);
    if (!right.empty()) {
        right_ = textButton(right, {width - 76, 0, 72, kHeight});
        // A flexible left margin keeps the right button on the right edge when the bar widens.
        right_->setAutoresizingMask(AutoresizeFlexibleLeftMargin);
        addSubview(right_);
    }
}

}  // namespace platform
