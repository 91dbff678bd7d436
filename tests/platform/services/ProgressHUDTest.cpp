/*
 * Checks the progress overlay against the virtual clock. addHud makes an overlay covering the host
 * view and adds it, and the tests then move time with advance and look at steps, alpha, progress
 * and the superview. showWhileExecuting takes a step function whose returned number is the delay
 * before its next call and whose nullopt ends the task, after which the overlay fades and leaves
 * its superview.
 */
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "platform/services/ProgressHUD.h"
#include "platform/ui/View.h"
#include "tests/support/TestLoop.h"

using platform::ProgressHUD;

namespace {

class ProgressHUDTest : public testing_support::VirtualLoopTest {
protected:
    std::shared_ptr<ProgressHUD> addHud()
    {
        auto hud = std::make_shared<ProgressHUD>(*host);
        host->addSubview(hud);
        return hud;
    }

    std::shared_ptr<platform::View> host = std::make_shared<platform::View>(platform::Rect{0, 0, 320, 568});
};

TEST_F(ProgressHUDTest, ATaskRunsInStepsOnTheLoopAndTheOverlayLeavesWhenItIsDone)
{
    auto hud = addHud();
    EXPECT_EQ(hud->frame(), host->bounds());
    int steps = 0;
    hud->setMode(platform::ProgressHUDMode::Determinate);
    // Returns a 0.1 second delay until five steps are done; each step sets the progress to
    // steps/5, so the fifth gives 1.0.
    hud->showWhileExecuting([&]() -> std::optional<double> {
        if (steps == 5)
            return std::nullopt;
        hud->setProgress(float(++steps) / 5);
        return 0.1;
    }, true);
    EXPECT_EQ(steps, 0);  // never from inside the call
    EXPECT_EQ(hud->alpha(), 1);
    advance(0.25);
    // By 0.25 s the steps at about 0, 0.1 and 0.2 have run, which makes 3.
    EXPECT_EQ(steps, 3);
    advance(0.3);
    EXPECT_EQ(steps, 5);
    EXPECT_FLOAT_EQ(hud->progress(), 1.0f);
    advance(ProgressHUD::kFadeDuration + 0.1);
    EXPECT_FALSE(hud->isShowing());
    EXPECT_EQ(hud->superview(), nullptr);
}

TEST_F(ProgressHUDTest, HidesAfterTheDelay)
{
    auto hud = addHud();
    hud->setLabelText("Done");
    hud->show(true);
    hud->hide_afterDelay(true, 3.0);
    advance(2.9);
    // At 2.9 s the 3 second delay has not run out, so the overlay is still attached.
    EXPECT_EQ(hud->superview(), host.get());
    advance(0.1 + ProgressHUD::kFadeDuration + 0.05);
    EXPECT_EQ(hud->superview(), nullptr);
}

TEST_F(ProgressHUDTest, AnOverlayThatWentAwayIsNeverTouchedAgain)
{
    int steps = 0;
    {
        auto hud = addHud();
        hud->showWhileExecuting([&steps]() -> std::optional<double> {
            ++steps;
            return 0.01;
        }, false);
        hud->hide_afterDelay(true, 1.0);
        advance(0.05);
        // Removing the overlay while its task and hide timer are pending must stop both, so the
        // step count stays fixed afterward.
        hud->removeFromSuperview();
    }
    const int before = steps;
    advance(2.0);
    EXPECT_EQ(steps, before);
}

}  // namespace
