/*
 * Tests how touches travel through a view tree under a 320x480 window. It covers hit testing,
 * unhandled touches climbing to a view controller, and gesture recognisers that watch touches
 * aimed at their view's subviews. Recorder views log their callbacks by name into a shared vector
 * and either keep touches or forward them to View's handlers; RecordingController logs what
 * reaches the controller. Tests call the window's touchDown, touchMove, touchUp and touchCancel
 * directly and compare the log with the expected order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/TestLoop.h"

using namespace platform;
using testing_support::VirtualLoopTest;

namespace {

// Records the touches it takes; passes them on unless told to swallow them.
class Recorder : public View {
public:
    // log is held by reference, so the vector must outlive the view. With swallow true a touch
    // stops here; with false it goes on to View's handler.
    Recorder(std::string name, std::vector<std::string>& log, Rect frame, bool swallow = true)
        : View(frame), name_(std::move(name)), log_(log), swallow_(swallow)
    {
    }
    void touchesBegan(const TouchSet& t) override
    {
        log_.push_back(name_ + ".began");
        if (!swallow_)
            View::touchesBegan(t);
    }
    // Moves are forwarded but not logged, so logs hold only began, ended and cancelled.
    void touchesMoved(const TouchSet& t) override
    {
        if (!swallow_)
            View::touchesMoved(t);
    }
    void touchesEnded(const TouchSet& t) override
    {
        log_.push_back(name_ + ".ended");
        if (!swallow_)
            View::touchesEnded(t);
    }
    void touchesCancelled(const TouchSet& t) override
    {
        log_.push_back(name_ + ".cancelled");
        if (!swallow_)
            View::touchesCancelled(t);
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    bool swallow_;
};

class RecordingController : public ViewController {
public:
    // The controller also holds the log by reference and logs only began and ended.
    explicit RecordingController(std::vector<std::string>& log) : log_(log) {}
    void touchesBegan(const TouchSet&) override { log_.push_back("controller.began"); }
    void touchesEnded(const TouchSet&) override { log_.push_back("controller.ended"); }

private:
    std::vector<std::string>& log_;
};

class TouchTest : public VirtualLoopTest {
protected:
    // Down and up at the same point, with no move and no virtual time between them.
    void tap(Point p)
    {
        auto id = window.touchDown(p);
        window.touchUp(id, p);
    }
    Window window{Rect{0, 0, 320, 480}};
    std::vector<std::string> log;
};

}  // namespace

TEST_F(TouchTest, HitTestingSkipsViewsThatCannotTakeTouches)
{
    auto back = std::make_shared<Recorder>("back", log, Rect{0, 0, 320, 480});
    auto front = std::make_shared<Recorder>("front", log, Rect{0, 0, 100, 100});
    auto child = std::make_shared<Recorder>("child", log, Rect{10, 10, 20, 20});
    window.addSubview(back);
    window.addSubview(front);
    front->addSubview(child);

    // at defaults to (15, 15), inside child (10 to 30) and within front. Each case makes one
    // change to a tree restored just before it.
    struct Case {
        const char* what;
        std::function<void()> change;
        View* expected;
        Point at{15, 15};
    };
    // Alpha 0.009 is too little to be hit and 0.01 is enough, so the cut-off lies between them. A
    // child moved to (150, 150) lies outside front's 100x100 bounds and is not hit there. With the
    // window not interactive, nothing is hit at all.
    std::vector<Case> cases = {
        {"front child", [] {}, child.get()},
        {"hidden child falls through", [&] { child->setHidden(true); }, front.get()},
        {"nearly transparent", [&] { front->setAlpha(0.009); }, back.get()},
        {"alpha just enough", [&] { front->setAlpha(0.01); }, child.get()},
        {"interaction off on an ancestor", [&] { front->setUserInteractionEnabled(false); }, back.get()},
        {"interaction off on the view", [&] { child->setUserInteractionEnabled(false); }, front.get()},
        {"outside the superview's bounds", [&] { child->setFrame({150, 150, 20, 20}); }, back.get(), {155, 155}},
        {"interaction off on the window", [&] { window.setUserInteractionEnabled(false); }, nullptr},
    };
    for (auto& c : cases) {
        // Restores every view to shown, opaque and interactive, so a case sees only its own
        // change.
        for (View* v : {static_cast<View*>(&window), static_cast<View*>(back.get()), static_cast<View*>(front.get()),
                        static_cast<View*>(child.get())}) {
            v->setHidden(false);
            v->setAlpha(1);
            v->setUserInteractionEnabled(true);
        }
        child->setFrame({10, 10, 20, 20});
        c.change();
        EXPECT_EQ(window.hitTest(c.at), c.expected) << c.what;
    }
}

TEST_F(TouchTest, UnhandledTouchesClimbToTheController)
{
    auto controller = std::make_shared<RecordingController>(log);
    window.setRootViewController(controller);
    auto passer = std::make_shared<Recorder>("passer", log, Rect{0, 0, 50, 50}, false);
    auto middle = std::make_shared<View>(Rect{0, 0, 100, 100});
    middle->addSubview(passer);
    controller->view()->addSubview(middle);
    auto swallower = std::make_shared<Recorder>("swallower", log, Rect{200, 200, 50, 50});
    controller->view()->addSubview(swallower);

    // At (10, 10) passer logs and forwards; middle, a plain View, passes the touch on, and the
    // controller logs next. swallower at (210, 210) keeps its touches, so the controller sees none
    // of them.
    tap({10, 10});
    tap({210, 210});
    EXPECT_EQ(log, (std::vector<std::string>{"passer.began", "controller.began", "passer.ended", "controller.ended",
                                             "swallower.began", "swallower.ended"}));
}

TEST_F(TouchTest, TapRecogniserOnAnAncestorSeesTapsButNotDrags)
{
    auto holder = std::make_shared<View>(Rect{0, 0, 320, 480});
    auto page = std::make_shared<Recorder>("page", log, Rect{0, 0, 320, 480});
    holder->addSubview(page);
    window.addSubview(holder);
    int taps = 0;
    Point where;
    // The location is read in page's coordinates, which match the window's here because holder and
    // page both sit at the origin.
    auto tapper = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
        ++taps;
        where = g.locationIn(page.get());
    });
    holder->addGestureRecognizer(tapper);

    tap({30, 40});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(where, (Point{30, 40}));
    // Recognising the tap cancels the touch on page, so page gets cancelled instead of ended.
    EXPECT_EQ(log, (std::vector<std::string>{"page.began", "page.cancelled"}));

    log.clear();
    // A 50-point move means this is no tap: the recogniser does not fire and page's touch ends
    // normally.
    auto id = window.touchDown({30, 40});
    window.touchMove(id, {30, 90});
    window.touchUp(id, {30, 90});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"page.began", "page.ended"}));
}

TEST_F(TouchTest, PanReportsStatesTranslationAndWinsOverTap)
{
    auto board = std::make_shared<Recorder>("board", log, Rect{0, 0, 300, 300});
    window.addSubview(board);
    std::vector<GestureState> states;
    std::vector<Point> translations;
    // Records the state and the translation at every callback.
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        states.push_back(g.state());
        translations.push_back(static_cast<PanGestureRecognizer&>(g).translationIn(board.get()));
    });
    int taps = 0;
    board->addGestureRecognizer(pan);
    board->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));

    auto id = window.touchDown({50, 50});
    // The move to x 70 then begins the pan.
    window.touchMove(id, {53, 50});  // under the threshold: nothing yet
    EXPECT_TRUE(states.empty());
    window.touchMove(id, {70, 50});
    window.touchMove(id, {90, 60});
    window.touchUp(id, {90, 60});
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Changed, GestureState::Ended}));
    // (90, 60) minus the down point (50, 50) gives (40, 10).
    EXPECT_EQ(translations.back(), (Point{40, 10}));  // from where the finger went down
    // Once the pan is recognised, the tap does not fire and board's touch is cancelled.
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"board.began", "board.cancelled"}));

    // A cancelled touch cancels a pan that had begun.
    states.clear();
    id = window.touchDown({50, 50});
    window.touchMove(id, {80, 50});
    // Cancelling after the pan began reports Cancelled, not Ended.
    window.touchCancel(id);
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Cancelled}));
}
