/*
 * Windows register in a global list, and one may be the key window; the root controller's view
 * fills the window and gets appearance calls once the window is visible. touchDown hit-tests,
 * keeps the hit view and the enabled recognizers of it and its superviews, and returns an id.
 * touchMove, touchUp and touchCancel with that id feed those recognizers and the view. Once one
 * recognizes it becomes the winner and the rest lose. If it cancels touches, the view gets one
 * touchesCancelled and no further calls.
 */
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {
std::vector<Window*>& windows()
{
    static std::vector<Window*> list;
    return list;
}

Window*& keySlot()
{
    static Window* key = nullptr;
    return key;
}
}  // namespace

Window::Window() : Window(Screen::bounds()) {}

Window::Window(Rect frame) : View(frame) { windows().push_back(this); }

Window::~Window()
{
    auto& list = windows();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (keySlot() == this)
        keySlot() = nullptr;
}

Window* Window::keyWindow() { return keySlot(); }

std::vector<Window*> Window::allWindows() { return windows(); }

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    // Setting the same controller again does nothing, so its appearance calls are not repeated.
    if (controller == root_)
        return;
    if (root_ && root_->isViewLoaded())
        root_->view()->removeFromSuperview();
    root_ = std::move(controller);
    if (!root_)
        return;
    auto view = root_->view();
    view->setFrame(bounds());
    addSubview(view);
    // Before the window is first shown, makeKeyAndVisible makes the appearance calls instead.
    if (madeVisible_)
        root_->appearInWindow();
}

void Window::makeKeyAndVisible()
{
    keySlot() = this;
    setHidden(false);
    // Appearance fires on the first call only; later calls just make the window key and unhide it.
    if (madeVisible_)
        return;
    madeVisible_ = true;
    if (root_)
        root_->appearInWindow();
}

// ---- Input ----

View* Window::liveView(const Tracked& t)
{
    if (t.viewIsWindow)
        return this;
    auto v = t.view.lock();
    // Null once the hit view is destroyed, so view calls for the touch are dropped.
    return v ? v.get() : nullptr;
}

void Window::settleWinner(Tracked& t)
{
    if (t.winner)
        return;
    // Collection order is the hit view's recognizers first, then each superview's, so the nearest
    // one that recognized wins and stays the winner.
    for (auto& r : t.recognizers) {
        if (r->hasRecognized()) {
            t.winner = r;
            break;
        }
    }
    if (!t.winner)
        return;
    for (auto& r : t.recognizers)
        if (r != t.winner)
            r->lose();
    // viewCancelled makes the view's cancellation happen once, and every later view call checks
    // it.
    if (t.winner->cancelsTouchesInView() && !t.viewCancelled) {
        t.viewCancelled = true;
        if (View* v = liveView(t)) {
            t.touch->setPhase(TouchPhase::Cancelled);
            v->touchesCancelled({t.touch});
        }
    }
}

Window::TouchId Window::touchDown(Point p)
{
    TouchId id = nextId_++;
    Tracked t;
    t.touch = std::make_shared<Touch>(this, p, RunLoop::main().now());
    View* hit = hitTest(p);
    t.touch->setView(hit);
    if (hit == this)
        t.viewIsWindow = true;
    else if (hit)
        t.view = hit->weak_from_this();
    for (View* v = hit; v; v = v->superview())
        for (auto& r : v->gestureRecognizers())
            if (r->isEnabled())
                t.recognizers.push_back(r);
    // Recognizers keep their final state after a touch ends, so they are reset before taking a new
    // one.
    for (auto& r : t.recognizers)
        r->resetIfFinished();
    auto& tracked = tracked_[id] = std::move(t);
    // Recognizers see the touch before the view, so one recognizing at once cancels the view
    // before touchesBegan.
    for (auto& r : tracked.recognizers)
        r->deliverBegan({tracked.touch});
    settleWinner(tracked);
    if (!tracked.viewCancelled)
        if (View* v = liveView(tracked))
            v->touchesBegan({tracked.touch});
    return id;
}

void Window::touchMove(TouchId id, Point p)
{
    auto it = tracked_.find(id);
    if (it == tracked_.end())
        return;
    Tracked& t = it->second;
    t.touch->moveTo(p, RunLoop::main().now(), TouchPhase::Moved);
    auto keep = t.touch;
    if (t.winner)
        t.winner->deliverMoved({t.touch});
    else
        for (auto& r : t.recognizers)
            r->deliverMoved({t.touch});
    settleWinner(t);
    if (!t.viewCancelled)
        if (View* v = liveView(t))
            v->touchesMoved({t.touch});
}

void Window::touchUp(TouchId id, Point p)
{
    auto it = tracked_.find(id);
    if (it == tracked_.end())
        return;
    Tracked& t = it->second;
    t.touch->moveTo(p, RunLoop::main().now(), TouchPhase::Ended);
    if (t.winner)
        t.winner->deliverEnded({t.touch});
    else
        for (auto& r : t.recognizers)
            r->deliverEnded({t.touch});
    settleWinner(t);
    if (!t.viewCancelled)
        if (View* v = liveView(t)) {
            t.touch->setPhase(TouchPhase::Ended);
            v->touchesEnded({t.touch});
        }
    finish(id);
}

void Window::touchCancel(TouchId id)
{
    auto it = tracked_.find(id);
    if (it == tracked_.end())
        return;
    Tracked& t = it->second;
    t.touch->setPhase(TouchPhase::Cancelled);
    // Cancellation reaches every collected recognizer, losers included.
    for (auto& r : t.recognizers)
        r->deliverCancelled({t.touch});
    if (!t.viewCancelled)
        if (View* v = liveView(t))
            v->touchesCancelled({t.touch});
    finish(id);
}

void Window::finish(TouchId id)
{
    auto it = tracked_.find(id);
    if (it == tracked_.end())
        return;
    // Recognisers keep their final state until their next touch, so it can still be read.
    tracked_.erase(it);
}

}  // namespace platform
