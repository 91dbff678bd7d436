/*
 * Draws a wheel of twelve spokes. While animating, the bright spoke advances on a repeating main
 * run-loop timer. startAnimating and stopAnimating toggle the timer, the hidden state and a
 * redraw. timer_ holds the timer's id, which is cancelled on stop and in the destructor because
 * the callback captures this.
 */
#include "platform/ui/ActivityIndicator.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"

namespace platform {

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : View(Rect{{0, 0}, sizeFor(style)}), style_(style)
{
    // The view is not opaque because only the spokes are painted. It ignores touches and stays
    // hidden until started.
    setOpaque(false);
    setUserInteractionEnabled(false);
    setHidden(true);
}

ActivityIndicator::~ActivityIndicator()
{
    if (timer_)
        RunLoop::main().cancel(timer_);
}

Size ActivityIndicator::sizeFor(ActivityIndicatorStyle style)
{
    return style == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle style)
{
    style_ = style;
    // Saving the centre before changing the bounds keeps the view growing or shrinking about the
    // same point.
    Point c = center();
    Size s = sizeFor(style);
    setBounds({0, 0, s.width, s.height});
    setCenter(c);
}

void ActivityIndicator::startAnimating()
{
    if (animating_)
        return;
    animating_ = true;
    setHidden(false);
    timer_ = RunLoop::main().every(kStepSeconds, [this] {
        // step_ cycles 0..11. A redraw is requested only while the view is in a window.
        step_ = (step_ + 1) % 12;
        if (window())
            setNeedsDisplay();
    }, this);
}

void ActivityIndicator::stopAnimating()
{
    if (!animating_)
        return;
    animating_ = false;
    RunLoop::main().cancel(timer_);
    timer_ = 0;
    if (hidesWhenStopped_)
        setHidden(true);
    setNeedsDisplay();
}

void ActivityIndicator::setHidesWhenStopped(bool on)
{
    hidesWhenStopped_ = on;
    if (!animating_)
        setHidden(on);
}

void ActivityIndicator::draw(Canvas& canvas)
{
    Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    double base = style_ == ActivityIndicatorStyle::Gray ? 0.5 : 1.0;
    double thick = std::max(1.5, r / 6);
    for (int i = 0; i < 12; ++i) {
        // Spoke 0 points straight up, and with y growing downward each further spoke lies 30
        // degrees clockwise.
        double angle = (i * 30.0 - 90.0) * M_PI / 180.0;
        // The spoke the wheel is at is brightest; the others fade behind it.
        int age = (step_ - i + 12) % 12;
        // The current spoke (age 0) has alpha 1, fading to 1 - 11/14 ≈ 0.21 for the oldest. A
        // stopped wheel draws every spoke at 0.6.
        double alpha = animating_ ? 1.0 - age / 14.0 : 0.6;
        double cx = b.midX() + std::cos(angle) * r * 0.7, cy = b.midY() + std::sin(angle) * r * 0.7;
        canvas.fillRect({cx - thick / 2, cy - thick / 2, thick, thick}, Color::white(base, alpha), thick / 2);
    }
}

}  // namespace platform
