/*
 * Shows a content controller's view in a rounded, shadowed panel beside an anchor rect, with an
 * arrow view pointing at it, both inside a backdrop that covers the window. presentFromRect picks
 * a placement, builds the backdrop, panel, content view and arrow, and adds them to the window.
 * dismiss fades them out and removes them later. The window holds the backdrop, the backdrop holds
 * the controller, and the controller holds the backdrop only weakly, so the controller must be
 * owned by a shared_ptr for shared_from_this. The content gets beginAppearance at once and
 * endAppearance on a later run-loop turn.
 */
#include "platform/ui/PopoverController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace platform {

// Covers the window under the panel: a tap on it closes the popover and is used up. It owns the
// popover while shown, so a shown popover lives exactly as long as the window holds it.
class PopoverController::Backdrop : public View {
public:
    explicit Backdrop(std::shared_ptr<PopoverController> owner) : owner_(std::move(owner)) { setOpaque(false); }
    void touchesBegan(const TouchSet&) override {}
    void touchesMoved(const TouchSet&) override {}
    void touchesCancelled(const TouchSet&) override {}
    // Began, moved and cancelled are overridden as no-ops so the touch is used up here; only a
    // lift closes the popover.
    void touchesEnded(const TouchSet&) override
    {
        // The controller is copied to a local because dismiss clears owner_.
        if (auto owner = owner_)
            owner->dismiss(true);
    }
    std::shared_ptr<PopoverController> owner_;
};

// The panel's pointer toward the rect it was shown from: a triangle whose base lies on the
// panel's edge, drawn as a square turned by 45 degrees about the middle of the base and clipped to
// the view.
class PopoverController::Arrow : public View {
public:
    Arrow(Rect frame, PopoverArrowDirection direction, Color color) : View(frame), direction_(direction), color_(color)
    {
        setOpaque(false);
        setUserInteractionEnabled(false);
    }
    void draw(Canvas& canvas) override
    {
        const Rect b = bounds();
        Point base{b.midX(), b.midY()};
        switch (direction_) {
        // Up means the arrow sits above the panel, so its base lies on the bottom edge of its own
        // bounds. The other directions mirror this.
        case PopoverArrowUp: base.y = b.maxY(); break;
        case PopoverArrowDown: base.y = b.minY(); break;
        case PopoverArrowLeft: base.x = b.maxX(); break;
        default: base.x = b.minX(); break;
        }
        const double half = kArrowSize;  // half the square's diagonal: the arrow's height
        const double side = half * std::sqrt(2.0), c = std::sqrt(0.5);
        canvas.save();
        canvas.clipTo(b);
        canvas.translate(base.x, base.y);
        // This is a 45-degree rotation. With half = 13 the square's side is about 18.4, and its
        // corners lie 13 from the base. The clip keeps the half outside the panel: a triangle 26
        // wide and 13 tall.
        canvas.concat(c, c, -c, c, 0, 0);
        canvas.fillRect({-side / 2, -side / 2, side, side}, color_);
        canvas.restore();
    }

private:
    PopoverArrowDirection direction_;
    Color color_;
};

PopoverController::PopoverController(std::shared_ptr<ViewController> content) : content_(std::move(content)) {}

PopoverController::~PopoverController() = default;

void PopoverController::setContentSize(Size size, bool)
{
    contentSize_ = size;
    // Only the panel's size changes; its origin and the arrow stay where presentation put them.
    if (visible_ && panel_) {
        Rect f = panel_->frame();
        panel_->setFrame({f.x(), f.y(), size.width, size.height});
        if (content_ && content_->isViewLoaded())
            content_->view()->setFrame({0, 0, size.width, size.height});
    }
}

void PopoverController::presentFromRect(const Rect& rect, View* view, unsigned arrows, bool animated)
{
    if (visible_ || !content_ || !view || !view->window())
        return;
    Window* window = view->window();
    Rect anchor = view->convertRectTo(rect, nullptr);
    Rect w = window->bounds();
    Size s = contentSize_;
    if (arrows == 0)
        arrows = PopoverArrowAny;

    struct Place {
        PopoverArrowDirection dir;
        Rect frame;
    };
    // The std::max keeps the upper bound at or above the lower one when the content is wider than
    // the window. With a window 300 wide and content 320 wide, the bounds are 10 and 10, so x =
    // 10.
    auto clampX = [&](double x) { return std::clamp(x, kMargin, std::max(kMargin, w.width() - s.width - kMargin)); };
    auto clampY = [&](double y) { return std::clamp(y, kMargin, std::max(kMargin, w.height() - s.height - kMargin)); };
    // Each arrow direction puts the panel on the far side of the anchor, one arrow length away.
    // For example, Up puts the panel below the anchor.
    std::vector<Place> places = {
        {PopoverArrowUp, {clampX(anchor.midX() - s.width / 2), anchor.maxY() + kArrowSize, s.width, s.height}},
        {PopoverArrowDown, {clampX(anchor.midX() - s.width / 2), anchor.minY() - kArrowSize - s.height, s.width, s.height}},
        {PopoverArrowLeft, {anchor.maxX() + kArrowSize, clampY(anchor.midY() - s.height / 2), s.width, s.height}},
        {PopoverArrowRight, {anchor.minX() - kArrowSize - s.width, clampY(anchor.midY() - s.height / 2), s.width, s.height}},
    };
    std::optional<Place> chosen;
    for (const auto& p : places) {
        if (!(arrows & p.dir))
            continue;
        if (!chosen)
            chosen = p;  // the first allowed one, should none fit
        // A place is taken when its frame lies wholly inside the window.
        if (w.intersection(p.frame) == p.frame) {
            chosen = p;
            break;
        }
    }
    arrow_ = chosen->dir;

    // The backdrop's strong reference is what keeps the controller alive while shown. The
    // controller keeps only a weak one back, so there is no cycle.
    auto backdrop = std::make_shared<Backdrop>(shared_from_this());
    backdrop_ = backdrop;
    backdrop->setFrame(w);
    panel_ = std::make_shared<View>(chosen->frame);
    panel_->setBackgroundColor(Color::white(0.97));
    panel_->setCornerRadius(8);
    panel_->setClipsToBounds(true);
    panel_->setShadow({Color::black(), 0.4, 10, {0, 3}, std::nullopt});
    auto v = content_->view();
    v->setFrame({0, 0, s.width, s.height});
    panel_->addSubview(v);
    backdrop->addSubview(panel_);
    // The arrow takes the panel's colour so the two read as one shape.
    arrowView_ = std::make_shared<Arrow>(arrowFrame(anchor, chosen->frame, arrow_), arrow_, panel_->backgroundColor());
    backdrop->addSubview(arrowView_);
    window->addSubview(backdrop);
    visible_ = true;
    content_->beginAppearance(true, animated);
    if (animated) {
        panel_->setAlpha(0);
        arrowView_->setAlpha(0);
        ViewAnimation::animate(0.2, 0, AnimationOptionAllowUserInteraction, [this] {
            panel_->setAlpha(1);
            arrowView_->setAlpha(1);
        });
    }
    auto content = content_;
    // Posting endAppearance puts it on a later run-loop turn, after the views are in the window.
    RunLoop::main().post([content] { content->endAppearance(); });
}

Rect PopoverController::arrowFrame(Rect anchor, Rect panel, PopoverArrowDirection direction)
{
    // The tip points at the middle of the anchor, kept clear of the panel's rounded corners.
    const double a = kArrowSize, inset = 8 + a;
    auto along = [&](double mid, double from, double to) { return std::clamp(mid, from + inset, std::max(from + inset, to - inset)); };
    switch (direction) {
    case PopoverArrowUp: return {along(anchor.midX(), panel.minX(), panel.maxX()) - a, panel.minY() - a, 2 * a, a};
    case PopoverArrowDown: return {along(anchor.midX(), panel.minX(), panel.maxX()) - a, panel.maxY(), 2 * a, a};
    case PopoverArrowLeft: return {panel.minX() - a, along(anchor.midY(), panel.minY(), panel.maxY()) - a, a, 2 * a};
    default: return {panel.maxX(), along(anchor.midY(), panel.minY(), panel.maxY()) - a, a, 2 * a};
    }
}

void PopoverController::dismiss(bool animated)
{
    if (!visible_)
        return;
    visible_ = false;
    // The controller is held here because resetting owner_ below may drop the last other
    // reference.
    auto self = shared_from_this();
    auto backdrop = std::static_pointer_cast<Backdrop>(backdrop_.lock());
    backdrop_.reset();
    // The backdrop is already gone, so nothing is faded or removed; the views are only released.
    if (!backdrop) {  // its window is gone
        panel_.reset();
        arrowView_.reset();
        return;
    }
    backdrop->owner_.reset();  // the pending finish below holds this popover until it runs
    // Further taps on the fading backdrop cannot start another dismiss.
    backdrop->setUserInteractionEnabled(false);
    auto content = content_;
    content->beginAppearance(false, animated);
    auto finish = [self, backdrop, content](bool) {
        // If the popover was shown again before finish runs, the content view sits in the new
        // panel and must stay there.
        if (content->isViewLoaded() && content->view()->isDescendantOf(backdrop.get()))
            content->view()->removeFromSuperview();
        backdrop->removeFromSuperview();
        content->endAppearance();
        // In that same case panel_ belongs to the new presentation, so it is kept.
        if (self->panel_ && !self->visible_) {
            self->panel_.reset();
            self->arrowView_.reset();
        }
    };
    if (animated && panel_)
        ViewAnimation::animate(0.2, 0, AnimationOptionNone, [this] {
            panel_->setAlpha(0);
            if (arrowView_)
                arrowView_->setAlpha(0);
        }, finish);
    else
        RunLoop::main().post([finish] { finish(true); });
}

}  // namespace platform
