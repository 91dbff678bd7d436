/*
 * Tests a paging scroll view under a virtual clock. Each test sets offsets or content sizes from
 * code, or sends touches through TestDriver and Window, then checks three things: the offset, the
 * delegate calls recorded by Log, and the touches that reached Content. SetUp builds a 320x480
 * window holding a 320x480 scroll view whose content is five screens (2400 points) tall, with
 * paging on and Log as its delegate. driver.advance moves the virtual clock, so animations and
 * deceleration run before the checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/TestLoop.h"

using namespace platform;
using testing_support::VirtualLoopTest;

namespace {

// Logs delegate calls; a run of DidScroll calls shows as one "scroll".
class Log : public ScrollViewDelegate {
public:
    // Delegate calls in order, each as a short name. Tests compare the whole vector with an
    // expected Events list, so any extra or missing call fails.
    std::vector<std::string> events;
    void add(const std::string& e)
    {
        // Collapses consecutive DidScroll calls so tests do not depend on how many frames a motion
        // takes. A scroll after some other event still counts: scroll, didEndDragging, scroll is
        // logged as three entries.
        if (e == "scroll" && !events.empty() && events.back() == "scroll")
            return;
        events.push_back(e);
    }
    void scrollViewDidScroll(ScrollView&) override { add("scroll"); }
    void scrollViewWillBeginDragging(ScrollView&) override { add("willBeginDragging"); }
    // The bool picks the name, so expected lists show whether the view went on to decelerate after
    // the finger lifted.
    void scrollViewDidEndDragging_willDecelerate(ScrollView&, bool d) override
    {
        add(d ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { add("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { add("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { add("didEndScrollingAnimation"); }
};

// Fills the scroll view's content and records the touch callbacks it gets. Tests use it to see
// whether a touch ended normally or was cancelled when a drag took over.
class Content : public View {
public:
    using View::View;
    std::vector<std::string> touches;
    void touchesBegan(const TouchSet&) override { touches.push_back("began"); }
    void touchesEnded(const TouchSet&) override { touches.push_back("ended"); }
    void touchesCancelled(const TouchSet&) override { touches.push_back("cancelled"); }
};

class ScrollViewTest : public VirtualLoopTest {
protected:
    void SetUp() override
    {
        window.makeKeyAndVisible();
        // With 2400 points of content in a 480-point view, offsets run from 0 to 1920. Paging
        // makes drags settle on multiples of 480.
        scroll->setContentSize({320, 480 * 5});
        scroll->setPagingEnabled(true);
        scroll->setDelegate(log);
        scroll->addSubview(content);
        window.addSubview(scroll);
    }
    Window window{Rect{0, 0, 320, 480}};
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect{0, 0, 320, 480});
    std::shared_ptr<Content> content = std::make_shared<Content>(Rect{0, 0, 320, 480 * 5});
    std::shared_ptr<Log> log = std::make_shared<Log>();
    // Sends taps and drags to the window and advances the virtual clock.
    TestDriver driver{&window};
    using Events = std::vector<std::string>;
};

}  // namespace

TEST_F(ScrollViewTest, OffsetsSetFromCodeReportNoEndOfScroll)
{
    scroll->setContentOffset({0, 480});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 480}));
    // A direct set reports DidScroll but no end-of-scroll call, and advancing the clock shows that
    // none follows later either.
    driver.advance(1);
    EXPECT_EQ(log->events, (Events{"scroll"}));

    log->events.clear();
    // An animated set reports only as frames run. The halfway check shows the offset passes
    // through values between 480 and 960.
    scroll->setContentOffset({0, 960}, true);
    EXPECT_EQ(log->events, Events{}) << "nothing from the call itself";
    driver.advance(ScrollView::kAnimationDuration / 2);
    EXPECT_GT(scroll->contentOffset().y, 480);
    EXPECT_LT(scroll->contentOffset().y, 960);
    // The extra second is expected to outlast the animation, so the final offset and the end call
    // are both in place.
    driver.advance(1);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 960}));
    EXPECT_EQ(log->events, (Events{"scroll", "didEndScrollingAnimation"}));

    log->events.clear();
    // Neither call changes the offset, so neither starts an animation or reports anything.
    scroll->setContentOffset({0, 960}, true);  // already there
    scroll->scrollRectToVisible({0, 1000, 320, 100}, true);  // already visible
    driver.advance(1);
    EXPECT_EQ(log->events, Events{});

    // The rect's bottom edge, 1900 + 100 = 2000, is brought to the view's bottom, which gives
    // offset 2000 - 480 = 1520. Unanimated, it applies at once.
    scroll->scrollRectToVisible({0, 1900, 320, 100}, false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 2000 - 480}));

    // An animation overtaken by an offset set from code ends silently.
    log->events.clear();
    scroll->setContentOffset({0, 0}, true);
    driver.advance(0.1);
    // Setting 480 after 0.1 s of the animation towards 0 replaces that animation. The offset stays
    // at 480 and no didEndScrollingAnimation is logged.
    scroll->setContentOffset({0, 480});
    driver.advance(1);
    EXPECT_EQ(log->events, (Events{"scroll"}));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 480}));
}

TEST_F(ScrollViewTest, ContentThatShrinksPullsTheOffsetBackWithinIt)
{
    scroll->setContentOffset({0, 480 * 4});
    log->events.clear();
    // Three screens make the maximum offset 1440 - 480 = 960, so 1920 is pulled back to 960 with
    // one DidScroll.
    scroll->setContentSize({320, 480 * 3});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 480 * 2}));
    EXPECT_EQ(log->events, (Events{"scroll"}));
    // Content shorter than the view leaves 0 as the only offset.
    scroll->setContentSize({320, 0});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    scroll->setContentSize({320, 480 * 5});  // growing leaves it where it is
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));

    // A deceleration under way ends within the new content, and still reports its end.
    scroll->setContentOffset({0, 480 * 3});
    // A 300-point flick in 0.1 s from offset 1440 leaves the view decelerating. ASSERT stops the
    // test otherwise, because the rest depends on it.
    driver.drag({160, 400}, {160, 100}, 0.1, 5);
    ASSERT_TRUE(scroll->isDecelerating());
    log->events.clear();
    // The new maximum offset is 960 - 480 = 480, so the motion under way must stop there and still
    // report its end.
    scroll->setContentSize({320, 480 * 2});
    driver.advance(1);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 480}));
    EXPECT_EQ(log->events.back(), "didEndDecelerating");
}

TEST_F(ScrollViewTest, DragsSettleOnPagesInThePlatformsOrder)
{
    // distance and seconds set the drag's speed. hold is passed as drag's last argument and is
    // nonzero only in the slow cases.
    struct Case {
        const char* what;
        double distance;  // finger moves up by this much
        double seconds;
        double hold;
        double expectedY;
        Events expected;
    };
    // In every case below, even a spring back, the view decelerates to a page after release, so
    // each list ends with didEndDecelerating.
    Events thrown{"willBeginDragging", "scroll", "didEndDragging(decelerate)", "willBeginDecelerating", "scroll",
                  "didEndDecelerating"};
    // Half a page is 240: a 200-point drag stays under it and returns to 0, while 300 passes it
    // and settles at 480. The fast 450-point throw still stops at 480, not 960.
    std::vector<Case> cases = {
        {"a quick short flick turns the page", 100, 0.1, 0, 480, thrown},
        {"a slow drag under half a page springs back", 200, 0.5, 0.3, 0, thrown},
        {"a slow drag past half a page moves on", 300, 0.5, 0.3, 480, thrown},
        {"a long fast throw moves only one page", 450, 0.1, 0, 480, thrown},
        // Released within half a point of the next page: it still reports its end.
        {"a slow drag of a whole page settles there", 479.7, 1.0, 0.3, 480, thrown},
    };
    for (auto& c : cases) {
        // Each case starts at offset 0 with empty logs so cases do not affect one another. The
        // DidScroll from this reset is cleared on the next line.
        scroll->setContentOffset({0, 0});
        log->events.clear();
        content->touches.clear();
        // The finger starts at y 460 and moves up by distance, which raises the offset. The touch
        // begins on Content and is cancelled once the scroll view treats it as a drag.
        driver.drag({160, 460}, {160, 460 - c.distance}, c.seconds, 10, c.hold);
        driver.advance(1);
        EXPECT_EQ(scroll->contentOffset(), (Point{0, c.expectedY})) << c.what;
        EXPECT_EQ(log->events, c.expected) << c.what;
        EXPECT_EQ(content->touches, (std::vector<std::string>{"began", "cancelled"})) << c.what;
    }
}

TEST_F(ScrollViewTest, DragsWithoutPagingStopWhereTheFingerStops)
{
    scroll->setPagingEnabled(false);
    // Without paging, a 150-point drag followed by a hold leaves the offset at 150 with no
    // deceleration, so didEndDragging carries no decelerate flag.
    driver.drag({160, 400}, {160, 250}, 0.5, 10, 0.3);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 150}));
    EXPECT_EQ(log->events, (Events{"willBeginDragging", "scroll", "didEndDragging"}));
    EXPECT_FALSE(scroll->isDecelerating());

    // A throw carries on and stops within the content.
    log->events.clear();
    // The same 300-point motion in 0.1 s decelerates. After 3 s it has carried past 450 but not
    // beyond maximumOffset.
    driver.drag({160, 400}, {160, 100}, 0.1, 10);
    EXPECT_TRUE(scroll->isDecelerating());
    driver.advance(3);
    EXPECT_GT(scroll->contentOffset().y, 450);
    EXPECT_LE(scroll->contentOffset().y, scroll->maximumOffset().y);
    EXPECT_EQ(log->events.back(), "didEndDecelerating");

    // The motion that begins a drag moves the content already.
    scroll->setContentOffset({0, 0});
    log->events.clear();
    // With manual touches, a 30-point move both begins the drag and shifts the offset by the full
    // 30.
    auto first = window.touchDown({160, 400});
    window.touchMove(first, {160, 370});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 30}));
    EXPECT_EQ(log->events, (Events{"willBeginDragging", "scroll"}));
    window.touchUp(first, {160, 370});
    // Lets any remaining motion finish before the next part.
    driver.advance(2);

    // Dragging past the top stretches at half speed, then springs back inside.
    scroll->setContentOffset({0, 0});
    auto id = window.touchDown({160, 100});
    // The finger moves down 200 points (from 100 to 300) in 20-point steps, pulling above the top.
    // At half speed the offset reaches -100.
    for (double y = 120; y <= 300; y += 20) {
        driver.advance(0.05);
        window.touchMove(id, {160, y});
    }
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -100}));
    // A pause, then the lift, then two seconds for the spring back to finish at 0.
    driver.advance(0.3);
    window.touchUp(id, {160, 300});
    driver.advance(2);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
}

TEST_F(ScrollViewTest, TapsReachTheContentAndSmallContentDoesNotScroll)
{
    // A tap is not a drag: the content gets began and ended, and the delegate hears nothing.
    driver.tap({100, 100});
    EXPECT_EQ(content->touches, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(log->events, Events{});

    // Content as tall as the view leaves nothing to scroll. A 300-point drag then moves nothing,
    // starts no drag, and the content's touch ends instead of being cancelled.
    scroll->setContentSize({320, 480});
    content->touches.clear();
    driver.drag({160, 400}, {160, 100}, 0.2);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(log->events, Events{});
    EXPECT_EQ(content->touches, (std::vector<std::string>{"began", "ended"}));
    // Content is the only subview.
    EXPECT_EQ(scroll->subviews().size(), 1u) << "no views of its own among the subviews";
}
