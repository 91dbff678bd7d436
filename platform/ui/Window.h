#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {

class GestureRecognizer;

// The top of a view tree, the size of the screen. Input arrives here in window coordinates and is
// delivered to the view under the finger (and to the gesture recognisers on it and its ancestors).
class Window : public View {
public:
    Window();  // the main screen's bounds
    explicit Window(Rect frame);
    ~Window() override;

    std::string className() const override { return "Window"; }

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // Its view fills the window; the old root's view leaves. The root appears once the window is
    // key and visible, so what it shows on appearing (an alert) has a window to show in.
    void setRootViewController(std::shared_ptr<ViewController> controller);
    void makeKeyAndVisible();
    bool isKeyWindow() const { return keyWindow() == this; }
    static Window* keyWindow();
    // Every live window, oldest first.
    static std::vector<Window*> allWindows();

    // ---- Input, in window coordinates ----
    using TouchId = int;
    // Returns an id for the finger's later events.
    TouchId touchDown(Point p);
    void touchMove(TouchId id, Point p);
    void touchUp(TouchId id, Point p);
    void touchCancel(TouchId id);
    bool isTracking() const { return !tracked_.empty(); }

private:
    struct Tracked {
        TouchPtr touch;
        std::weak_ptr<View> view;
        bool viewIsWindow = false;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        std::shared_ptr<GestureRecognizer> winner;
        bool viewCancelled = false;
    };
    View* liveView(const Tracked& t);
    void settleWinner(Tracked& t);
    void finish(TouchId id);

    std::shared_ptr<ViewController> root_;
    bool madeVisible_ = false;
    std::map<TouchId, Tracked> tracked_;
    TouchId nextId_ = 1;
};

}  // namespace platform
