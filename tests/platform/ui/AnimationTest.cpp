/*
 * Checks the view animation API against the virtual clock. Model values such as frame, alpha and
 * center take their new value at once, while presentation() moves from the old value to the new
 * one as time advances. Completions report whether an animation ran to its end. The fixture keeps
 * a 100 by 100 view inside a 320 by 480 parent, so removing the view from its superview can be
 * tested.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "tests/support/TestLoop.h"

using namespace platform;
using testing_support::VirtualLoopTest;

class AnimationTest : public VirtualLoopTest {
protected:
    std::shared_ptr<View> parent = std::make_shared<View>(Rect{0, 0, 320, 480});
    std::shared_ptr<View> view = std::make_shared<View>(Rect{0, 0, 100, 100});
    void SetUp() override { parent->addSubview(view); }
};

TEST_F(AnimationTest, NamedBlockSetsTheModelAtOnceAndThePresentationFollowsTheClock)
{
    bool done = false;
    ViewAnimation::begin("bannerAdDown");
    ViewAnimation::setDuration(0.6);
    ViewAnimation::setCurve(AnimationCurve::Linear);
    ViewAnimation::setCompletion([&](bool finished) { done = finished; });
    view->setFrame({0, 60, 100, 100});
    view->setAlpha(0);
    ViewAnimation::commit();

    EXPECT_EQ(view->frame(), (Rect{0, 60, 100, 100}));
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->presentation().frame(), (Rect{0, 0, 100, 100}));
    advance(0.3);
    // Linear over 0.6 s: at 0.3 s y has gone half of the way from 0 to 60, which is 30, and alpha
    // half of the way from 1 to 0.
    EXPECT_NEAR(view->presentation().frame().y(), 30, 1e-4);
    EXPECT_NEAR(view->presentation().alpha, 0.5, 1e-4);
    EXPECT_FALSE(done);
    EXPECT_TRUE(ViewAnimation::anyRunning());
    advance(0.3);
    EXPECT_TRUE(done);
    EXPECT_FALSE(view->hasAnimations());
    EXPECT_EQ(view->presentation().frame(), view->frame());
}

TEST_F(AnimationTest, CompletionsReportHowTheAnimationEnded)
{
    struct Case {
        const char* what;
        std::function<void()> afterStart;
        bool expectFinished;
        double expectAt;  // seconds after the start
    };
    // expectAt is when the completion runs, counted from the start: 0.4 for a normal end and 0
    // when something cuts the animation short right away.
    std::vector<Case> cases = {
        {"runs to its end", [] {}, true, 0.4},
        {"same property animated again", [&] { ViewAnimation::animate(1.0, [&] { view->setAlpha(1); }); }, false, 0.0},
        {"same property set without animation", [&] { view->setAlpha(0.7); }, false, 0.0},
        {"view removed from its superview", [&] { view->removeFromSuperview(); }, false, 0.0},
        {"another property animated", [&] { ViewAnimation::animate(1.0, [&] { view->setCenter({5, 5}); }); }, true, 0.4},
    };
    for (auto& c : cases) {
        // Each case puts the view back in the parent at alpha 1, since some cases remove it or
        // change its alpha.
        parent->addSubview(view);
        view->setAlpha(1);
        std::optional<bool> finished;
        double at = -1;
        double start = loop().now();
        ViewAnimation::animate(0.4, 0, AnimationOptionNone, [&] { view->setAlpha(0); }, [&](bool f) {
            finished = f;
            at = loop().now() - start;
        });
        c.afterStart();
        EXPECT_FALSE(finished.has_value()) << c.what << ": never reported from the call itself";
        advance(2);
        ASSERT_TRUE(finished.has_value()) << c.what;
        EXPECT_EQ(*finished, c.expectFinished) << c.what;
        EXPECT_NEAR(at, c.expectAt, 1e-4) << c.what;
    }
}

TEST_F(AnimationTest, BlockAnimationsWithoutTheOptionKeepTouchesAway)
{
    Window window({0, 0, 320, 480});
    window.addSubview(parent);
    ViewAnimation::animate(0.3, 0, AnimationOptionNone, [&] { view->setAlpha(0.5); });
    // While the animation without the option runs, hit testing skips the animating view and
    // returns its parent.
    EXPECT_EQ(window.hitTest({10, 10}), parent.get());
    advance(0.3);
    EXPECT_EQ(window.hitTest({10, 10}), view.get());

    ViewAnimation::animate(0.3, 0, AnimationOptionAllowUserInteraction, [&] { view->setAlpha(1); });
    EXPECT_EQ(window.hitTest({10, 10}), view.get());
}

TEST_F(AnimationTest, DelayAndAnEmptyBlock)
{
    ViewAnimation::animate(1.0, 0.5, AnimationOptionCurveLinear, [&] { view->setCenter({150, 50}); });
    advance(0.5);
    // During the 0.5 s delay the centre still reads its start of (50, 50); halfway through the
    // linear second it is at x 100.
    EXPECT_EQ(view->presentation().center, (Point{50, 50}));
    advance(0.5);
    EXPECT_NEAR(view->presentation().center.x, 100, 1e-4);

    int calls = 0;
    // An empty block still calls the completion with finished true, but only on a later turn.
    ViewAnimation::animate(1.0, [] {}, [&](bool f) { calls += f ? 1 : 100; });
    EXPECT_EQ(calls, 0);
    runUntilIdle();
    EXPECT_EQ(calls, 1);
}

TEST_F(AnimationTest, CrossfadeEndsOnTheClockOrUnfinishedWhenTheViewLeaves)
{
    std::optional<bool> finished;
    view->addCrossfadeTransition(1.0, [&](bool f) { finished = f; });
    advance(0.25);
    ASSERT_TRUE(view->transition().has_value());
    EXPECT_NEAR(view->transition()->progress, 0.25, 1e-4);
    advance(0.75);
    EXPECT_EQ(finished, std::optional<bool>(true));
    EXPECT_FALSE(view->transition().has_value());

    finished.reset();
    view->addCrossfadeTransition(1.0, [&](bool f) { finished = f; });
    // Removing the view ends the crossfade, and the completion reports it unfinished.
    view->removeFromSuperview();
    advance(2);
    EXPECT_EQ(finished, std::optional<bool>(false));
}
