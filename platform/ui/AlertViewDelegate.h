#pragma once

namespace platform {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    // A button was tapped (the alert then goes away by itself).
    virtual void alertView_clickedButtonAtIndex(AlertView&, int /*buttonIndex*/) {}
    // The alert has gone, after a tap or dismissWithClickedButtonIndex.
    virtual void alertView_didDismissWithButtonIndex(AlertView&, int /*buttonIndex*/) {}
};

}  // namespace platform
