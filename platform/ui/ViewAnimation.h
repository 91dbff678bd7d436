#pragma once

#include <functional>
#include <string>

namespace platform {

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

enum AnimationOptions : unsigned {
    AnimationOptionNone = 0,
    // Touches reach the animated views while the animation runs (otherwise they pass them by).
    AnimationOptionAllowUserInteraction = 1 << 0,
    AnimationOptionCurveEaseIn = 1 << 1,
    AnimationOptionCurveEaseOut = 1 << 2,
    AnimationOptionCurveLinear = 1 << 3,
};

// View animations. Changes made to frame, bounds, centre, transform, alpha or background colour
// inside a block take effect in the model at once; the presentation moves from the old to the
// new value on the run loop's clock. The completion is called on a later turn: finished true when
// the animation ran to its end, false when a newer animation of the same property took over or
// the view left its superview.
class ViewAnimation {
public:
    using Completion = std::function<void(bool finished)>;

    // Named blocks: begin, set options, change views, commit. Blocks may nest; the innermost one
    // collects the changes. Named blocks let touches through.
    static void begin(const std::string& name);
    static void setDuration(double seconds);
    static void setDelay(double seconds);
    static void setCurve(AnimationCurve curve);
    static void setCompletion(Completion completion);
    static void commit();

    static void animate(double duration, double delay, unsigned options, const std::function<void()>& changes,
                        Completion completion = {});
    static void animate(double duration, const std::function<void()>& changes, Completion completion = {});
    // Changes made inside take effect without animation, even within a block.
    static void withoutAnimation(const std::function<void()>& changes);

    // True while any animation or crossfade runs (the host keeps redrawing then).
    static bool anyRunning();
    static int runningCount();
};

}  // namespace platform
