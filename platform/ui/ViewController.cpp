/*
 * Manages one screen's view, its modal presentation and its appearance calls. Each controller adds
 * its raw pointer to a global list on construction and removes it on destruction. view() builds
 * the view lazily, and receiveMemoryWarning drops it again while it is off-window. A presenter
 * holds what it presents strongly in presented_, which points back through raw presenting_.
 * beginAppearance makes the will calls and endAppearance the did calls, the latter on a later
 * run-loop turn or when the slide ends.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
constexpr double kPresentDuration = 0.3;
}

namespace {
std::vector<ViewController*>& liveControllers()
{
    static std::vector<ViewController*> list;
    return list;
}
}  // namespace

ViewController::ViewController(std::string interfaceName) : interfaceName_(std::move(interfaceName))
{
    liveControllers().push_back(this);
}

ViewController::~ViewController()
{
    auto& live = liveControllers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // Clears back-pointers that still name this controller, so neither the view nor the presented
    // controller refers to it afterwards.
    if (view_ && view_->viewController() == this)
        view_->setViewController(nullptr);
    if (presented_ && presented_->presenting_ == this)
        presented_->presenting_ = nullptr;
}

Rect ViewController::defaultViewFrame() const { return Screen::bounds(); }

std::shared_ptr<View> ViewController::view()
{
    // viewDidLoad follows every load, so after a memory warning has dropped the view it runs
    // again.
    if (!view_) {
        loadView();
        if (!view_)
            setView(std::make_shared<View>(defaultViewFrame()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    // The old view is detached only if it still points here.
    if (view_ && view_->viewController() == this)
        view_->setViewController(nullptr);
    view_ = std::move(view);
    if (view_)
        view_->setViewController(this);
}

void ViewController::loadView()
{
    if (interfaceName_.empty())
        return;
    InterfaceLoader loader;
    auto root = loader.load(interfaceName_, *this);
    interfaceOk_ = loader.ok();
    interfaceError_ = loader.error();
    // Failure is logged, yet a returned root is still installed; with no root, view() makes a
    // plain view.
    if (!interfaceOk_)
        std::fprintf(stderr, "interface file \"%s\": %s\n", interfaceName_.c_str(), interfaceError_.c_str());
    if (root)
        setView(root);
}

std::vector<std::shared_ptr<ViewController>> ViewController::allControllers()
{
    std::vector<std::shared_ptr<ViewController>> out;
    for (ViewController* c : liveControllers())
        if (auto held = c->weak_from_this().lock())
            out.push_back(std::move(held));
    return out;
}

void ViewController::receiveMemoryWarning()
{
    didReceiveMemoryWarning();
    if (view_ && !view_->window()) {
        setView(nullptr);
        viewDidUnload();
    }
}

// ---- Outlets and actions ----

void ViewController::registerOutlet(const std::string& name, OutletSetter setter) { outlets_[name] = std::move(setter); }

void ViewController::action(const std::string& name, Action action) { actions_[name] = std::move(action); }

bool ViewController::connectOutlet(const std::string& name, const std::shared_ptr<View>& view)
{
    auto it = outlets_.find(name);
    if (it == outlets_.end())
        return false;
    it->second(view);
    return true;
}

ViewController::Action ViewController::actionNamed(const std::string& name) const
{
    auto it = actions_.find(name);
    // Unknown names give an empty Action, which callers must test before calling.
    return it == actions_.end() ? Action{} : it->second;
}

// ---- Modal presentation ----

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           std::function<void()> completion)
{
    // Nothing happens with no controller, a presentation already open, a controller already
    // presented, or an unloaded or off-window view.
    if (!controller || presented_ || controller->presenting_ || !view_ || !view_->window())
        return;
    Window* window = view_->window();
    presented_ = controller;
    controller->presenting_ = this;
    auto v = controller->view();
    Rect full = window->bounds();
    // Animated, the view starts one window height down: with a 480-high window it starts at y
    // offset 480 and slides to 0.
    v->setFrame(animated ? full.offsetBy(0, full.height()) : full);
    window->addSubview(v);
    controller->beginAppearance(true, animated);
    beginAppearance(false, animated);
    auto self = shared_from_this();
    auto done = [self, controller, completion](bool) {
        controller->endAppearance();
        self->endAppearance();
        if (completion)
            completion();
    };
    if (animated)
        ViewAnimation::animate(kPresentDuration, [&] { v->setFrame(full); }, done);
    else
        RunLoop::main().post([done] { done(true); });
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    if (!presented_) {
        // Called on the presented controller itself, this forwards to its presenter.
        if (presenting_)
            presenting_->dismissViewController(animated, std::move(completion));
        return;
    }
    auto target = std::move(presented_);
    presented_.reset();
    target->presenting_ = nullptr;
    // Whatever the dismissed screen presents goes with it.
    std::vector<std::shared_ptr<ViewController>> chain{target};
    // Detaches every deeper level so done can remove all their views together.
    while (chain.back()->presented_) {
        auto next = std::move(chain.back()->presented_);
        chain.back()->presented_.reset();
        next->presenting_ = nullptr;
        chain.push_back(next);
    }
    target->beginAppearance(false, animated);
    beginAppearance(true, animated);
    auto self = shared_from_this();
    auto done = [self, chain, completion](bool) {
        for (auto& c : chain)
            if (c->isViewLoaded())
                c->view()->removeFromSuperview();
        // Only the first dismissed controller and this one get appearance calls; deeper ones are
        // just removed.
        chain.front()->endAppearance();
        self->endAppearance();
        if (completion)
            completion();
    };
    auto v = target->view();
    // With no superview there is nothing to slide, so removal happens on a later turn.
    if (animated && v->superview()) {
        Rect f = v->frame();
        Rect away = f.offsetBy(0, v->superview()->bounds().height());
        ViewAnimation::animate(kPresentDuration, [&] { v->setFrame(away); }, done);
    } else {
        RunLoop::main().post([done] { done(true); });
    }
}

// ---- Containment and responders ----

NavigationController* ViewController::navigationController() const
{
    // Starts at the parent, so the nearest containing navigation controller is found, never this
    // one.
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav;
    return nullptr;
}

Responder* ViewController::nextResponder() const
{
    if (view_ && view_->superview())
        return view_->superview();
    return nullptr;
}

void ViewController::beginAppearance(bool appearing, bool animated)
{
    transitionAnimated_ = animated;
    if (appearing) {
        appearanceState_ = 1;
        viewWillAppear(animated);
    } else {
        appearanceState_ = 2;
        viewWillDisappear(animated);
    }
}

void ViewController::endAppearance()
{
    // Resetting first makes a second endAppearance, or one without a begin, call nothing.
    int state = appearanceState_;
    appearanceState_ = 0;
    if (state == 1) {
        appeared_ = true;
        viewDidAppear(transitionAnimated_);
    } else if (state == 2) {
        appeared_ = false;
        viewDidDisappear(transitionAnimated_);
    }
}

void ViewController::appearInWindow()
{
    beginAppearance(true, false);
    auto self = shared_from_this();
    // Will-appear runs now and did-appear on a later turn, unanimated.
    RunLoop::main().post([self] { self->endAppearance(); });
}

}  // namespace platform
