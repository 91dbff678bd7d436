/*
 * Simulates touches on a window and queries its view tree for screen tests. Each input runs the
 * main run loop until idle around it. Touches go through the window's touchDown, touchMove and
 * touchUp with one touch id, and time moves only through RunLoop::advance. All lookups share one
 * depth-first walk that visits subviews front to back and lists a view after its subviews, so the
 * front-most, deepest match comes first.
 */
#include "platform/ui/TestDriver.h"

#include <stdexcept>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

namespace platform {

// The key window is read once, here; a window made key later is not picked up.
TestDriver::TestDriver(Window* window) : window_(window ? window : Window::keyWindow()) {}

Window& TestDriver::window() const
{
    if (!window_)
        throw std::logic_error("TestDriver: no window (make one key first)");
    return *window_;
}

void TestDriver::runUntilIdle() { RunLoop::main().runUntilIdle(); }

void TestDriver::advance(double seconds) { RunLoop::main().advance(seconds); }

void TestDriver::tap(Point p)
{
    // Queued work runs before touch down, so the hit test sees the tree as that work leaves it.
    runUntilIdle();
    auto id = window().touchDown(p);
    runUntilIdle();
    window().touchUp(id, p);
    runUntilIdle();
}

void TestDriver::tap(const View& view)
{
    Rect r = view.convertRectTo(view.bounds(), nullptr);
    Rect w = window().bounds();
    // Tapping the on-screen part keeps the tap inside the window; a view wholly off screen is
    // tapped at its own centre anyway.
    Rect shown = r.intersection(w);
    if (shown.isEmpty())
        shown = r;
    tap({shown.midX(), shown.midY()});
}

void TestDriver::drag(Point from, Point to, double seconds, int steps, double holdBeforeLift)
{
    // At least one step, so the divisions below never divide by zero and the last move lands
    // exactly on `to`.
    steps = std::max(1, steps);
    runUntilIdle();
    auto id = window().touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        advance(seconds / steps);
        // With 10 steps, step 3 puts the finger 30% of the way along after 0.3 of `seconds`.
        double t = double(i) / steps;
        window().touchMove(id, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    if (holdBeforeLift > 0)
        advance(holdBeforeLift);
    window().touchUp(id, to);
    runUntilIdle();
}

bool TestDriver::tapButton(const std::string& title)
{
    // find lists front-most first, so the button on top is the one tapped.
    for (View* v : find([&](View& v) {
             auto* b = dynamic_cast<Button*>(&v);
             return b && b->currentTitle() == title;
         })) {
        tap(*v);
        return true;
    }
    return false;
}

bool TestDriver::isShown(const View& view)
{
    if (!view.window())
        return false;
    // Walks up to the root; any hidden or nearly transparent ancestor hides the view.
    for (const View* v = &view; v; v = v->superview())
        if (v->isHidden() || v->alpha() < 0.01)
            return false;
    return true;
}

namespace {
void collect(View& v, const std::function<bool(View&)>& pred, bool all, std::vector<View*>& out)
{
    // A hidden view prunes its whole subtree unless `all` is set.
    if (!all && (v.isHidden() || v.alpha() < 0.01))
        return;
    const auto& subs = v.subviews();
    // Reverse order because subviews() runs back to front.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        collect(**it, pred, all, out);
    if (pred(v))
        out.push_back(&v);
}
}  // namespace

std::vector<View*> TestDriver::find(const std::function<bool(View&)>& pred, bool all) const
{
    std::vector<View*> out;
    collect(window(), pred, all, out);
    return out;
}

std::vector<View*> TestDriver::findByClassName(const std::string& name, bool all) const
{
    return find([&](View& v) { return v.className() == name; }, all);
}

View* TestDriver::findByTag(int tag, bool all) const
{
    auto found = find([&](View& v) { return v.tag() == tag; }, all);
    return found.empty() ? nullptr : found.front();
}

View* TestDriver::findText(const std::string& text, bool all) const
{
    auto found = find([&](View& v) {
        if (auto* l = dynamic_cast<Label*>(&v))
            return l->text() == text;
        if (auto* b = dynamic_cast<Button*>(&v))
            return b->currentTitle() == text;
        return false;
    }, all);
    return found.empty() ? nullptr : found.front();
}

std::vector<std::string> TestDriver::texts() const
{
    std::vector<std::string> out;
    // Views with an empty text or title are left out.
    for (View* v : find([](View& v) { return dynamic_cast<Label*>(&v) || dynamic_cast<Button*>(&v); })) {
        if (auto* l = dynamic_cast<Label*>(v); l && !l->text().empty())
            out.push_back(l->text());
        else if (auto* b = dynamic_cast<Button*>(v); b && !b->currentTitle().empty())
            out.push_back(b->currentTitle());
    }
    return out;
}

bool TestDriver::screenshot(const std::string& path) const
{
    return Renderer::writeScreenshot(window(), Screen::scale(), path);
}

}  // namespace platform
