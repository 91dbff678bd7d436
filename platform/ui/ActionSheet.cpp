/*
 * Builds the button titles and their indices once, at construction. When shown, it records an
 * optional anchor rect, then lays out a panel with a title and stacked buttons. Each tap goes to
 * the delegate before the sheet is dismissed. The ModalPanel base supplies titles_,
 * numberOfButtons, makeLabel, makeButton and panel, and present makes it call layoutPanel,
 * buttonTapped, tappedOutside and didDismiss. The delegate is held until didDismiss.
 */
#include "platform/ui/ActionSheet.h"

#include <algorithm>

#include "platform/foundation/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace platform {

std::shared_ptr<ActionSheet> ActionSheet::make(const std::string& title, std::shared_ptr<ActionSheetDelegate> delegate,
                                               const std::string& cancelTitle, const std::string& destructiveTitle,
                                               const std::vector<std::string>& otherTitles)
{
    return std::make_shared<ActionSheet>(title, std::move(delegate), cancelTitle, destructiveTitle, otherTitles);
}

ActionSheet::ActionSheet(const std::string& title, std::shared_ptr<ActionSheetDelegate> delegate,
                         const std::string& cancelTitle, const std::string& destructiveTitle,
                         const std::vector<std::string>& otherTitles)
    : title_(title), delegate_(std::move(delegate))
{
    // The destructive title goes first and cancel goes last. For example, destructive "Delete",
    // others {"Copy"} and cancel "Cancel" give Delete, Copy, Cancel, with destructive_ 0 and
    // cancel_ 2. An empty title adds no button and leaves its index at -1.
    if (!destructiveTitle.empty()) {
        destructive_ = 0;
        titles_.push_back(destructiveTitle);
    }
    for (const auto& t : otherTitles)
        titles_.push_back(t);
    if (!cancelTitle.empty()) {
        cancel_ = int(titles_.size());
        titles_.push_back(cancelTitle);
    }
}

void ActionSheet::showInView(View* view)
{
    // Clearing any anchor left by an earlier showFromRect makes layoutPanel place the sheet full
    // width along the bottom.
    anchor_.reset();
    present(view);
}

void ActionSheet::showFromRect(const Rect& rect, View* view, bool)
{
    // Only a tablet anchors to the rect. The rect is converted to window coordinates because
    // layoutPanel positions the panel in the window.
    if (view && Device::isPad())
        anchor_ = view->convertRectTo(rect, nullptr);
    else
        anchor_.reset();
    present(view);
}

void ActionSheet::layoutPanel(Size window)
{
    const double buttonHeight = 44, pad = 8;
    // An anchored panel is a fixed 320 wide. Otherwise the panel spans the window less 8 on each
    // side.
    double width = anchor_ ? 320 : window.width - 2 * pad;
    double y = 0;
    if (!title_.empty())
        y = makeLabel(title_, {pad, pad, width - 2 * pad, 0}, 13, false)->frame().maxY() + pad;
    for (int i = 0; i < numberOfButtons(); ++i, y += buttonHeight) {
        auto button = makeButton(i, {0, y, width, buttonHeight}, i == cancel_, i == destructive_);
        // All but opaque, so what lies behind a translucent sheet (a banner's text, a bar's titles)
        // does not show through the button titles.
        if (style_ != ActionSheetStyle::Default)
            button->setBackgroundColor(Color::white(0.13, 0.92));
    }
    if (style_ != ActionSheetStyle::Default)
        panel()->setBackgroundColor(Color::white(0.1, style_ == ActionSheetStyle::BlackOpaque ? 1 : 0.85));
    if (anchor_) {
        // Below the rect when it fits, else above it; kept inside the window.
        double x = std::clamp(anchor_->midX() - width / 2, pad, std::max(pad, window.width - width - pad));
        double top = anchor_->maxY() + 10;
        // For example, anchor maxY 500, height 140 and window 600 give 650 > 592, so the panel
        // moves above the rect, but never above pad.
        if (top + y > window.height - pad)
            top = std::max(pad, anchor_->minY() - 10 - y);
        panel()->setFrame({x, top, width, y});
    } else {
        panel()->setFrame({pad, window.height - y - pad, width, y});
    }
}

void ActionSheet::buttonTapped(int index)
{
    // Holds the sheet alive through the delegate call and the dismissal, even if the delegate
    // drops its last reference.
    auto self = shared_from_this();
    if (auto d = delegate_)
        d->actionSheet_clickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

// Acts as a tap on cancel, passing -1 when the sheet has no cancel button.
void ActionSheet::tappedOutside() { buttonTapped(cancel_); }

void ActionSheet::didDismiss(int index)
{
    // The delegate is taken out of the member before the callback, so the sheet no longer holds it
    // once the call returns.
    auto d = std::move(delegate_);
    delegate_.reset();
    if (d)
        d->actionSheet_didDismissWithButtonIndex(*this, index);
}

}  // namespace platform
