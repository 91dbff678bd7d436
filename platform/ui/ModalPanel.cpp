/*
 * Shows a full-window dimmed backdrop holding one rounded panel. present() sizes it to the host's
 * window, has the subclass rebuild the panel through layoutPanel() with makeButton and makeLabel,
 * and fades it in. Button taps reach buttonTapped(), and backdrop taps outside the panel reach
 * tappedOutside(). dismissWithClickedButtonIndex() runs at most once and reports the index to
 * didDismiss().
 */
#include "platform/ui/ModalPanel.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace platform {

ModalPanel::ModalPanel()
{
    setBackgroundColor(Color::white(0, 0.4));
    setOpaque(false);
    panel_ = std::make_shared<View>();
    panel_->setBackgroundColor(Color::white(0.97, 0.98));
    panel_->setCornerRadius(8);
    panel_->setClipsToBounds(true);
    addSubview(panel_);
}

ModalPanel::~ModalPanel() = default;

std::string ModalPanel::buttonTitle(int index) const
{
    return index >= 0 && index < numberOfButtons() ? titles_[std::size_t(index)] : std::string();
}

std::shared_ptr<Button> ModalPanel::buttonAt(int index) const
{
    return index >= 0 && index < int(buttons_.size()) ? buttons_[std::size_t(index)] : nullptr;
}

bool ModalPanel::present(View* host)
{
    // A panel that is visible or already dismissed refuses, so present() after a dismiss returns
    // false.
    if (visible_ || dismissed_)
        return false;
    if (!host)
        host = Window::keyWindow();
    if (!host)
        return false;
    // Attaches to the host's window when there is one, so the backdrop covers the whole window
    // rather than only the host.
    View* top = host->window() ? static_cast<View*>(host->window()) : host;
    setFrame(top->bounds());
    buttons_.clear();
    panel_->removeAllSubviews();
    layoutPanel(top->bounds().size);
    top->addSubview(shared_from_this());
    visible_ = true;
    setAlpha(0);
    ViewAnimation::animate(kFadeDuration, 0, AnimationOptionAllowUserInteraction, [this] { setAlpha(1); });
    return true;
}

std::shared_ptr<Button> ModalPanel::makeButton(int index, Rect frame, bool bold, bool destructive)
{
    auto b = std::make_shared<Button>(frame);
    b->setTag(index);
    b->setTitle(buttonTitle(index));
    b->setTitleColor(destructive ? Color::rgba(1, 0.23, 0.19) : Color::rgba(0, 0.48, 1));
    b->setTitleFont(bold ? Font::boldSystemFont(kButtonFontSize) : Font::systemFont(kButtonFontSize));
    b->setBackgroundColor(Color::white(1, 0.0));
    b->setBorderWidth(0.5);
    b->setBorderColor(Color::white(0.8));
    // The action keeps only a weak reference, so the button does not keep the panel alive; once
    // the panel is gone, taps do nothing.
    std::weak_ptr<View> weak = weak_from_this();
    b->addAction(ControlEvent::TouchUpInside, [weak, index](View*) {
        if (auto self = std::static_pointer_cast<ModalPanel>(weak.lock()))
            self->buttonTapped(index);
    });
    panel_->addSubview(b);
    // Buttons are stored by index, so they may be made out of order: making index 2 first gives
    // three slots, with slots 0 and 1 null until filled.
    if (index >= int(buttons_.size()))
        buttons_.resize(std::size_t(index) + 1);
    buttons_[std::size_t(index)] = b;
    return b;
}

std::shared_ptr<Label> ModalPanel::makeLabel(const std::string& text, Rect frame, double size, bool bold)
{
    auto l = std::make_shared<Label>(frame);
    l->setText(text);
    l->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
    l->setTextAlignment(TextAlignment::Center);
    l->setNumberOfLines(0);
    Size need = l->sizeThatFits(frame.size);
    // The height is the measured wrapped height, but at least the font size when there is text.
    l->setFrame({frame.x(), frame.y(), frame.width(), std::max(need.height, text.empty() ? 0.0 : size)});
    panel_->addSubview(l);
    return l;
}

void ModalPanel::touchesEnded(const TouchSet& touches)
{
    if (!visible_ || touches.empty())
        return;
    Point p = touches.front()->locationIn(panel_.get());
    if (!panel_->bounds().contains(p))
        tappedOutside();
}

void ModalPanel::dismissWithClickedButtonIndex(int index, bool animated)
{
    if (dismissed_)
        return;
    dismissed_ = true;
    // Dismissing a panel that was never shown still calls didDismiss at once, and a later
    // present() fails.
    if (!visible_) {
        didDismiss(index);
        return;
    }
    // Keep this panel alive until it has gone from the window.
    auto self = std::static_pointer_cast<ModalPanel>(shared_from_this());
    // Touches are turned off first so no button fires during the fade.
    setUserInteractionEnabled(false);
    auto finish = [self, index](bool) {
        self->visible_ = false;
        self->removeFromSuperview();
        self->didDismiss(index);
    };
    if (animated)
        ViewAnimation::animate(kFadeDuration, 0, AnimationOptionNone, [this] { setAlpha(0); }, finish);
    else
        finish(true);
}

}  // namespace platform
