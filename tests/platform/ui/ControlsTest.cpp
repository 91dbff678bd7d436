/*
 * Exercises the basic controls on a 320 by 480 window with a virtual-loop driver: how a button
 * picks its picture, title and colour from its state flags, when its actions fire, activity
 * indicator sizes and auto-hiding, label measuring and wrapping, and when a segmented control
 * reports a change. Controls that need touches are added to the window so TestDriver can hit-test
 * them; the others are used on their own.
 */
#include <gtest/gtest.h>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/TestLoop.h"

using namespace platform;
using testing_support::VirtualLoopTest;

class ControlsTest : public VirtualLoopTest {
protected:
    Window window{Rect{0, 0, 320, 480}};
    TestDriver driver{&window};
};

TEST_F(ControlsTest, ButtonShowsThePictureAndTitleOfItsState)
{
    // Three distinct images; only pointer identity is compared, so their content does not matter.
    auto normal = std::make_shared<Image>(10, 10, 1), selected = std::make_shared<Image>(10, 10, 1),
         pressed = std::make_shared<Image>(10, 10, 1);
    Button b({0, 0, 50, 50});
    b.setImage(normal);
    // Nothing is set for the highlighted or disabled states at first, which the cases below rely
    // on to show the fallbacks.
    b.setImage(selected, ControlState::Selected);
    b.setTitle("Play");
    b.setTitle("Pause", ControlState::Selected);
    b.setTitleColor(Color::black());

    struct Case {
        bool selected, highlighted, enabled;
        ImagePtr image;
        const char* title;
    };
    for (const Case& c : std::vector<Case>{
             {false, false, true, normal, "Play"},
             {true, false, true, selected, "Pause"},
             {true, true, true, selected, "Pause"},  // nothing set for pressed: the selected look stays
             {false, false, false, normal, "Play"},  // nothing set for disabled: the normal look
         }) {
        // Enabled is set first because, as the check after the loop shows, a disabled button does
        // not take on the highlighted look.
        b.setEnabled(c.enabled);
        b.setSelected(c.selected);
        b.setHighlighted(c.highlighted);
        EXPECT_EQ(b.currentImage(), c.image);
        EXPECT_EQ(b.currentTitle(), c.title);
        EXPECT_EQ(b.currentTitleColor(), Color::black());
    }
    b.setImage(pressed, ControlState::Highlighted);
    // The button is still in the last case's state: disabled and not selected.
    EXPECT_EQ(b.currentImage(), normal) << "disabled buttons are never pressed";
    b.setEnabled(true);
    // Re-enabled and pressed, it now shows the image just set for the highlighted state.
    b.setHighlighted(true);
    EXPECT_EQ(b.currentImage(), pressed);
}

TEST_F(ControlsTest, ButtonActsOnTouchUpInsideOnly)
{
    auto b = std::make_shared<Button>(Rect{100, 100, 40, 40});
    window.addSubview(b);
    int presses = 0;
    View* sender = nullptr;
    // Keeps the sender to check the callback is handed the button itself.
    b->addAction(ControlEvent::TouchUpInside, [&](View* s) {
        ++presses;
        sender = s;
    });
    driver.tap({120, 120});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(sender, b.get());
    // The highlight set while the finger was down is cleared when it lifts.
    EXPECT_FALSE(b->isHighlighted());

    // Starts inside the 100 to 140 square but ends far outside it, so no TouchUpInside fires.
    driver.drag({120, 120}, {300, 400});  // lifted far away
    EXPECT_EQ(presses, 1);

    b->setEnabled(false);
    driver.tap({120, 120});
    EXPECT_EQ(presses, 1);

    b->setEnabled(true);
    b->setHidden(true);
    // With the only button hidden, tapButton finds nothing and reports false.
    EXPECT_FALSE(driver.tapButton("x"));
    driver.tap({120, 120});
    EXPECT_EQ(presses, 1);

    // An action that removes its own button is safe.
    b->setHidden(false);
    // Both actions run on the next tap: the first counts it, this one removes the button.
    b->addAction(ControlEvent::TouchUpInside, [&](View* s) { s->removeFromSuperview(); });
    View* raw = b.get();
    // The window's subview list becomes the only owner, so removing the button inside its own
    // action drops its last reference mid-dispatch.
    b.reset();
    driver.tap({120, 120});
    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(window.subviews().empty());
    (void)raw;
}

TEST_F(ControlsTest, ActivityIndicatorSizesAndHiding)
{
    ActivityIndicator large(ActivityIndicatorStyle::WhiteLarge);
    ActivityIndicator small(ActivityIndicatorStyle::White);
    EXPECT_EQ(large.frame().size, (Size{37, 37}));
    EXPECT_EQ(small.frame().size, (Size{20, 20}));
    large.setCenter({100, 100});
    // The centre at 100 minus half of 37 puts the origin at 81.5 on both axes.
    EXPECT_EQ(large.frame(), (Rect{81.5, 81.5, 37, 37}));

    // A new indicator is stopped, and with hidesWhenStopped on that means hidden.
    EXPECT_TRUE(large.isHidden());
    large.startAnimating();
    EXPECT_FALSE(large.isHidden());
    EXPECT_TRUE(large.isAnimating());
    large.stopAnimating();
    EXPECT_TRUE(large.isHidden());

    large.setHidesWhenStopped(false);
    // Turning hidesWhenStopped off shows the stopped indicator at once.
    EXPECT_FALSE(large.isHidden());
    large.startAnimating();
    large.stopAnimating();
    EXPECT_FALSE(large.isHidden());
}

TEST_F(ControlsTest, LabelsSizeToTheirText)
{
    Label label({60, 0, 10, 10});
    label.setFont(Font::named("Trebuchet MS", 18));  // not on the machine: falls back, still measures
    label.setText("Abstract");
    label.sizeToFit();
    Size one = measureText("Abstract", label.font());
    EXPECT_GT(one.width, 0);
    // sizeToFit keeps the origin and takes the measured size exactly.
    EXPECT_EQ(label.frame(), (Rect{60, 0, one.width, one.height}));

    Label wrapped({0, 0, 80, 10});
    // Zero lines means no limit: the width stays within 80 and the height grows.
    wrapped.setNumberOfLines(0);
    wrapped.setText("a much longer text than fits on one line");
    wrapped.sizeToFit();
    EXPECT_LE(wrapped.frame().width(), 80);
    // Taller than one and a half lines, so the text wrapped.
    EXPECT_GT(wrapped.frame().height(), one.height * 1.5);
    EXPECT_FALSE(wrapped.isUserInteractionEnabled());
}

TEST_F(ControlsTest, SegmentedControlReportsOnlyUserChanges)
{
    auto seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"3x3", "4x4", "5x5"});
    seg->setFrame({0, 0, 300, 30});
    window.addSubview(seg);
    int changes = 0;
    seg->addAction(ControlEvent::ValueChanged, [&](View*) { ++changes; });
    // Selection set in code fires no ValueChanged.
    seg->setSelectedSegmentIndex(0);
    EXPECT_EQ(changes, 0);
    // 300 points over 3 segments gives 100 each, so x 250 falls in index 2.
    driver.tap({250, 15});
    EXPECT_EQ(seg->selectedSegmentIndex(), 2);
    EXPECT_EQ(changes, 1);
    driver.tap({250, 15});  // the selected one again
    EXPECT_EQ(changes, 1);
    // Index 7 is past the last of 3 segments, and the selection becomes -1, none.
    seg->setSelectedSegmentIndex(7);
    EXPECT_EQ(seg->selectedSegmentIndex(), -1);
    auto pic = std::make_shared<Image>(4, 4, 1);
    seg->setImage(pic, 1);
    EXPECT_EQ(seg->image(1), pic);
    EXPECT_EQ(seg->numberOfSegments(), 3);
}
