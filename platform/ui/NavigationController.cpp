/*
 * Keeps a stack of child controllers whose last entry is shown in a content view under an optional
 * bar. Push, pop and popToRoot change the stack first and then call transition(). transition()
 * adds the new top's view and slides it in when animated. Its completion then removes views no
 * longer on top, ends appearance callbacks and detaches controllers that left the stack. The
 * controller's own appearance callbacks pass to the top controller.
 */
#include "platform/ui/NavigationController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewAnimation.h"

namespace platform {

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
{
    // A null root leaves the stack empty, so topViewController returns null and loadView adds no
    // child view.
    if (root) {
        root->setParentViewController(this);
        stack_.push_back(std::move(root));
    }
}

NavigationController::~NavigationController()
{
    // Only children still pointing at this controller are detached; one reparented elsewhere is
    // left alone.
    for (auto& c : stack_)
        if (c->parentViewController() == this)
            c->setParentViewController(nullptr);
}

void NavigationController::loadView()
{
    auto root = std::make_shared<View>(defaultViewFrame());
    root->setBackgroundColor(Color::black());
    content_ = std::make_shared<View>(root->bounds());
    content_->setAutoresizingMask(AutoresizeFlexibleWidth | AutoresizeFlexibleHeight);
    bar_ = std::make_shared<View>(Rect{0, 0, root->bounds().width(), kBarHeight});
    bar_->setAutoresizingMask(AutoresizeFlexibleWidth);
    bar_->setBackgroundColor(Color::rgba(0.97, 0.97, 0.97));
    // Applies a hidden state set before loading, since setNavigationBarHidden skips the views
    // until they exist.
    bar_->setHidden(barHidden_);
    root->addSubview(content_);
    root->addSubview(bar_);
    setView(root);
    if (auto top = topViewController()) {
        auto v = top->view();
        v->setFrame(childFrame());
        v->setAutoresizingMask(AutoresizeFlexibleWidth | AutoresizeFlexibleHeight);
        content_->addSubview(v);
    }
}

Rect NavigationController::childFrame() const
{
    Rect b = content_ ? content_->bounds() : Rect{};
    // With the bar shown, the child starts below it: a 320x480 content area gives a child frame of
    // {0, 44, 320, 436}.
    if (!barHidden_)
        return {0, kBarHeight, b.width(), b.height() - kBarHeight};
    return b;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    barHidden_ = hidden;
    if (!isViewLoaded())
        return;
    bar_->setHidden(hidden);
    if (auto top = topViewController())
        if (top->isViewLoaded() && top->view()->superview() == content_.get())
            top->view()->setFrame(childFrame());
}

void NavigationController::transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                                      bool forward, bool animated,
                                      std::vector<std::shared_ptr<ViewController>> leaving)
{
    if (!isViewLoaded()) {
        // Nothing on screen yet: the stack alone changes.
        for (auto& c : leaving)
            c->setParentViewController(nullptr);
        return;
    }
    // Appearance callbacks are sent only when this controller's view is in a window.
    bool onScreen = view()->window() != nullptr;
    auto toView = to->view();
    Rect frame = childFrame();
    double w = frame.width();
    if (onScreen) {
        if (from)
            from->beginAppearance(false, animated);
        to->beginAppearance(true, animated);
    }
    // When animated, the new view starts one width to the side (right going forward, left going
    // back) and slides in; pushing with w=320 starts it at x=320.
    toView->setFrame(animated ? frame.offsetBy(forward ? w : -w, 0) : frame);
    toView->setAutoresizingMask(AutoresizeFlexibleWidth | AutoresizeFlexibleHeight);
    content_->addSubview(toView);
    // The completion holds a strong reference, so the controller outlives the animation or the
    // posted task.
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    auto done = [self, from, to, leaving, onScreen](bool) {
        // The top and superview are checked again at completion time, so a screen that became top
        // again meanwhile keeps its view.
        if (from && from != self->topViewController() && from->isViewLoaded() &&
            from->view()->superview() == self->content_.get())
            from->view()->removeFromSuperview();
        for (auto& c : leaving)
            if (c != self->topViewController() && c->isViewLoaded() && c->view()->superview() == self->content_.get())
                c->view()->removeFromSuperview();
        if (onScreen) {
            if (from)
                from->endAppearance();
            to->endAppearance();
        }
        // Leaving controllers are detached only if they are still parented here and not back in
        // the stack, for example when pushed again before the completion ran.
        for (auto& c : leaving)
            if (c->parentViewController() == self.get() &&
                std::find(self->stack_.begin(), self->stack_.end(), c) == self->stack_.end())
                c->setParentViewController(nullptr);
    };
    if (animated) {
        std::shared_ptr<View> fromView = from && from->isViewLoaded() ? from->view() : nullptr;
        ViewAnimation::animate(kTransitionDuration, [&] {
            toView->setFrame(frame);
            if (fromView)
                fromView->setFrame(frame.offsetBy(forward ? -w / 3 : w, 0));
        }, done);
    } else {
        // Without animation the completion is posted to the main run loop, so removals and
        // endAppearance happen after this call returns.
        RunLoop::main().post([done] { done(true); });
    }
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    // Null or already-stacked controllers are ignored, so a push never adds a duplicate.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end())
        return;
    auto from = topViewController();
    controller->setParentViewController(this);
    stack_.push_back(controller);
    transition(from, controller, true, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    // The root is never popped: with fewer than two screens this returns null.
    if (stack_.size() < 2)
        return nullptr;
    auto from = stack_.back();
    stack_.pop_back();
    transition(from, stack_.back(), false, animated, {from});
    return from;
}

void NavigationController::popToRootViewController(bool animated)
{
    if (stack_.size() < 2)
        return;
    auto from = stack_.back();
    // Every screen above the root leaves, but only the current top takes part in the transition.
    std::vector<std::shared_ptr<ViewController>> leaving(stack_.begin() + 1, stack_.end());
    stack_.resize(1);
    transition(from, stack_.front(), false, animated, leaving);
}

void NavigationController::viewWillAppear(bool animated)
{
    if (auto top = topViewController())
        top->beginAppearance(true, animated);
}

void NavigationController::viewDidAppear(bool)
{
    if (auto top = topViewController())
        top->endAppearance();
}

void NavigationController::viewWillDisappear(bool animated)
{
    if (auto top = topViewController())
        top->beginAppearance(false, animated);
}

void NavigationController::viewDidDisappear(bool)
{
    if (auto top = topViewController())
        top->endAppearance();
}

}  // namespace platform
