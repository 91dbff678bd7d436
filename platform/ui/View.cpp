/*
 * Implements a view's state: geometry as centre, bounds and transform, appearance, subview
 * ownership, coordinate conversion, hit testing and implicit animations. Each animatable setter
 * captures the value shown now, stores the new model value, then calls willChange, which records a
 * Running entry against the innermost open animation block, so presentation() interpolates from
 * what was on screen to the new value. Any visible change bumps one process-wide display counter
 * instead of tracking dirty regions. Crossfades are a separate per-view timer that also counts in
 * AnimationTransaction::liveCount().
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
// Only ever grows; relaxed ordering suffices because it guards no other data.
std::atomic<std::uint64_t> displayCounter{1};

// A function-local static, so it exists on first use; it stays empty until setSnapshotter installs
// one.
std::function<ImagePtr(const View&)>& snapshotSlot()
{
    static std::function<ImagePtr(const View&)> fn;
    return fn;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }
}  // namespace

// The innermost open animation block (null entries: "without animation").
std::vector<std::shared_ptr<AnimationTransaction>>& openAnimationBlocks();

// Scales the bounds size about the centre, then shifts by the translation. Example: bounds 100×50,
// centre (60,40), scale 2, tx 10 give size 200×100 and origin (60+10-100, 40-50) = (-30,-10).
Rect ViewPresentation::frame() const
{
    Size s{bounds.size.width * transform.sx, bounds.size.height * transform.sy};
    return {center.x + transform.tx - s.width / 2, center.y + transform.ty - s.height / 2, s.width, s.height};
}

// The bounds origin starts at 0,0; frame (10,20,100,50) gives centre (60,45) and bounds 100×50.
View::View(Rect frame) : center_{frame.midX(), frame.midY()}, bounds_{0, 0, frame.width(), frame.height()} {}

// Ends animations unfinished so their transactions drop this view, cancels a crossfade timer whose
// callback captures `this`, detaches recognizers, and clears each subview's back link, since other
// owners may keep subviews alive.
View::~View()
{
    endAnimations(false);
    if (crossfade_ && crossfade_->timer)
        RunLoop::main().cancel(crossfade_->timer);
    for (auto& r : recognizers_)
        r->attach(nullptr);
    for (auto& sub : subviews_)
        sub->superview_ = nullptr;
}

// ---- Geometry ----

Rect View::frame() const
{
    // Uses the model values, not the animated ones that presentation() gives.
    ViewPresentation p{center_, bounds_, transform_, alpha_, background_};
    return p.frame();
}

void View::setFrame(const Rect& f)
{
    // A zero scale would divide by zero, so it is treated as 1. With scale 2, a 200-wide frame
    // gives 100-wide bounds.
    double sx = transform_.sx == 0 ? 1 : transform_.sx;
    double sy = transform_.sy == 0 ? 1 : transform_.sy;
    Rect b = bounds_;
    b.size = {f.width() / sx, f.height() / sy};
    // The translation is taken back out because frame() adds it to the centre.
    setCenter({f.midX() - transform_.tx, f.midY() - transform_.ty});
    setBounds(b);
}

void View::setBounds(const Rect& b)
{
    // An equal value returns early, so no animation is recorded and no display change counted.
    if (b == bounds_)
        return;
    // Read before storing, so an animation starts from what is on screen, even partway through
    // another.
    Value shown = presentationValue(Property::Bounds);
    Size old = bounds_.size;
    bounds_ = b;
    willChange(Property::Bounds, shown);
    didChange(Property::Bounds);
    // Only a size change resizes autoresizing subviews and asks for layout; moving the bounds
    // origin alone does not.
    if (old != b.size) {
        resizeSubviews(old);
        boundsSizeChanged(old);
        setNeedsLayout();
    }
}

void View::setCenter(Point c)
{
    if (c == center_)
        return;
    Value shown = presentationValue(Property::Center);
    center_ = c;
    willChange(Property::Center, shown);
    didChange(Property::Center);
}

void View::setTransform(const Transform& t)
{
    if (t == transform_)
        return;
    Value shown = presentationValue(Property::Transform);
    transform_ = t;
    willChange(Property::Transform, shown);
    didChange(Property::Transform);
}

void View::resizeSubviews(Size old)
{
    // Each axis's size change is split evenly among its flexible parts. Example: the width grows
    // by 30 with a flexible left margin and width, so x moves 15 and the width grows 15; a
    // flexible right margin takes its share simply by not moving anything.
    double dw = bounds_.width() - old.width, dh = bounds_.height() - old.height;
    for (auto& sub : subviews_) {
        unsigned m = sub->autoresizing_;
        if (m == AutoresizeNone)
            continue;
        Rect f = sub->frame();
        auto share = [](double delta, bool lead, bool size, bool trail, double& origin, double& extent) {
            int parts = int(lead) + int(size) + int(trail);
            // With no flexible part, the subview keeps its frame on that axis.
            if (parts == 0)
                return;
            double each = delta / parts;
            if (lead)
                origin += each;
            if (size)
                extent += each;
        };
        share(dw, m & AutoresizeFlexibleLeftMargin, m & AutoresizeFlexibleWidth, m & AutoresizeFlexibleRightMargin,
              f.origin.x, f.size.width);
        share(dh, m & AutoresizeFlexibleTopMargin, m & AutoresizeFlexibleHeight, m & AutoresizeFlexibleBottomMargin,
              f.origin.y, f.size.height);
        sub->setFrame(f);
    }
}

// ---- Appearance ----

void View::setAlpha(double a)
{
    // Clamped to 0...1 before comparing, so a value that clamps to the current one changes
    // nothing.
    a = std::clamp(a, 0.0, 1.0);
    if (a == alpha_)
        return;
    Value shown = presentationValue(Property::Alpha);
    alpha_ = a;
    willChange(Property::Alpha, shown);
    didChange(Property::Alpha);
}

void View::setHidden(bool h)
{
    if (h == hidden_)
        return;
    // Hidden is not animatable: no willChange, only a redraw.
    hidden_ = h;
    setNeedsDisplay();
}

void View::setBackgroundColor(const Color& c)
{
    // Setting the same colour still goes through when a pattern is set, so the pattern is cleared.
    if (c == background_ && !pattern_)
        return;
    Value shown = presentationValue(Property::Background);
    pattern_.reset();
    background_ = c;
    willChange(Property::Background, shown);
    didChange(Property::Background);
}

void View::setBackgroundPattern(ImagePtr image)
{
    // Not animated; the pattern is drawn instead of background_ until setBackgroundColor clears
    // it.
    pattern_ = std::move(image);
    setNeedsDisplay();
}

bool View::coversBoundsOpaquely() const
{
    // Rounded corners leave the corner areas uncovered.
    if (cornerRadius_ > 0)
        return false;
    // As drawn now: a colour on its way to or from clear covers nothing yet.
    return pattern_ ? pattern_->isOpaque() : background_.a >= 1 && presentation().backgroundColor.a >= 1;
}

void View::setClipsToBounds(bool c)
{
    clips_ = c;
    setNeedsDisplay();
}

void View::setCornerRadius(double r)
{
    // Negative values are stored as 0.
    cornerRadius_ = std::max(0.0, r);
    setNeedsDisplay();
}

void View::setBorderWidth(double w)
{
    borderWidth_ = std::max(0.0, w);
    setNeedsDisplay();
}

void View::setBorderColor(const Color& c)
{
    borderColor_ = c;
    setNeedsDisplay();
}

void View::setShadow(const Shadow& s)
{
    shadow_ = s;
    setNeedsDisplay();
}

void View::setContentMode(ContentMode m)
{
    contentMode_ = m;
    setNeedsDisplay();
}

// ---- Hierarchy ----

Window* View::window() const
{
    const View* v = this;
    while (v->superview_)
        v = v->superview_;
    // The root is a Window only when the tree is in a window; otherwise dynamic_cast gives null.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

void View::addSubview(std::shared_ptr<View> view) { insertSubview(std::move(view), subviews_.size()); }

void View::insertSubview(std::shared_ptr<View> view, std::size_t index)
{
    // Refuses null, the view itself and any ancestor of this view, which would make a cycle.
    if (!view || view.get() == this || isDescendantOf(view.get()))
        return;
    // The window before the move, compared afterwards to decide whether the moved subtree hears
    // didMoveToWindow.
    Window* oldWindow = view->window();
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        std::size_t at = std::size_t(it - subviews_.begin());
        subviews_.erase(it);
        // Reordering within one parent: the erase shifts later indices down by one. Example: with
        // A,B,C, moving A to index 3 erases A, the index becomes 2, and the result is B,C,A.
        if (index > at)
            --index;
    } else if (view->superview_) {
        // A move between parents goes through detachFromSuperview, which lets the old parent's
        // willRemoveSubview run first.
        view->detachFromSuperview();
    }
    // Clamped after the erase, so any index past the end means on top.
    index = std::min(index, subviews_.size());
    View* added = view.get();
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), std::move(view));
    // Only a real change of parent fires didMoveToSuperview and didAddSubview; a reorder fires
    // neither.
    bool moved = added->superview_ != this;
    added->superview_ = this;
    if (moved) {
        added->didMoveToSuperview();
        didAddSubview(added);
    }
    if (added->window() != oldWindow)
        added->propagateWindowChange();
    setNeedsDisplay();
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const ViewPtr& v) { return v.get() == sibling; });
    // A sibling that is not found gives end(), so the view goes on top; insertSubviewAbove does
    // the same.
    insertSubview(std::move(view), std::size_t(it - subviews_.begin()));
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const ViewPtr& v) { return v.get() == sibling; });
    std::size_t index = it == subviews_.end() ? subviews_.size() : std::size_t(it - subviews_.begin()) + 1;
    insertSubview(std::move(view), index);
}

void View::bringSubviewToFront(const View* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const ViewPtr& v) { return v.get() == view; });
    if (it == subviews_.end())
        return;
    // Moves the view to the end, the front, keeping the others in order.
    std::rotate(it, it + 1, subviews_.end());
    setNeedsDisplay();
}

void View::sendSubviewToBack(const View* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const ViewPtr& v) { return v.get() == view; });
    if (it == subviews_.end())
        return;
    // Moves the view to index 0, the back, keeping the others in order.
    std::rotate(subviews_.begin(), it, it + 1);
    setNeedsDisplay();
}

void View::detachFromSuperview()
{
    // Expects superview_ to be set; both callers check it first.
    View* parent = superview_;
    parent->willRemoveSubview(this);
    auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                           [&](const ViewPtr& v) { return v.get() == this; });
    // Keep ourselves alive until the bookkeeping is done.
    ViewPtr self = it != parent->subviews_.end() ? *it : nullptr;
    if (it != parent->subviews_.end())
        parent->subviews_.erase(it);
    // Only the link and the parent's list change; the view's own hooks and window propagation are
    // left to the caller.
    superview_ = nullptr;
    parent->setNeedsDisplay();
}

void View::removeFromSuperview()
{
    if (!superview_)
        return;
    View* parent = superview_;
    auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                           [&](const ViewPtr& v) { return v.get() == this; });
    // detachFromSuperview's reference ends when it returns; this one keeps `this` alive through
    // the hooks that follow.
    ViewPtr self = it != parent->subviews_.end() ? *it : nullptr;
    // Read before detaching, while the root is still the old one.
    bool hadWindow = window() != nullptr;
    endAnimationsInTree();
    detachFromSuperview();
    didMoveToSuperview();
    if (hadWindow)
        propagateWindowChange();
}

void View::removeAllSubviews()
{
    // removeFromSuperview shrinks subviews_ on each pass, so the loop ends.
    while (!subviews_.empty()) {
        ViewPtr last = subviews_.back();
        last->removeFromSuperview();
    }
}

bool View::isDescendantOf(const View* view) const
{
    for (const View* v = this; v; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

void View::propagateWindowChange()
{
    didMoveToWindow();
    // Iterates a copy, so a didMoveToWindow hook that adds or removes subviews cannot invalidate
    // the loop.
    auto copy = subviews_;
    for (auto& sub : copy)
        sub->propagateWindowChange();
}

// ---- Coordinates ----

namespace {
// Maps a point in v's bounds into its superview: offset from the bounds middle, scaled, then
// placed at centre plus translation. Example: bounds 100×50, centre (200,100), scale 2 map point
// (60,25) to (200+10×2, 100) = (220,100).
Point toParent(const View& v, Point p)
{
    Rect b = v.bounds();
    const Transform& t = v.transform();
    return {v.center().x + t.tx + (p.x - b.midX()) * t.sx, v.center().y + t.ty + (p.y - b.midY()) * t.sy};
}

// Inverse of toParent; a zero scale is treated as 1 so nothing divides by zero.
Point fromParent(const View& v, Point q)
{
    Rect b = v.bounds();
    const Transform& t = v.transform();
    double sx = t.sx == 0 ? 1 : t.sx, sy = t.sy == 0 ? 1 : t.sy;
    return {b.midX() + (q.x - v.center().x - t.tx) / sx, b.midY() + (q.y - v.center().y - t.ty) / sy};
}

Point fromRoot(const View* v, Point p)
{
    // The root's own geometry is never applied, so the root's bounds coordinates serve as window
    // coordinates.
    if (!v || !v->superview())
        return p;
    // Recurses to the root first, so the conversion applies from the outermost view inwards.
    return fromParent(*v, fromRoot(v->superview(), p));
}
}  // namespace

Point View::convertPointTo(Point p, const View* to) const
{
    // Applies toParent for each view below the root, giving root coordinates; fromRoot then leaves
    // them as they are for a null `to`.
    for (const View* v = this; v->superview_; v = v->superview_)
        p = toParent(*v, p);
    return fromRoot(to, p);
}

Point View::convertPointFrom(Point p, const View* from) const
{
    // With a null `from`, `p` is read as root coordinates.
    if (from)
        return from->convertPointTo(p, this);
    return fromRoot(this, p);
}

Rect View::convertRectTo(const Rect& r, const View* to) const
{
    Point a = convertPointTo(r.origin, to);
    Point b = convertPointTo({r.maxX(), r.maxY()}, to);
    // Two opposite corners are enough because transforms only scale and translate; min and abs
    // keep the size non-negative if a scale is negative.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// ---- Touches ----

bool View::takesTouches() const
{
    // An alpha under 0.01 counts as invisible.
    if (hidden_ || alpha_ < 0.01 || !interaction_)
        return false;
    // Any running animation whose transaction disallows interaction blocks touches.
    for (const auto& a : animations_)
        if (!a.transaction->allowInteraction)
            return false;
    return true;
}

bool View::pointInside(Point p) const { return bounds_.contains(p); }

View* View::hitTest(Point p)
{
    // A view that refuses touches hides its whole subtree from hits.
    if (!takesTouches() || !pointInside(p))
        return nullptr;
    // The front-most subview is tried first, with the point converted into its bounds coordinates.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
        if (View* hit = (*it)->hitTest(fromParent(**it, p)))
            return hit;
    return this;
}

Responder* View::nextResponder() const
{
    // A controller, when set, is asked before the superview.
    if (controller_)
        return controller_;
    return superview_;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer)
{
    if (!recognizer)
        return;
    // A recognizer belongs to one view at a time, so it is first taken off its previous view.
    if (recognizer->view() && recognizer->view() != this)
        recognizer->view()->removeGestureRecognizer(recognizer.get());
    // Adding a recognizer that is already attached here changes nothing.
    if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end())
        return;
    recognizer->attach(this);
    recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer)
{
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                           [&](const auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end())
        return;
    // Held across the erase so attach(nullptr) runs on a live object.
    auto keep = *it;
    recognizers_.erase(it);
    keep->attach(nullptr);
}

// ---- Layout and display ----

void View::setNeedsLayout()
{
    needsLayout_ = true;
    setNeedsDisplay();
}

void View::layoutIfNeeded()
{
    if (needsLayout_) {
        // The flag is cleared before layoutSubviews, so a setNeedsLayout inside it stays set for
        // the next pass instead of being lost.
        needsLayout_ = false;
        layoutSubviews();
    }
    // A copy, since layout may add or remove subviews.
    auto copy = subviews_;
    for (auto& sub : copy)
        sub->layoutIfNeeded();
}

// Any view's change marks the whole screen; there is no per-view dirty flag.
void View::setNeedsDisplay() { markDisplayChanged(); }

void View::markDisplayChanged() { displayCounter.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t View::displayGeneration() { return displayCounter.load(std::memory_order_relaxed); }

// ---- Animations ----

View::Value View::modelValue(Property p) const
{
    switch (p) {
    case Property::Center:
        return {center_.x, center_.y, 0, 0};
    case Property::Bounds:
        return {bounds_.x(), bounds_.y(), bounds_.width(), bounds_.height()};
    case Property::Alpha:
        return {alpha_, 0, 0, 0};
    case Property::Transform:
        return {transform_.sx, transform_.sy, transform_.tx, transform_.ty};
    case Property::Background:
        return {background_.r, background_.g, background_.b, background_.a};
    }
    return {};
}

View::Value View::presentationValue(Property p) const
{
    // willChange leaves at most one running entry per property, so the first match is the one
    // shown.
    for (const auto& a : animations_) {
        if (a.property != p)
            continue;
        // Each component is interpolated at the transaction's progress now: alpha animating from 0
        // to 1 at progress 0.25 shows 0.25.
        double t = a.transaction->progress(RunLoop::main().now());
        Value v;
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = lerp(a.from[i], a.to[i], t);
        return v;
    }
    return modelValue(p);
}

ViewPresentation View::presentation() const
{
    ViewPresentation out;
    Value c = presentationValue(Property::Center), b = presentationValue(Property::Bounds),
          a = presentationValue(Property::Alpha), t = presentationValue(Property::Transform),
          bg = presentationValue(Property::Background);
    out.center = {c[0], c[1]};
    out.bounds = {b[0], b[1], b[2], b[3]};
    out.alpha = a[0];
    out.transform = {t[0], t[1], t[2], t[3]};
    out.backgroundColor = {bg[0], bg[1], bg[2], bg[3]};
    return out;
}

void View::willChange(Property p, const Value& from)
{
    auto& open = openAnimationBlocks();
    // The innermost block; a null entry means changes made inside it are not animated.
    std::shared_ptr<AnimationTransaction> tx = open.empty() ? nullptr : open.back();
    // A newer change of the property takes over from a running animation.
    for (auto it = animations_.begin(); it != animations_.end();) {
        // Without a block, every running animation of the property is dropped; inside one, only
        // those of other transactions are.
        if (it->property == p && (!tx || it->transaction != tx)) {
            auto old = it->transaction;
            it = animations_.erase(it);
            // An old transaction with nothing left on this view is told the view is gone, and in
            // every case it learns that a property was interrupted.
            if (std::none_of(animations_.begin(), animations_.end(),
                             [&](const Running& r) { return r.transaction == old; }))
                old->viewGone(this);
            old->propertyInterrupted();
        } else {
            ++it;
        }
    }
    // No block, a null entry or a zero duration: the change shows at once.
    if (!tx || tx->duration <= 0)
        return;
    Value to = modelValue(p);
    for (auto& a : animations_) {
        if (a.property == p && a.transaction == tx) {
            // Only the target is updated, so the start value from the first change in the block
            // stays.
            a.to = to;  // changed twice in one block: the last value counts
            return;
        }
    }
    animations_.push_back({p, from, to, tx});
    // The transaction counts its live animations and lists each view once.
    ++tx->live;
    if (std::find(tx->views.begin(), tx->views.end(), this) == tx->views.end())
        tx->views.push_back(this);
}

void View::didChange(Property) { setNeedsDisplay(); }

void View::endAnimations(bool finished, const AnimationTransaction* only)
{
    // Transactions are collected so each hears viewGone once, after all its entries here are gone.
    std::vector<std::shared_ptr<AnimationTransaction>> touched;
    for (auto it = animations_.begin(); it != animations_.end();) {
        // With `only`, animations of other transactions keep running.
        if (only && it->transaction.get() != only) {
            ++it;
            continue;
        }
        auto tx = it->transaction;
        it = animations_.erase(it);
        if (std::find(touched.begin(), touched.end(), tx) == touched.end())
            touched.push_back(tx);
        if (!finished)
            tx->propertyInterrupted();
    }
    for (auto& tx : touched)
        tx->viewGone(this);
    // A crossfade is stopped only for an unfinished end covering all transactions; its callback
    // gets false on a later run loop turn.
    if (!finished && crossfade_ && !only) {
        auto done = std::move(crossfade_->done);
        RunLoop::main().cancel(crossfade_->timer);
        crossfade_.reset();
        // Gives back the count taken in addCrossfadeTransition.
        --AnimationTransaction::liveCount();
        if (done)
            RunLoop::main().post([done] { done(false); });
    }
    setNeedsDisplay();
}

void View::endAnimationsInTree()
{
    endAnimations(false);
    // Recurses so the whole subtree stops, as removeFromSuperview needs.
    for (auto& sub : subviews_)
        sub->endAnimationsInTree();
}

void View::addCrossfadeTransition(double duration, std::function<void(bool)> done)
{
    // A new crossfade replaces a running one, whose callback later gets false and whose live count
    // is given back.
    if (crossfade_) {
        RunLoop::main().cancel(crossfade_->timer);
        if (crossfade_->done)
            RunLoop::main().post([d = crossfade_->done] { d(false); });
        --AnimationTransaction::liveCount();
    }
    Crossfade c;
    // Without a snapshotter, the crossfade runs with a null snapshot.
    if (snapshotSlot())
        c.snapshot = snapshotSlot()(*this);
    c.start = RunLoop::main().now();
    // A negative duration counts as 0.
    c.duration = std::max(0.0, duration);
    c.done = std::move(done);
    // The callback captures `this`, and the destructor cancels the timer. `done` is moved out
    // before the reset, so it runs with the state already cleared, even if it starts another
    // crossfade.
    c.timer = RunLoop::main().after(c.duration, [this] {
        auto d = std::move(crossfade_->done);
        crossfade_.reset();
        --AnimationTransaction::liveCount();
        setNeedsDisplay();
        if (d)
            d(true);
    });
    crossfade_ = std::move(c);
    ++AnimationTransaction::liveCount();
    setNeedsDisplay();
}

std::optional<ViewTransition> View::transition() const
{
    if (!crossfade_)
        return std::nullopt;
    // Progress is elapsed time over duration, clamped to 0...1; a zero duration shows as done.
    // Example: 0.1 s into 0.4 s gives 0.25.
    double t = crossfade_->duration > 0 ? (RunLoop::main().now() - crossfade_->start) / crossfade_->duration : 1;
    return ViewTransition{crossfade_->snapshot, std::clamp(t, 0.0, 1.0)};
}

// One snapshotter for the whole process, used by every view's crossfades.
void View::setSnapshotter(std::function<ImagePtr(const View&)> snapshotter) { snapshotSlot() = std::move(snapshotter); }

}  // namespace platform
