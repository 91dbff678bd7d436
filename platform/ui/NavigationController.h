#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

// A stack of screens. Its view holds a content area with the top screen's view (and an optional
// bar); views the app adds to it directly (a banner, notices) stay above every screen.
class NavigationController : public ViewController {
public:
    static constexpr double kBarHeight = 44;
    static constexpr double kTransitionDuration = 0.35;

    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    std::string className() const override { return "NavigationController"; }

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    // The popped screen; null when only the root is left.
    std::shared_ptr<ViewController> popViewController(bool animated);
    void popToRootViewController(bool animated);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }

    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    std::shared_ptr<View> navigationBar() const { return bar_; }
    // The area the screens' views live in.
    std::shared_ptr<View> contentView() const { return content_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    Rect childFrame() const;
    void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, bool forward,
                    bool animated, std::vector<std::shared_ptr<ViewController>> leaving);

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<View> content_;
    std::shared_ptr<View> bar_;
    bool barHidden_ = false;
};

}  // namespace platform
