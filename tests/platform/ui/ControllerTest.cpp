/*
 * Checks view controller behaviour on a 320 by 480 window run by a virtual clock: navigation
 * pushes and pops, when a window's root appears, modal presentation, memory warnings and popovers.
 * Each Screen appends a "name.event" string to the fixture's shared log on every lifecycle
 * callback, so a test can compare exact callback order against a Log literal. TestDriver drives
 * the loop: runUntilIdle settles pending work, advance moves virtual time past the transitions,
 * which the tests expect to finish within one second, and tap feeds touches. The log is cleared
 * between phases so each expectation covers only the calls made since.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/TestLoop.h"

using namespace platform;
using testing_support::VirtualLoopTest;

namespace {

// Logs every lifecycle callback as its own name plus a suffix, into a vector it borrows rather
// than owns.
class Screen : public ViewController {
public:
    Screen(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void viewDidLoad() override { log_.push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }
    void viewDidUnload() override { log_.push_back(name_ + ".unload"); }

private:
    std::string name_;
    // A reference, so all screens made by one fixture append to the same vector and their events
    // interleave in call order.
    std::vector<std::string>& log_;
};

class ControllerTest : public VirtualLoopTest {
protected:
    // Binds each new screen to this fixture's log; shared ownership lets the window, navigation
    // stack or presenter keep the screen.
    std::shared_ptr<Screen> screen(const std::string& name) { return std::make_shared<Screen>(name, log); }
    // Declared before window and driver; members are destroyed in reverse order, so the log
    // outlives any screen the window still holds at teardown.
    std::vector<std::string> log;
    Window window{Rect{0, 0, 320, 480}};
    // Takes the window's address, so it is declared after the window and destroyed before it.
    TestDriver driver{&window};
    using Log = std::vector<std::string>;
};

}  // namespace

// Pushes and pops one screen, checking callback order on both sides of each transition, that the
// visible screen fills the window, that a view added directly to the navigation view stays on top,
// and that nothing keeps the popped screen.
TEST_F(ControllerTest, NavigationPushAndPopWithAppearanceAndHostedViews)
{
    auto grid = screen("grid");
    auto nav = std::make_shared<NavigationController>(grid);
    // With the bar hidden the tests can expect every screen's frame to equal the full window
    // bounds.
    nav->setNavigationBarHidden(true);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    driver.runUntilIdle();
    EXPECT_EQ(log, (Log{"grid.load", "grid.willAppear", "grid.didAppear"}));
    EXPECT_EQ(grid->view()->frame(), window.bounds());
    // The bottom 50 points of the window, added as a sibling of the screens inside the navigation
    // view.
    auto banner = std::make_shared<View>(Rect{0, 430, 320, 50});
    nav->view()->addSubview(banner);

    log.clear();
    // Only this weak reference outlives the block, so the navigation stack is the sole owner of
    // the pushed screen until the pop.
    std::weak_ptr<Screen> viewer;
    {
        auto v = screen("viewer");
        viewer = v;
        nav->pushViewController(v, true);
        EXPECT_EQ(v->navigationController(), nav.get());
    }
    // Straight after an animated push only the will-callbacks have run; the did-callbacks wait for
    // the transition to end.
    EXPECT_EQ(log, (Log{"viewer.load", "grid.willDisappear", "viewer.willAppear"}));
    driver.advance(1);
    EXPECT_EQ(log, (Log{"viewer.load", "grid.willDisappear", "viewer.willAppear", "grid.didDisappear",
                        "viewer.didAppear"}));
    EXPECT_EQ(viewer.lock()->view()->frame(), window.bounds());
    // The covered screen's view is taken out of the hierarchy, not just hidden behind the new one.
    EXPECT_EQ(grid->view()->superview(), nullptr);
    EXPECT_EQ(nav->view()->subviews().back(), banner) << "the banner stays above every screen";

    log.clear();
    // The returned pointer is the test's only strong reference; resetting it below lets the weak
    // reference expire.
    auto popped = nav->popViewController(true);
    EXPECT_EQ(popped, viewer.lock());
    popped.reset();
    driver.advance(1);
    // The pop mirrors the push: both will-callbacks first, then both did-callbacks once the
    // transition ends.
    EXPECT_EQ(log, (Log{"viewer.willDisappear", "grid.willAppear", "viewer.didDisappear", "grid.didAppear"}));
    EXPECT_TRUE(viewer.expired()) << "nothing keeps a popped screen";
    // With only the root left, a pop changes nothing and returns null.
    EXPECT_EQ(nav->popViewController(false), nullptr) << "the root stays";
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// A root that shows an alert as it appears needs a key window to show it in: as at launch, the
// root is set first and appears once its window is made key and visible.
TEST_F(ControllerTest, TheRootAppearsOnceItsWindowIsKeyAndVisible)
{
    // Shows an alert from viewWillAppear; the single visible alert below proves the callback ran
    // once the window was key.
    class Prompting : public Screen {
    public:
        using Screen::Screen;
        void viewWillAppear(bool animated) override
        {
            Screen::viewWillAppear(animated);
            AlertView::make("Rate it?", "", nullptr, "Later")->show();
        }
    };
    auto grid = std::make_shared<Prompting>("grid", log);
    window.setRootViewController(grid);
    driver.runUntilIdle();
    // A root set on a window that is not yet visible loads its view but does not appear.
    EXPECT_EQ(log, (Log{"grid.load"}));

    window.makeKeyAndVisible();
    // A repeated call: the log below shows the root still appears only once.
    window.makeKeyAndVisible();
    driver.runUntilIdle();
    EXPECT_EQ(log, (Log{"grid.load", "grid.willAppear", "grid.didAppear"}));
    const auto alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->title(), "Rate it?");
    // visibleAlerts is read through a static call, so the alert is dismissed here to leave nothing
    // shown for later steps.
    alerts.front()->dismissWithClickedButtonIndex(0, false);

    // A root set on a window already on screen appears at once.
    log.clear();
    window.setRootViewController(screen("list"));
    driver.runUntilIdle();
    EXPECT_EQ(log, (Log{"list.load", "list.willAppear", "list.didAppear"}));
}

TEST_F(ControllerTest, ModalPresentationAndDismissal)
{
    auto grid = screen("grid");
    window.setRootViewController(grid);
    driver.runUntilIdle();
    log.clear();

    auto list = screen("list");
    int done = 0;
    // The completion only runs once the transition ends, which the counter checks before and after
    // advancing.
    grid->presentViewController(list, true, [&] { ++done; });
    // The presenter link is set at once, before any animation runs.
    EXPECT_EQ(list->presentingViewController(), grid.get());
    EXPECT_EQ(done, 0);
    driver.advance(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(list->view()->frame(), window.bounds());
    // The presented view goes into the window itself as its topmost subview, not into the
    // presenter's view.
    EXPECT_EQ(window.subviews().back(), list->view());
    // Here the incoming screen's willAppear comes before the presenter's willDisappear, the
    // reverse of the push order above.
    EXPECT_EQ(log, (Log{"list.load", "list.willAppear", "grid.willDisappear", "list.didAppear", "grid.didDisappear"}));

    // Only one at a time from a screen.
    auto other = screen("other");
    // Refused while list is still presented: list stays the presented controller and other is left
    // untouched.
    grid->presentViewController(other, false);
    EXPECT_EQ(grid->presentedViewController(), list);

    log.clear();
    list->dismissViewController(true);  // the presented screen asks its presenter
    list->dismissViewController(true);  // a repeat does nothing
    // The repeated dismissal produced no second set of callbacks, as the log below shows.
    driver.advance(1);
    EXPECT_EQ(list->view()->superview(), nullptr);
    EXPECT_EQ(grid->presentedViewController(), nullptr);
    EXPECT_EQ(log, (Log{"list.willDisappear", "grid.willAppear", "list.didDisappear", "grid.didAppear"}));

    // A screen no longer in the window presents nothing.
    auto gone = screen("gone");
    // Loads the view without ever putting it in a window, so the memory warning below has an
    // off-screen view to drop.
    gone->view();
    // gone is not in a window, so the request is refused outright and other never even loads its
    // view.
    gone->presentViewController(other, true);
    driver.advance(1);
    EXPECT_EQ(other->presentingViewController(), nullptr);
    EXPECT_FALSE(other->isViewLoaded());

    // A memory warning lets go of views that are not on screen.
    log.clear();
    // allControllers is a static list; every live controller gets the warning.
    for (auto& c : ViewController::allControllers())
        c->receiveMemoryWarning();
    // Sorted because the order of allControllers is not part of what is checked.
    std::sort(log.begin(), log.end());
    // list was dismissed and gone was never shown, so both unload; other never loaded and logs
    // nothing; grid is on screen and keeps its view.
    EXPECT_EQ(log, (Log{"gone.unload", "list.unload"}));
    EXPECT_TRUE(grid->isViewLoaded());
}

TEST_F(ControllerTest, PopoverShowsByItsRectKeepsItselfAndClosesOnAnOutsideTap)
{
    // The window is key first, so the root appears as soon as it is set.
    window.makeKeyAndVisible();
    auto grid = screen("grid");
    window.setRootViewController(grid);
    // Spans x 100 to 160 and y 20 to 60 in window coordinates, since grid's view fills the window.
    auto button = std::make_shared<Button>(Rect{100, 20, 60, 40});
    int presses = 0;
    button->addAction(ControlEvent::TouchUpInside, [&](View*) { ++presses; });
    grid->view()->addSubview(button);

    auto list = screen("list");
    std::weak_ptr<PopoverController> weak;
    {
        auto popover = std::make_shared<PopoverController>(list);
        popover->setContentSize({200, 300});
        // The rect is in the button's coordinates: window x 100 to 110, y 20 to 70, and an up
        // arrow puts the panel below it.
        popover->presentFromRect({0, 0, 10, 50}, button.get(), PopoverArrowUp, true);
        weak = popover;
    }
    driver.advance(1);
    auto popover = weak.lock();
    ASSERT_TRUE(popover) << "it keeps itself alive while shown";
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->arrowDirection(), PopoverArrowUp);
    Rect panel = popover->panel()->frame();
    EXPECT_EQ(panel.size, (Size{200, 300}));
    // The button's top at 20 plus the rect's height of 50 puts the rect's bottom at 70; the arrow
    // sits between it and the panel.
    EXPECT_EQ(panel.y(), 20 + 50 + PopoverController::kArrowSize);
    // The content controller's view fills the panel at the content size, with origin zero.
    EXPECT_EQ(list->view()->frame(), (Rect{0, 0, 200, 300}));
    // Drops the test's own strong reference so only the popover's hold on itself remains.
    popover.reset();

    driver.tap({130, 40});  // on the button behind: closes the popover, the button hears nothing
    EXPECT_EQ(presses, 0);
    // Once the closing transition ends the popover lets go of itself and its content view leaves
    // the hierarchy.
    driver.advance(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(list->view()->superview(), nullptr);
    // With no popover left the same tap reaches the button.
    driver.tap({130, 40});
    EXPECT_EQ(presses, 1);
}

// The arrow stands between the panel and the rect it was shown from, its tip toward the rect.
TEST_F(ControllerTest, APopoverPointsAnArrowAtTheRectItCameFrom)
{
    // Tall enough that a rect near the bottom leaves no room below and a down arrow is used.
    Window big{Rect{0, 0, 768, 1024}};
    TestDriver bigDriver{&big};
    auto grid = screen("grid");
    big.setRootViewController(grid);
    // Black makes the green channel low wherever the arrow is not drawn, so above 200 marks arrow
    // pixels and below 60 marks background.
    grid->view()->setBackgroundColor(Color::black());
    struct Case {
        Rect from;
        unsigned arrows;
        double tipY, baseY;  // inside the arrow, near its tip and near its base
    };
    const double a = PopoverController::kArrowSize;
    // Up case: the rect ends at y 58, so the tip is read just below it and the base a little less
    // than an arrow length further down; the down case mirrors this above y 930.
    for (const Case& c : {Case{{100, 8, 10, 50}, PopoverArrowUp, 58 + 2, 58 + a - 1},
                          Case{{379, 930, 10, 40}, PopoverArrowDown, 930 - 2, 930 - a + 1}}) {
        auto popover = std::make_shared<PopoverController>(screen("list"));
        popover->presentFromRect(c.from, grid->view().get(), c.arrows, false);
        bigDriver.advance(1);
        auto frame = Renderer::renderFrame(big, 1);
        // Reads byte 1 of the 4-byte pixel at (x, y); the frame is rendered at scale 1, so points
        // and pixels coincide and rows are stride bytes apart.
        auto green = [&](double x, double y) { return int(frame->pixels()[int(y) * frame->stride() + 4 * int(x) + 1]); };
        const double x = c.from.midX();
        EXPECT_GT(green(x, c.tipY), 200) << "no arrow tip at the rect";
        // An offset of a - 3 from the centre is inside the arrow at its base but outside it near
        // the tip, which shows the arrow narrows toward the rect.
        EXPECT_GT(green(x - a + 3, c.baseY), 200) << "the arrow's base is not as wide as the arrow";
        EXPECT_LT(green(x - a + 3, c.tipY), 60) << "not pointed";
        // Closed unanimated, then the loop is run so the next case starts with no popover shown.
        popover->dismiss(false);
        bigDriver.advance(1);
    }
}
