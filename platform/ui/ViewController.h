#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

namespace platform {

class NavigationController;

// Owns one screen's view. The view is made on first use: from the interface file named at
// construction (see InterfaceLoader), else as a plain view of the screen's size; then viewDidLoad.
//
// Outlets and actions are registered by name in the constructor, so the interface file can wire
// them: outlet("scrollView", scrollView_); action("backPressed", [this](View* s) { ... }).
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    // `interfaceName`: the file's name without extension; "" for none.
    explicit ViewController(std::string interfaceName = "");
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    virtual std::string className() const { return "ViewController"; }
    const std::string& interfaceName() const { return interfaceName_; }

    // ---- The view ----
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);
    // True when the view was loaded and its interface file (if any) was read without error.
    bool interfaceLoaded() const { return interfaceOk_; }
    const std::string& interfaceError() const { return interfaceError_; }

    // ---- Life cycle (override; the base versions do nothing) ----
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewDidUnload() {}
    virtual void didReceiveMemoryWarning() {}
    // What the application calls on a memory warning: didReceiveMemoryWarning, then, when the
    // view is loaded but not in a window, the view is let go and viewDidUnload follows.
    void receiveMemoryWarning();
    // Every controller alive now (those held by a shared_ptr).
    static std::vector<std::shared_ptr<ViewController>> allControllers();

    // ---- Outlets and actions, by name ----
    using OutletSetter = std::function<void(const std::shared_ptr<View>&)>;
    using Action = std::function<void(View* sender)>;
    void registerOutlet(const std::string& name, OutletSetter setter);
    template <class T>
    void outlet(const std::string& name, std::shared_ptr<T>& slot)
    {
        registerOutlet(name, [&slot](const std::shared_ptr<View>& v) { slot = std::dynamic_pointer_cast<T>(v); });
    }
    void action(const std::string& name, Action action);
    // False when nothing is registered under the name (or the view is not of the slot's class).
    bool connectOutlet(const std::string& name, const std::shared_ptr<View>& view);
    Action actionNamed(const std::string& name) const;
    bool hasOutlet(const std::string& name) const { return outlets_.count(name) != 0; }

    // ---- Modal presentation ----
    // Covers the window with `controller`'s view (sliding up when animated). Does nothing when
    // this controller's view is not in a window or it already presents something.
    void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller presents, or, when it presents nothing, this controller
    // from its presenter.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }

    // ---- Containment ----
    NavigationController* navigationController() const;
    ViewController* parentViewController() const { return parent_; }
    void setParentViewController(ViewController* p) { parent_ = p; }

    Responder* nextResponder() const override;

    // ---- Appearance, driven by the containers ----
    void beginAppearance(bool appearing, bool animated);
    void endAppearance();
    // The root controller's view went into a window.
    void appearInWindow();
    bool isAppearing() const { return appeared_; }

protected:
    // The frame a new plain view gets.
    virtual Rect defaultViewFrame() const;

private:
    std::string interfaceName_;
    std::shared_ptr<View> view_;
    bool interfaceOk_ = true;
    std::string interfaceError_;
    std::map<std::string, OutletSetter> outlets_;
    std::map<std::string, Action> actions_;

    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    ViewController* parent_ = nullptr;
    bool appeared_ = false;
    int appearanceState_ = 0;  // 0 none, 1 appearing, 2 disappearing
    bool transitionAnimated_ = false;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace platform
