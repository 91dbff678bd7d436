/*
 * Keeps a stack of open animation blocks: begin pushes a new AnimationTransaction, the setters
 * change the top entry, and commit pops it and starts it on the main run loop's clock.
 * withoutAnimation pushes a null entry, so code inside it sees no current transaction even within
 * an outer block. A committed transaction ends in runOut, either once its delay plus duration has
 * passed or, when its live counter drops to zero, on a later run-loop turn. liveCount counts
 * committed transactions that have not yet run out.
 */
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/View.h"

namespace platform {

std::vector<std::shared_ptr<AnimationTransaction>>& openAnimationBlocks()
{
    static std::vector<std::shared_ptr<AnimationTransaction>> open;
    return open;
}

int& AnimationTransaction::liveCount()
{
    static int count = 0;
    return count;
}

AnimationTransaction::~AnimationTransaction() = default;

double AnimationTransaction::progress(double now) const
{
    if (!committed)
        return 0;
    // During the delay the raw fraction is negative and clamps to 0, and a zero duration gives 1
    // at once.
    double t = duration > 0 ? (now - start - delay) / duration : 1;
    t = std::clamp(t, 0.0, 1.0);
    // At t = 0.5 the curves give 0.5 (linear), 0.25 (ease in), 0.75 (ease out) and 0.5 (ease
    // in-out).
    switch (curve) {
    case AnimationCurve::Linear:
        return t;
    case AnimationCurve::EaseIn:
        return t * t;
    case AnimationCurve::EaseOut:
        return t * (2 - t);
    case AnimationCurve::EaseInOut:
        return t * t * (3 - 2 * t);
    }
    return t;
}

void AnimationTransaction::commit()
{
    committed = true;
    start = RunLoop::main().now();
    // The captured pointer keeps the transaction alive until its timer fires, after the block
    // stack has let go of it.
    auto self = shared_from_this();
    // Matched by the single decrement in runOut, which the ended flag guards.
    ++liveCount();
    if (live == 0) {
        // Nothing to animate: report on the next turn.
        timer = RunLoop::main().post([self] { self->runOut(); });
        return;
    }
    timer = RunLoop::main().after(delay + duration, [self] { self->runOut(); });
}

void AnimationTransaction::propertyInterrupted()
{
    finished = false;
    if (live > 0)
        --live;
    if (live == 0 && committed && !ended) {
        // Everything it animated was taken over: report now (on a later turn), not at its end.
        RunLoop::main().cancel(timer);
        auto self = shared_from_this();
        timer = RunLoop::main().post([self] { self->runOut(); });
    }
}

void AnimationTransaction::viewGone(View* view) { views.erase(std::remove(views.begin(), views.end(), view), views.end()); }

void AnimationTransaction::runOut()
{
    if (ended)
        return;
    ended = true;
    --liveCount();
    auto self = shared_from_this();  // views drop their references below
    // Iterates a copy, since ending a view's animations may call back into viewGone and erase from
    // views.
    auto copy = views;
    for (View* v : copy)
        v->endAnimations(true, this);
    views.clear();
    View::markDisplayChanged();
    if (completion) {
        // Moved out before the call, so the completion runs at most once.
        auto done = std::move(completion);
        done(finished);
    }
}

namespace {
std::shared_ptr<AnimationTransaction> current()
{
    auto& open = openAnimationBlocks();
    return open.empty() ? nullptr : open.back();
}

// Bits are tested in this order, so EaseIn together with EaseOut picks EaseIn, and no curve bit
// gives EaseInOut.
AnimationCurve curveOf(unsigned options)
{
    if (options & AnimationOptionCurveLinear)
        return AnimationCurve::Linear;
    if (options & AnimationOptionCurveEaseIn)
        return AnimationCurve::EaseIn;
    if (options & AnimationOptionCurveEaseOut)
        return AnimationCurve::EaseOut;
    return AnimationCurve::EaseInOut;
}
}  // namespace

void ViewAnimation::begin(const std::string& name)
{
    auto tx = std::make_shared<AnimationTransaction>();
    tx->name = name;
    openAnimationBlocks().push_back(std::move(tx));
}

void ViewAnimation::setDuration(double seconds)
{
    // Does nothing when no block is open or the top is withoutAnimation's null marker; negative
    // values become 0.
    if (auto tx = current())
        tx->duration = std::max(0.0, seconds);
}

void ViewAnimation::setDelay(double seconds)
{
    if (auto tx = current())
        tx->delay = std::max(0.0, seconds);
}

void ViewAnimation::setCurve(AnimationCurve curve)
{
    if (auto tx = current())
        tx->curve = curve;
}

void ViewAnimation::setCompletion(Completion completion)
{
    if (auto tx = current())
        tx->completion = std::move(completion);
}

void ViewAnimation::commit()
{
    auto& open = openAnimationBlocks();
    if (open.empty())
        return;
    // A null top entry is popped without anything being committed.
    auto tx = std::move(open.back());
    open.pop_back();
    if (tx)
        tx->commit();
}

void ViewAnimation::animate(double duration, double delay, unsigned options, const std::function<void()>& changes,
                            Completion completion)
{
    begin("");
    auto tx = current();
    tx->duration = std::max(0.0, duration);
    tx->delay = std::max(0.0, delay);
    tx->curve = curveOf(options);
    tx->allowInteraction = (options & AnimationOptionAllowUserInteraction) != 0;
    tx->completion = std::move(completion);
    // Runs synchronously while this block is on top, so changes made inside belong to it.
    if (changes)
        changes();
    commit();
}

void ViewAnimation::animate(double duration, const std::function<void()>& changes, Completion completion)
{
    animate(duration, 0, AnimationOptionNone, changes, std::move(completion));
}

void ViewAnimation::withoutAnimation(const std::function<void()>& changes)
{
    // The null marker makes current() return null for everything changes does.
    openAnimationBlocks().push_back(nullptr);
    if (changes)
        changes();
    openAnimationBlocks().pop_back();
}

bool ViewAnimation::anyRunning() { return AnimationTransaction::liveCount() > 0; }

int ViewAnimation::runningCount() { return AnimationTransaction::liveCount(); }

}  // namespace platform
