/*
 * Keeps a process-wide list of shown alerts as weak pointers. Titles are built with the cancel
 * button first. Title, message and buttons are laid out in a 270-wide panel centred in the window.
 * Taps reach the delegate before dismissal, and didDismiss releases the delegate. show adds to the
 * list only when present succeeds; visibleAlerts prunes it on each call.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
// The list is built on first use. Weak pointers keep it from holding dismissed alerts alive.
std::vector<std::weak_ptr<AlertView>>& shown()
{
    static std::vector<std::weak_ptr<AlertView>> list;
    return list;
}
}  // namespace

std::shared_ptr<AlertView> AlertView::make(const std::string& title, const std::string& message,
                                           std::shared_ptr<AlertViewDelegate> delegate, const std::string& cancelTitle,
                                           const std::vector<std::string>& otherTitles)
{
    return std::make_shared<AlertView>(title, message, std::move(delegate), cancelTitle, otherTitles);
}

AlertView::AlertView(const std::string& title, const std::string& message, std::shared_ptr<AlertViewDelegate> delegate,
                     const std::string& cancelTitle, const std::vector<std::string>& otherTitles)
    : title_(title), message_(message), delegate_(std::move(delegate)), hasCancel_(!cancelTitle.empty())
{
    // Cancel goes first so that it has index 0 whenever it exists.
    if (hasCancel_)
        titles_.push_back(cancelTitle);
    for (const auto& t : otherTitles)
        titles_.push_back(t);
}

int AlertView::addButton(const std::string& title)
{
    titles_.push_back(title);
    // For example, with cancel and one other button, the added button gets index 2.
    return numberOfButtons() - 1;
}

int AlertView::firstOtherButtonIndex() const
{
    int first = hasCancel_ ? 1 : 0;
    // With only a cancel button, first is 1 and the count is 1, so the answer is -1.
    return first < numberOfButtons() ? first : -1;
}

void AlertView::show()
{
    if (present(nullptr))
        shown().push_back(std::static_pointer_cast<AlertView>(shared_from_this()));
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts()
{
    std::vector<std::shared_ptr<AlertView>> out;
    auto& list = shown();
    // Entries whose alert is gone or no longer visible are dropped here, on read. The remaining
    // entries keep their show order.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::weak_ptr<AlertView>& w) {
                                  auto a = w.lock();
                                  return !a || !a->isVisible();
                              }),
               list.end());
    for (auto& w : list)
        out.push_back(w.lock());
    return out;
}

void AlertView::layoutPanel(Size window)
{
    const double width = 270, pad = 16, buttonHeight = 44;
    double y = pad;
    if (!title_.empty())
        y = makeLabel(title_, {pad, y, width - 2 * pad, 0}, 17, true)->frame().maxY() + 6;
    if (!message_.empty())
        y = makeLabel(message_, {pad, y, width - 2 * pad, 0}, 14, false)->frame().maxY();
    y += pad;
    int n = numberOfButtons();
    // Two buttons stand side by side only if both titles fit in half the width. That means 135
    // less 8 on each side, so 119.
    if (n == 2 && titlesFitSideBySide(width / 2)) {
        // Side by side, the cancel button on the left.
        makeButton(0, {0, y, width / 2, buttonHeight}, hasCancel_, false);
        makeButton(1, {width / 2, y, width / 2, buttonHeight}, false, false);
        y += buttonHeight;
    } else {
        // Stacked, the cancel button at the bottom.
        for (int i = hasCancel_ ? 1 : 0; i < n; ++i, y += buttonHeight)
            makeButton(i, {0, y, width, buttonHeight}, false, false);
        if (hasCancel_) {
            makeButton(0, {0, y, width, buttonHeight}, true, false);
            y += buttonHeight;
        }
    }
    // By now y is the full panel height, so the panel is centred in the window both ways.
    panel()->setFrame({(window.width - width) / 2, (window.height - y) / 2, width, y});
}

bool AlertView::titlesFitSideBySide(double buttonWidth) const
{
    const double margin = 8;
    for (int i = 0; i < numberOfButtons(); ++i) {
        // The cancel title is measured in the bold system font, the others in the regular one.
        const bool bold = hasCancel_ && i == 0;
        const Font font = bold ? Font::boldSystemFont(kButtonFontSize) : Font::systemFont(kButtonFontSize);
        if (measureText(buttonTitle(i), font).width > buttonWidth - 2 * margin)
            return false;
    }
    return true;
}

void AlertView::buttonTapped(int index)
{
    // Holds the alert alive through the delegate call and the dismissal.
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto d = delegate_)
        d->alertView_clickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::didDismiss(int index)
{
    // The delegate is moved out first, so the alert holds no reference once the callback returns.
    auto d = std::move(delegate_);
    delegate_.reset();
    if (d)
        d->alertView_didDismissWithButtonIndex(*this, index);
}

}  // namespace platform
