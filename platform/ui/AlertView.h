#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/ModalPanel.h"

namespace platform {

// A modal message with buttons. The cancel button (when there is one) has index 0, the other
// buttons follow in order. The alert keeps its delegate alive until it has been dismissed.
class AlertView : public ModalPanel {
public:
    static std::shared_ptr<AlertView> make(const std::string& title, const std::string& message,
                                           std::shared_ptr<AlertViewDelegate> delegate,
                                           const std::string& cancelTitle,
                                           const std::vector<std::string>& otherTitles = {});

    std::string className() const override { return "AlertView"; }

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
    // Adds a button after the others; returns its index.
    int addButton(const std::string& title);
    int cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
    int firstOtherButtonIndex() const;

    // Shows it over the key window (nothing happens without one).
    void show();
    // Every alert on screen, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

    AlertView(const std::string& title, const std::string& message, std::shared_ptr<AlertViewDelegate> delegate,
              const std::string& cancelTitle, const std::vector<std::string>& otherTitles);

protected:
    void layoutPanel(Size windowSize) override;
    void buttonTapped(int index) override;
    void didDismiss(int index) override;

private:
    // Two buttons stand side by side only when both titles fit whole; otherwise they are stacked.
    bool titlesFitSideBySide(double buttonWidth) const;

    std::string title_;
    std::string message_;
    std::shared_ptr<AlertViewDelegate> delegate_;
    bool hasCancel_ = false;
};

}  // namespace platform
