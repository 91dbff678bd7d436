/*
 * Checks alerts and action sheets in a window driven by TestDriver, which taps points and buttons,
 * finds text and takes screenshots. A full-window button behind everything counts the taps that
 * get through, so each test can show that a shown alert or sheet keeps outside touches to itself.
 * The Answers delegate records clicks, dismissals and sheet choices as text. The tests compare
 * that log with the expected one after moving the virtual clock past fade-outs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/TestLoop.h"

using namespace platform;
using testing_support::VirtualLoopTest;

namespace {

// Logs each delegate call as one string, adding the alert's tag to clicks so a test can tell which
// alert answered.
class Answers : public AlertViewDelegate, public ActionSheetDelegate {
public:
    std::vector<std::string> log;
    void alertView_clickedButtonAtIndex(AlertView& a, int i) override
    {
        log.push_back("clicked " + std::to_string(i) + " tag " + std::to_string(a.tag()));
    }
    void alertView_didDismissWithButtonIndex(AlertView&, int i) override { log.push_back("dismissed " + std::to_string(i)); }
    void actionSheet_clickedButtonAtIndex(ActionSheet&, int i) override { log.push_back("sheet " + std::to_string(i)); }
};

class AlertTest : public VirtualLoopTest {
protected:
    void SetUp() override
    {
        window.makeKeyAndVisible();
        window.addSubview(behind);
        // The button covers the whole window, so any tap that an alert or sheet lets pass raises
        // behindTaps.
        behind->addAction(ControlEvent::TouchUpInside, [this](View*) { ++behindTaps; });
    }
    Window window{Rect{0, 0, 320, 480}};
    std::shared_ptr<Button> behind = std::make_shared<Button>(Rect{0, 0, 320, 480});
    int behindTaps = 0;
    TestDriver driver{&window};
};

}  // namespace

TEST_F(AlertTest, ButtonIndicesAndTheDelegateKeptAliveUntilDismissed)
{
    auto answers = std::make_shared<Answers>();
    std::weak_ptr<Answers> weak = answers;
    // With cancel "Ok" and two others, the cancel button takes index 0 and the others follow from
    // 1, so "Settings" is 2.
    auto alert = AlertView::make("No Internet", "Check your connection", answers, "Ok", {"Retry", "Settings"});
    alert->setTag(7);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->buttonTitle(2), "Settings");
    alert->show();
    auto log = &answers->log;
    // With both local references gone, the shown alert is the only owner of its delegate, and the
    // log pointer stays valid only while the alert keeps it.
    answers.reset();
    alert.reset();
    ASSERT_FALSE(weak.expired()) << "the alert holds its delegate";
    EXPECT_NE(driver.findText("Check your connection"), nullptr);
    std::string shot = testing::TempDir() + "alert.png";
    ASSERT_TRUE(driver.screenshot(shot));
    // More than 1000 bytes indicates a rendered image, not an empty file.
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    std::filesystem::remove(shot);

    driver.tap({10, 10});  // outside the panel: an alert takes it and does nothing
    EXPECT_EQ(behindTaps, 0);
    EXPECT_TRUE(log->empty());

    ASSERT_TRUE(driver.tapButton("Settings"));
    EXPECT_EQ(*log, (std::vector<std::string>{"clicked 2 tag 7"}));
    // A second of virtual time lets the dismissal finish; after that the delegate must be released
    // and the text gone from the screen.
    driver.advance(1);
    EXPECT_TRUE(weak.expired()) << "let go once dismissed";
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(driver.findText("Check your connection"), nullptr);
    driver.tap({10, 10});
    // With the alert gone, the same tap now reaches the button behind.
    EXPECT_EQ(behindTaps, 1);
}

TEST_F(AlertTest, AlertsWithoutCancelOrDelegateAndDismissalFromCode)
{
    // An empty cancel title means no cancel button: its index is -1 and the first other button
    // takes index 0.
    auto plain = AlertView::make("Saved", "", nullptr, "", {"Ok"});
    EXPECT_EQ(plain->cancelButtonIndex(), -1);
    EXPECT_EQ(plain->firstOtherButtonIndex(), 0);
    plain->show();
    EXPECT_TRUE(driver.tapButton("Ok"));
    driver.advance(1);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());

    auto answers = std::make_shared<Answers>();
    auto alert = AlertView::make("Rate", "", answers, "Cancel", {"Rate now"});
    alert->show();
    alert->dismissWithClickedButtonIndex(1, true);
    alert->dismissWithClickedButtonIndex(0, true);  // a repeat does nothing
    driver.advance(1);
    // Dismissing from code reports only the dismissal, and the repeated call on an alert already
    // going away adds nothing.
    EXPECT_EQ(answers->log, (std::vector<std::string>{"dismissed 1"})) << "no click from code";
    EXPECT_FALSE(alert->isVisible());
}

// Two buttons share a row only while both titles fit whole; a longer one stacks them, the other
// button above the cancel button, each as wide as the alert.
TEST_F(AlertTest, TwoButtonsStackWhenATitleDoesNotFitBesideTheOther)
{
    // sideBySide says whether both titles fit whole in one row; the two longer pairs must stack.
    const struct {
        const char* cancel;
        const char* other;
        bool sideBySide;
    } cases[] = {{"Cancel", "Remove", true}, {"Remind Me Later", "Rate It Now", false}, {"No", "Open the Settings Page", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancel);
        auto alert = AlertView::make("Rate HD Wallpapers", "Would you take a moment?", nullptr, c.cancel, {c.other});
        alert->show();
        const Rect cancel = alert->buttonAt(0)->frame();
        const Rect other = alert->buttonAt(1)->frame();
        const double panelWidth = alert->panel()->frame().width();
        if (c.sideBySide) {
            EXPECT_EQ(cancel.y(), other.y());
            EXPECT_LT(cancel.x(), other.x());
        } else {
            // When stacked, the other button ends exactly where the cancel button starts, so the
            // cancel button is at the bottom.
            EXPECT_EQ(other.maxY(), cancel.y());
            EXPECT_EQ(cancel.width(), panelWidth);
            EXPECT_EQ(other.width(), panelWidth);
        }
        for (int i = 0; i < 2; ++i) {
            auto button = alert->buttonAt(i);
            // Whatever the layout, each title must fit inside its own button.
            EXPECT_LT(measureText(button->currentTitle(), button->titleFont()).width, button->frame().width());
        }
        EXPECT_LE(alert->panel()->frame().maxY(), window.bounds().maxY());
        // Dismissing without animation clears the screen for the next case.
        alert->dismissWithClickedButtonIndex(0, false);
    }
}

TEST_F(AlertTest, ActionSheetIndicesAndOutsideTaps)
{
    struct Case {
        const char* what;
        std::string cancel, destructive;
        std::vector<std::string> others;
        int cancelIndex, destructiveIndex;
        std::vector<std::string> titles;
    };
    // Buttons are ordered destructive first, then the others, then cancel last, and the indices
    // follow that order: with "Delete", "Keep" and "Cancel", destructive is 0 and cancel is 2.
    std::vector<Case> cases = {
        {"cancel and others", "Cancel", "", {"Home", "Lock"}, 2, -1, {"Home", "Lock", "Cancel"}},
        {"no cancel", "", "", {"Facebook", "Twitter"}, -1, -1, {"Facebook", "Twitter"}},
        {"destructive first", "Cancel", "Delete", {"Keep"}, 2, 0, {"Delete", "Keep", "Cancel"}},
    };
    for (auto& c : cases) {
        auto answers = std::make_shared<Answers>();
        auto sheet = ActionSheet::make("", answers, c.cancel, c.destructive, c.others);
        EXPECT_EQ(sheet->cancelButtonIndex(), c.cancelIndex) << c.what;
        EXPECT_EQ(sheet->destructiveButtonIndex(), c.destructiveIndex) << c.what;
        std::vector<std::string> titles;
        for (int i = 0; i < sheet->numberOfButtons(); ++i)
            titles.push_back(sheet->buttonTitle(i));
        EXPECT_EQ(titles, c.titles) << c.what;

        sheet->showInView(&window);
        // A tap outside a sheet acts as the cancel button; the delegate gets the cancel index,
        // which is -1 when there is none, and the tap does not reach the button behind.
        driver.tap({160, 10});  // above the sheet
        driver.advance(1);
        EXPECT_EQ(answers->log, (std::vector<std::string>{"sheet " + std::to_string(c.cancelIndex)})) << c.what;
        EXPECT_FALSE(sheet->isVisible()) << c.what;
        EXPECT_EQ(behindTaps, 0) << c.what;
    }

    auto answers = std::make_shared<Answers>();
    auto sheet = ActionSheet::make("", answers, "Cancel", "", {"Home", "Lock"});
    sheet->showInView(&window);
    ASSERT_TRUE(driver.tapButton("Lock"));
    // The click is reported at once, before the fade-out.
    EXPECT_EQ(answers->log, (std::vector<std::string>{"sheet 1"}));
    driver.advance(1);  // past the fade-out, which holds the sheet until it ends
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(AlertTest, ActionSheetOnATabletStandsByItsRect)
{
    // The tablet profile changes how a sheet is placed; Device::reset at the end undoes the change
    // for later tests.
    DeviceProfile tablet = *Device::profileNamed("tablet");
    Device::setCurrent(tablet);
    Window big({0, 0, 768, 1024});
    big.makeKeyAndVisible();
    auto anchor = std::make_shared<View>(Rect{600, 100, 100, 40});
    big.addSubview(anchor);
    auto sheet = ActionSheet::make("", nullptr, "", "", {"Save", "Share"});
    // The rect is in the anchor's coordinates, so in the window it spans y 100 to 140. The panel
    // must start at or below 140, stay on screen and be narrower than half the window.
    sheet->showFromRect({0, 0, 100, 40}, anchor.get(), true);
    Rect panel = sheet->panel()->frame();
    EXPECT_GE(panel.y(), 140);
    EXPECT_LE(panel.maxX(), 768);
    EXPECT_LT(panel.width(), 768 / 2);
    Device::reset();
}

// Whatever lies behind a sheet must not show through its buttons: a button's pixels are the same
// over a white and over a black screen (the dimmed backdrop aside), in every style.
TEST_F(AlertTest, NothingBehindASheetShowsThroughItsButtons)
{
    // Shows a sheet over the given background colour, renders one frame, reads one byte of a pixel
    // inside the Email button and dismisses the sheet again.
    auto brightnessOfButton = [&](ActionSheetStyle style, Color behindColor) {
        behind->setBackgroundColor(behindColor);
        auto sheet = ActionSheet::make("", nullptr, "Cancel", "", {"Facebook", "Twitter", "Email"});
        sheet->setStyle(style);
        sheet->showInView(&window);
        driver.advance(1);
        auto frame = Renderer::renderFrame(window, 1);
        // The left end of the "Email" button, away from its centred title.
        const Rect email = sheet->buttonAt(2)->convertRectTo(sheet->buttonAt(2)->bounds(), nullptr);
        // Four bytes per pixel: the point is on the button's middle row, 12 pixels in from its
        // left edge, in window coordinates.
        const std::uint8_t* px = frame->pixels() + int(email.midY()) * frame->stride() + 4 * int(email.minX() + 12);
        sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
        driver.advance(1);
        return int(px[1]);
    };
    for (auto style : {ActionSheetStyle::Default, ActionSheetStyle::BlackTranslucent, ActionSheetStyle::BlackOpaque}) {
        SCOPED_TRACE(int(style));
        const int overWhite = brightnessOfButton(style, Color::whiteColor());
        const int overBlack = brightnessOfButton(style, Color::black());
        // A difference of at most 4 allows for rounding but not for the background showing
        // through.
        EXPECT_LE(overWhite - overBlack, 4);
    }
}
