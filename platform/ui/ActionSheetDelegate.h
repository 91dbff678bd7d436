#pragma once

namespace platform {

class ActionSheet;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    // A button was tapped, or the user tapped outside (the cancel index then, -1 without one).
    virtual void actionSheet_clickedButtonAtIndex(ActionSheet&, int /*buttonIndex*/) {}
    virtual void actionSheet_didDismissWithButtonIndex(ActionSheet&, int /*buttonIndex*/) {}
};

}  // namespace platform
