#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class Button;
class Label;

// A modal panel over the whole window: a dimmed backdrop that takes every touch, and a panel of
// texts and buttons. The base of alerts and action sheets. The window keeps it alive while it
// is shown.
class ModalPanel : public View {
public:
    ~ModalPanel() override;

    bool isVisible() const { return visible_; }
    int numberOfButtons() const { return int(titles_.size()); }
    std::string buttonTitle(int index) const;
    // The panel's button for an index (null when not shown).
    std::shared_ptr<Button> buttonAt(int index) const;
    const std::shared_ptr<View>& panel() const { return panel_; }

    // Takes the panel away, once: later calls do nothing. The index goes to didDismiss().
    void dismissWithClickedButtonIndex(int index, bool animated);

    void touchesBegan(const TouchSet&) override {}
    void touchesMoved(const TouchSet&) override {}
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet&) override {}

    static constexpr double kFadeDuration = 0.2;
    static constexpr double kButtonFontSize = 17;

protected:
    ModalPanel();
    // Shows the panel in `window` (the key window for null); false when there is none.
    bool present(View* host);
    // Builds the panel's views inside `panel()` for a window of `size`.
    virtual void layoutPanel(Size windowSize) = 0;
    // A panel button was tapped.
    virtual void buttonTapped(int index) = 0;
    // A tap on the backdrop, outside the panel.
    virtual void tappedOutside() {}
    virtual void didDismiss(int /*index*/) {}

    std::shared_ptr<Button> makeButton(int index, Rect frame, bool bold, bool destructive);
    std::shared_ptr<Label> makeLabel(const std::string& text, Rect frame, double size, bool bold);

    std::vector<std::string> titles_;

private:
    std::shared_ptr<View> panel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    bool visible_ = false;
    bool dismissed_ = false;
};

}  // namespace platform
