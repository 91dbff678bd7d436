#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {

// What the stand-in ad networks show as a full-screen ad: a plain panel naming the network, with a
// close button in the top right corner. There is no creative to show on the desktop.
class FullscreenAdView : public View {
public:
    FullscreenAdView(Rect frame, const std::string& network);

    std::string className() const override { return "FullscreenAdView"; }

    const std::string& network() const { return network_; }
    const std::shared_ptr<Button>& closeButton() const { return close_; }
    const std::shared_ptr<Label>& titleLabel() const { return title_; }

    // Runs when the close button is tapped; with none, the panel just leaves its superview.
    void setCloseHandler(std::function<void()> handler) { onClose_ = std::move(handler); }
    // What the close button does.
    void close();

    // A panel over everything on the key window, leaving it when closed and then calling
    // `closed`. Null when there is no key window.
    static std::shared_ptr<FullscreenAdView> showOnKeyWindow(const std::string& network,
                                                             std::function<void()> closed = {});
    // The same panel in `view`, filling its bounds.
    static std::shared_ptr<FullscreenAdView> showInView(const std::shared_ptr<View>& view, const std::string& network,
                                                        std::function<void()> closed = {});

private:
    std::string network_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<Button> close_;
    std::function<void()> onClose_;
};

// The panel as a screen of its own, for networks whose ads are presented modally from a
// controller. Closing dismisses it, then calls `closed`.
class FullscreenAdViewController : public ViewController {
public:
    FullscreenAdViewController(std::string network, std::function<void()> closed = {});

    std::string className() const override { return "FullscreenAdViewController"; }
    const std::string& network() const { return network_; }

    void loadView() override;

private:
    std::string network_;
    std::function<void()> closed_;
};

}  // namespace platform
