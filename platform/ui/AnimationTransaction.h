#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewAnimation.h"

namespace platform {

class View;

// One committed animation block and the property animations it started. Shared by the views it
// animates and by its end timer. Internal to the view layer.
struct AnimationTransaction : std::enable_shared_from_this<AnimationTransaction> {
    std::string name;
    double duration = 0.2;
    double delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    bool allowInteraction = true;
    ViewAnimation::Completion completion;

    double start = 0;
    bool committed = false;
    bool ended = false;
    bool finished = true;
    int live = 0;  // property animations still running
    std::uint64_t timer = 0;
    std::vector<View*> views;

    ~AnimationTransaction();
    // Eased progress 0..1 at `now`.
    double progress(double now) const;
    void commit();
    // A property animation of this block was cut short (or its view went away).
    void propertyInterrupted();
    void viewGone(View* view);
    // The block's time is up.
    void runOut();

    static int& liveCount();
};

}  // namespace platform
