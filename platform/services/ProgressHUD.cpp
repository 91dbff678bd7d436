/*
 * An overlay the size of its superview that draws a dark rounded box in its centre, holding either
 * a ring indicator or a custom view, with a wrapped label below. It starts transparent; show fades
 * it in, and hide fades it out, after which finishHide removes it if removeOnHide_ is set and
 * tells the delegate. showWhileExecuting runs a task step by step on the main run loop, each step
 * returning the delay before the next one, or nothing to stop and hide. Delayed hides and steps
 * are registered with this as owner, so hide and the destructor cancel them.
 */
#include "platform/services/ProgressHUD.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ViewAnimation.h"

namespace platform {

namespace {
// Minimum box width and the indicator's diameter, in points.
constexpr double kBoxSide = 120;
constexpr double kIndicatorSide = 37;
constexpr double kCorner = 10;
}  // namespace

ProgressHUD::ProgressHUD(const View& superview) : View(superview.bounds())
{
    setOpaque(false);
    label_ = std::make_shared<Label>();
    label_->setTextColor(Color::whiteColor());
    label_->setFont(Font::boldSystemFont(16));
    label_->setTextAlignment(TextAlignment::Center);
    addSubview(label_);
    // Invisible until show() is called.
    setAlpha(0);
    setNeedsLayout();
}

ProgressHUD::~ProgressHUD()
{
    // Drops any delayed hide or pending step registered with this, so none of them runs after
    // destruction.
    RunLoop::main().cancelAll(this);
}

void ProgressHUD::setMode(ProgressHUDMode mode)
{
    mode_ = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHUD::setLabelText(const std::string& text)
{
    label_->setText(text);
    setNeedsLayout();
}

void ProgressHUD::setProgress(float progress)
{
    // Clamped, e.g. 1.4 becomes 1 and -0.2 becomes 0, so the pie never goes past a full circle.
    progress_ = std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

void ProgressHUD::setCustomView(std::shared_ptr<View> view)
{
    if (customView_)
        customView_->removeFromSuperview();
    customView_ = std::move(view);
    if (customView_)
        addSubview(customView_);
    setNeedsLayout();
}

Rect ProgressHUD::boxRect() const
{
    // The label wraps to the overlay's width less 40 points; an empty label takes no room.
    const Size text = label_->text().empty() ? Size{0, 0} : label_->sizeThatFits({bounds().size.width - 40, 1e6});
    const double w = std::max(kBoxSide, text.width + 28);
    // Height is a 20-point top margin, the indicator, a 10-point gap plus the text, and a 20-point
    // bottom margin, at least 102; no text gives 77, so 102, while text 20 high gives 107.
    const double h = std::max(kBoxSide * 0.85, 20 + kIndicatorSide + (text.height > 0 ? 10 + text.height : 0) + 20);
    return {(bounds().size.width - w) / 2, (bounds().size.height - h) / 2, w, h};
}

void ProgressHUD::layoutSubviews()
{
    const Rect box = boxRect();
    const double top = box.origin.y + 20;
    if (customView_) {
        // The custom view keeps its place but shows only in CustomView mode.
        customView_->setHidden(mode_ != ProgressHUDMode::CustomView);
        const Size s = customView_->frame().size;
        // Centred on the indicator's slot while keeping its own size.
        customView_->setFrame({box.origin.x + (box.size.width - s.width) / 2, top + (kIndicatorSide - s.height) / 2,
                               s.width, s.height});
    }
    const Size text = label_->sizeThatFits({bounds().size.width - 40, 1e6});
    // The label sits 10 points under the indicator slot, inset 14 from each side of the box.
    label_->setFrame({box.origin.x + 14, top + kIndicatorSide + 10, box.size.width - 28, text.height});
}

void ProgressHUD::draw(Canvas& canvas)
{
    const Rect box = boxRect();
    // The box is drawn in every mode; in CustomView mode the subview takes the indicator's place.
    canvas.fillRect(box, Color{0, 0, 0, 0.8}, kCorner);
    if (mode_ == ProgressHUDMode::CustomView)
        return;
    cairo_t* cr = canvas.cairo();
    const double cx = box.origin.x + box.size.width / 2;
    const double cy = box.origin.y + 20 + kIndicatorSide / 2;
    const double r = kIndicatorSide / 2 - 2;
    cairo_save(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    // The arc starts at the top (-π/2) and runs clockwise: Determinate progress 0.25 fills a
    // quarter and 0 leaves only the faint ring, while the other drawn modes always fill a quarter.
    const double sweep = mode_ == ProgressHUDMode::Determinate ? progress_ * 2 * M_PI : M_PI / 2;
    if (sweep > 0) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, r - 3, -M_PI / 2, -M_PI / 2 + sweep);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void ProgressHUD::show(bool animated)
{
    showing_ = true;
    layoutIfNeeded();
    // It covers the screen from its first frame: a touch during the fade must not reach what lies
    // beneath (a second tap on the button that brought it up).
    if (animated)
        ViewAnimation::animate(kFadeDuration, 0, AnimationOptionAllowUserInteraction, [this] { setAlpha(1); });
    else
        setAlpha(1);
}

void ProgressHUD::hide(bool animated)
{
    // A second hide, or a hide before show, does nothing, so the delegate is told once per show.
    if (!showing_)
        return;
    showing_ = false;
    // Cancels a pending delayed hide or task step, and clearing task_ makes any step that still
    // runs return at once.
    RunLoop::main().cancelAll(this);
    task_ = nullptr;
    if (!animated) {
        setAlpha(0);
        finishHide();
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    // The hide finishes only if no show came during the fade.
    ViewAnimation::animate(kFadeDuration, [this] { setAlpha(0); }, [weak](bool) {
        if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock()))
            if (!self->showing_)
                self->finishHide();
    });
}

void ProgressHUD::hide_afterDelay(bool animated, double delay)
{
    std::weak_ptr<View> weak = weak_from_this();
    // Registered with this as owner, so a hide() in between or the destructor cancels it.
    RunLoop::main().after(delay, [weak, animated] {
        if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock()))
            self->hide(animated);
    }, this);
}

void ProgressHUD::showWhileExecuting(TaskStep step, bool animated)
{
    // Replacing task_ drops any earlier task; the first step runs on the next turn, once the HUD
    // is showing.
    task_ = std::move(step);
    show(animated);
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().post([weak, animated] {
        if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock()))
            self->runStep(animated);
    }, this);
}

void ProgressHUD::runStep(bool animated)
{
    if (!task_)
        return;
    const std::optional<double> next = task_();
    if (!next) {
        hide(animated);
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    // E.g. a step returning 0.5 schedules the next one half a second later.
    RunLoop::main().after(*next, [weak, animated] {
        if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock()))
            self->runStep(animated);
    }, this);
}

void ProgressHUD::finishHide()
{
    // Whoever is told may drop the last reference: keep the overlay until we return.
    auto self = shared_from_this();
    if (removeOnHide_)
        removeFromSuperview();
    if (auto delegate = delegate_.lock())
        delegate->hudWasHidden(*this);
}

}  // namespace platform
