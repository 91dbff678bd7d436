#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/ModalPanel.h"

namespace platform {

enum class ActionSheetStyle { Default, BlackTranslucent, BlackOpaque };

// A choice of actions sliding up from the bottom of the window (on a tablet shown from a rect,
// next to it). Button order: the destructive button, the other buttons, then the cancel button;
// an index is -1 when that button does not exist. A tap outside the buttons answers the cancel
// index. The sheet keeps its delegate alive until it has been dismissed.
class ActionSheet : public ModalPanel {
public:
    static std::shared_ptr<ActionSheet> make(const std::string& title, std::shared_ptr<ActionSheetDelegate> delegate,
                                             const std::string& cancelTitle, const std::string& destructiveTitle,
                                             const std::vector<std::string>& otherTitles = {});

    std::string className() const override { return "ActionSheet"; }

    const std::string& title() const { return title_; }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ActionSheetDelegate> d) { delegate_ = std::move(d); }
    int cancelButtonIndex() const { return cancel_; }
    int destructiveButtonIndex() const { return destructive_; }
    ActionSheetStyle style() const { return style_; }
    void setStyle(ActionSheetStyle s) { style_ = s; }

    void showInView(View* view);
    // On a tablet the panel stands next to `rect` (in `view`'s coordinates).
    void showFromRect(const Rect& rect, View* view, bool animated);

    ActionSheet(const std::string& title, std::shared_ptr<ActionSheetDelegate> delegate, const std::string& cancelTitle,
                const std::string& destructiveTitle, const std::vector<std::string>& otherTitles);

protected:
    void layoutPanel(Size windowSize) override;
    void buttonTapped(int index) override;
    void tappedOutside() override;
    void didDismiss(int index) override;

private:
    std::string title_;
    std::shared_ptr<ActionSheetDelegate> delegate_;
    int cancel_ = -1;
    int destructive_ = -1;
    ActionSheetStyle style_ = ActionSheetStyle::Default;
    std::optional<Rect> anchor_;  // window coordinates
};

}  // namespace platform
