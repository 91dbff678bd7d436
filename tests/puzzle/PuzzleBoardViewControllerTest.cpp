/*
 * Drives the puzzle screen through a window, a navigation controller and a test driver on the
 * virtual clock. Cases cover the board-size buttons per device, START/RESET and play with the
 * timer label, the hint overlay, the win with its fade, alert and analytics events, layout by
 * screen height, Cancel and the shared banner. open() must run before a test uses screen, board or
 * driver: it selects the device, pushes the screen with a 200 x 300 picture and runs until idle.
 * The destructor dismisses open alerts and resets the window, shared banner, analytics, random
 * source and device, so each test starts alike.
 */
#include <gtest/gtest.h>

#include <string>

#include "ads/BannerAdController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RandomSource.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "puzzle/PuzzleBoardViewController.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using platform::Rect;

namespace {

// Expected titles come from the same localisation table the screen uses.
std::string text(const std::string& key) { return platform::Bundle::main().localizedString(key); }

class PuzzleScreenTest : public testing_support::VirtualLoopTest {
protected:
    ~PuzzleScreenTest() override
    {
        // Alerts still showing are dismissed without animation before the window goes.
        for (const auto& alert : platform::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        window.reset();
        sharedBannerAd().reset();
        platform::Analytics::shared().reset();
        platform::RandomSource::install(nullptr);
        platform::Device::reset();
    }
    void open(const std::string& device = "phone-4")
    {
        ASSERT_TRUE(platform::Device::select(device));
        window = std::make_unique<platform::Window>();
        // A plain root sits under the pushed screen so that Cancel can pop back and
        // topViewController then differs from the screen.
        nav = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
        nav->setNavigationBarHidden(true);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // nameForIdiom picks the interface file for the selected device; the tablet case expects
        // the "_iPad" name.
        screen = PuzzleBoardViewController::initWithNibName_bundle(
            platform::InterfaceLoader::nameForIdiom("PuzzleBoardViewController"));
        screen->setGambar(std::make_shared<platform::Image>(200, 300, 1));
        nav->pushViewController(screen, false);
        driver = std::make_unique<platform::TestDriver>(window.get());
        // Lets loading and appearance finish before the interface is checked.
        driver->runUntilIdle();
        ASSERT_TRUE(screen->interfaceLoaded()) << screen->interfaceError();
    }
    // The timer label's text, asserted below in HH:MM:SS form.
    std::string clock() const { return screen->timerLabel()->text(); }
    std::size_t tileCount() const { return screen->board()->tiles().size(); }

    // Labels of the events sent under the puzzle's screen name, in order.
    static std::vector<std::string> eventLabels()
    {
        std::vector<std::string> labels;
        // Only hits of type "event" count; each must carry the puzzle's screen name, category and
        // action, and labels are kept in send order.
        for (const json& hit : platform::AnalyticsTracker::recordedHits())
            if (hit.value("type", "") == "event") {
                EXPECT_EQ(hit["fields"].value("&cd", ""), "Puzzle_View_Controller");
                EXPECT_EQ(hit.value("category", ""), "GameModeStayTime");
                EXPECT_EQ(hit.value("action", ""), "StayTime");
                labels.push_back(hit.value("label", ""));
            }
        return labels;
    }

    testing_support::TempHome home;
    std::unique_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<PuzzleBoardViewController> screen;
    std::unique_ptr<platform::TestDriver> driver;
};

}  // namespace

TEST_F(PuzzleScreenTest, PhoneOffersThreeSizesAndAChoiceAppliesFromTheNextStart)
{
    open();
    // The phone interface has no fourth or fifth size button, so these getters return null.
    EXPECT_FALSE(screen->fourthSegemntButton());
    EXPECT_FALSE(screen->fifthegemntButton());
    EXPECT_TRUE(screen->firstSegemntButton()->isSelected());
    EXPECT_EQ(screen->startButton()->currentTitle(), text("START"));
    // Before the first game the board shows the whole picture and takes no gestures.
    ASSERT_EQ(screen->board()->subviews().size(), 1u);
    EXPECT_TRUE(screen->board()->gestureRecognizers().empty());

    driver->tap(*screen->startButton());
    // The first size button deals a 3 x 3 game: 9 cells minus the blank gives 8 tiles.
    EXPECT_EQ(tileCount(), 8u);
    EXPECT_EQ(screen->startButton()->currentTitle(), text("RESET"));

    // The third button sets selectIndex 2; the next START deals 5 x 5, that is 24 tiles.
    driver->tap(*screen->thirdSegemntButton());
    EXPECT_EQ(screen->selectIndex(), 2);
    EXPECT_FALSE(screen->firstSegemntButton()->isSelected());
    EXPECT_TRUE(screen->thirdSegemntButton()->isSelected());
    EXPECT_EQ(tileCount(), 8u);  // the game in play keeps its size
    driver->tap(*screen->startButton());
    EXPECT_EQ(tileCount(), 24u);

    // A sender without a size tag changes nothing.
    platform::View other;
    other.setTag(7);
    // Tag 7 matches no size button, so selectIndex stays 2.
    screen->segmentSelect(&other);
    EXPECT_EQ(screen->selectIndex(), 2);
}

TEST_F(PuzzleScreenTest, TabletOffersUpToSevenBySeven)
{
    open("tablet");
    EXPECT_EQ(screen->interfaceName(), "PuzzleBoardViewController_iPad");
    ASSERT_TRUE(screen->fifthegemntButton());
    driver->tap(*screen->fifthegemntButton());
    driver->tap(*screen->startButton());
    // The fifth button gives 7 x 7, that is 48 tiles, and the size control has five segments, each
    // with an image.
    EXPECT_EQ(tileCount(), 48u);
    EXPECT_EQ(screen->boardSize()->numberOfSegments(), 5);
    EXPECT_TRUE(screen->boardSize()->image(4));
}

TEST_F(PuzzleScreenTest, ClockCountsPausesAndRestarts)
{
    open();
    driver->tap(*screen->startButton());
    EXPECT_EQ(clock(), "00:00:00");
    // 59 s, then 1 s more makes a minute; 3540 s more makes 3600 s, one hour.
    driver->advance(59);
    EXPECT_EQ(clock(), "00:00:59");
    driver->advance(1);
    EXPECT_EQ(clock(), "00:01:00");
    driver->advance(3540);
    EXPECT_EQ(clock(), "01:00:00");

    // Play toggles a pause; while it is unselected the clock holds its value.
    driver->tap(*screen->playButton());
    EXPECT_FALSE(screen->playButton()->isSelected());
    driver->advance(10);
    EXPECT_EQ(clock(), "01:00:00");
    driver->tap(*screen->playButton());
    driver->advance(1);
    EXPECT_EQ(clock(), "01:00:01");

    driver->tap(*screen->startButton());  // RESET
    EXPECT_EQ(clock(), "00:00:00");
    driver->advance(2);
    EXPECT_EQ(clock(), "00:00:02");

    // Each updateCountdown call adds one second: 2 s plus 359998 calls makes 360000 s, and the
    // hours field grows past two digits.
    for (int i = 2; i < 100 * 3600; ++i)
        screen->updateCountdown();
    EXPECT_EQ(clock(), "100:00:00");
}

TEST_F(PuzzleScreenTest, PlayBeforeTheFirstGameRunsTheClock)
{
    open();
    // Play before any game selects START but keeps its title and runs the clock; the first START
    // then resets the clock and deals tiles.
    driver->tap(*screen->playButton());
    EXPECT_TRUE(screen->startButton()->isSelected());
    EXPECT_EQ(screen->startButton()->currentTitle(), text("START"));
    driver->advance(5);
    EXPECT_EQ(clock(), "00:00:05");
    driver->tap(*screen->startButton());
    EXPECT_EQ(clock(), "00:00:00");
    EXPECT_EQ(tileCount(), 8u);
}

TEST_F(PuzzleScreenTest, NoButtonReactsDuringTheHint)
{
    open();
    // During the hint the overlay covers the board's frame, and START and play have no effect for
    // kHintSeconds.
    screen->hintsButtonPressed(nullptr);
    auto overlay = PuzzleBoardViewController::hintImageView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->frame(), screen->board()->frame());
    driver->tap(*screen->startButton());
    driver->tap(*screen->playButton());
    EXPECT_TRUE(screen->board()->tiles().empty());
    EXPECT_FALSE(screen->clockRuns());

    // Once the hint ends, the overlay is removed from its superview and the static accessor
    // returns null.
    driver->advance(PuzzleBoardViewController::kHintSeconds);
    EXPECT_FALSE(PuzzleBoardViewController::hintImageView());
    EXPECT_FALSE(overlay->superview());
    driver->tap(*screen->startButton());
    EXPECT_EQ(tileCount(), 8u);
}

TEST_F(PuzzleScreenTest, WinFadesInThePictureThenStopsAndCongratulates)
{
    platform::Analytics::shared().trackerWithTrackingId("UA-TEST");
    open();
    // A scripted random source is installed before START, so whatever the screen draws from it is
    // fixed.
    platform::RandomSource::install(std::make_shared<platform::ScriptedRandomSource>(std::vector<std::uint32_t>{4}));
    driver->tap(*screen->startButton());
    auto board = screen->board();
    // The one-move layout replaces the shuffle and is redrawn so the tile views match the model.
    board->board()->setTiles({{1, 2, 3}, {4, 5, 6}, {7, 0, 8}});
    board->drawPuzzle();
    driver->advance(3);

    // A point in the bottom-right cell where tile 8 sits, converted from board to window
    // coordinates for the driver.
    const auto cell = board->convertPointTo({250, 250}, nullptr);
    driver->tap(cell);  // tile 8 into the blank; the slide ends within the turn's 0.1 s
    driver->advance(0.1);
    EXPECT_EQ(screen->step(), 1);
    // Right after the winning slide, the full picture is the board's topmost subview, fading in,
    // while the clock still runs and no alert shows yet.
    auto picture = std::dynamic_pointer_cast<platform::ImageView>(board->subviews().back());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->image(), screen->gambar());
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(screen->clockRuns());

    // When the fade ends, the clock stops, both buttons deselect, the title returns to START, the
    // board stops taking touches and one alert appears.
    driver->advance(PuzzleBoardViewController::kWinFadeSeconds);
    EXPECT_FALSE(screen->clockRuns());
    EXPECT_FALSE(screen->startButton()->isSelected());
    EXPECT_FALSE(screen->playButton()->isSelected());
    EXPECT_EQ(screen->startButton()->currentTitle(), text("START"));
    EXPECT_FALSE(board->isUserInteractionEnabled());
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    auto alert = platform::AlertView::visibleAlerts().front();
    EXPECT_EQ(alert->title(), text("Congratulations"));
    EXPECT_EQ(alert->message(), "Great Job! Try other puzzles!");
    // The final time is kept to show the stopped clock no longer moves and to match the time
    // event's label.
    const std::string finalTime = clock();
    driver->advance(5);
    EXPECT_EQ(clock(), finalTime);
    EXPECT_TRUE(driver->tapButton(text("Ok")));
    driver->advance(1);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    // The time event is sent first, and the ads event follows it.
    EXPECT_EQ(eventLabels(), (std::vector<std::string>{"Time : " + finalTime, "Puzzle_FullView_Ads"}));
}

TEST_F(PuzzleScreenTest, AWinIsCongratulatedOnceAndNotAfterANewGameBegan)
{
    platform::Analytics::shared().trackerWithTrackingId("UA-TEST");
    open();
    auto board = screen->board();
    // Starts a game, sets the one-move layout, taps tile 8 into the blank and waits one slide so
    // the win is reported and the fade starts.
    auto solveByATap = [&] {
        driver->tap(*screen->startButton());
        board->board()->setTiles({{1, 2, 3}, {4, 5, 6}, {7, 0, 8}});
        board->drawPuzzle();
        driver->tap(board->convertPointTo({250, 250}, nullptr));  // tile 8 into the blank
        driver->advance(OxPuzzleBoardView::kSlideDuration);       // the win is reported, the fade begins
    };

    // Tile 8 out of its place and back during the fade: the board takes no touches any more.
    solveByATap();
    EXPECT_FALSE(board->isUserInteractionEnabled());
    driver->tap(board->convertPointTo({150, 250}, nullptr));
    driver->advance(OxPuzzleBoardView::kSlideDuration);
    driver->tap(board->convertPointTo({250, 250}, nullptr));
    driver->advance(1);
    // The taps during the fade change nothing: still one step, one alert and one event.
    EXPECT_EQ(screen->step(), 1);
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(eventLabels().size(), 1u);
    ASSERT_TRUE(driver->tapButton(text("Ok")));
    // Counted after Ok, so the second half compares against everything sent so far.
    const std::size_t events = eventLabels().size();

    // START during the fade: the new game plays on, nothing of the old win follows.
    solveByATap();
    driver->advance(0.05);
    // START 0.05 s into the fade: a second later there is no alert and no new event, and the new
    // game's clock reads one second with the board taking touches.
    driver->tap(*screen->startButton());
    driver->advance(1);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_EQ(eventLabels().size(), events);
    EXPECT_TRUE(screen->clockRuns());
    EXPECT_EQ(clock(), "00:00:01");
    EXPECT_TRUE(board->isUserInteractionEnabled());
    EXPECT_TRUE(screen->startButton()->isSelected());
    EXPECT_TRUE(screen->playButton()->isSelected());
    EXPECT_EQ(screen->startButton()->currentTitle(), text("RESET"));
}

// Cancel soon after the winning move: the fade still ends, but over the viewer nothing of the win
// may follow (no congratulation, no time event, no ad).
TEST_F(PuzzleScreenTest, CancelDuringTheWinFadeEndsTheWin)
{
    platform::Analytics::shared().trackerWithTrackingId("UA-TEST");
    open();
    driver->tap(*screen->startButton());
    auto board = screen->board();
    board->board()->setTiles({{1, 2, 3}, {4, 5, 6}, {7, 0, 8}});
    board->drawPuzzle();
    driver->tap(board->convertPointTo({250, 250}, nullptr));
    // Cancel falls 0.15 s after the win was reported, inside the fade.
    driver->advance(OxPuzzleBoardView::kSlideDuration + 0.15);
    driver->tap(*screen->cancelButton());
    driver->advance(2);
    EXPECT_NE(nav->topViewController(), screen);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(eventLabels().empty());
    EXPECT_FALSE(screen->clockRuns());
}

TEST_F(PuzzleScreenTest, LayoutByScreenHeight)
{
    // On the smallest phone the frames from the interface file are kept.
    open("phone-3.5");  // the interface file's places stand
    EXPECT_EQ(screen->board()->frame(), Rect(30, 48, 260, 260));
    EXPECT_EQ(screen->startButton()->frame(), Rect(64, 354, 90, 36));
    window.reset();

    // On a 375-point width items centre: the board (375 - 260) / 2 = 57.5, its frame 4 points
    // larger on each side at 53.5, the timer (375 - 120) / 2 = 127.5.
    open("phone-4.7");  // 375 points wide
    EXPECT_EQ(screen->topBar()->frame(), Rect(0, 0, 375, 40));
    EXPECT_EQ(screen->timerLabel()->frame(), Rect(127.5, 4, 120, 32));
    EXPECT_EQ(screen->board()->frame(), Rect(57.5, 63, 260, 260));
    EXPECT_EQ(screen->boardFrame()->frame(), Rect(53.5, 59, 268, 268));
    // The size buttons are 52 wide with 2-point gaps: the middle one at (375 - 52) / 2 = 161.5,
    // the others 54 points to either side.
    EXPECT_EQ(screen->secondtSegemntButton()->frame(), Rect(161.5, 346, 52, 32));
    EXPECT_EQ(screen->firstSegemntButton()->frame(), Rect(107.5, 346, 52, 32));
    EXPECT_EQ(screen->thirdSegemntButton()->frame(), Rect(215.5, 346, 52, 32));
    // START and Cancel are 90 wide with a 32-point gap: 81.5 + 90 + 32 = 203.5.
    EXPECT_EQ(screen->startButton()->frame(), Rect(81.5, 394, 90, 36));
    EXPECT_EQ(screen->cancelButton()->frame(), Rect(203.5, 394, 90, 36));
}

TEST_F(PuzzleScreenTest, CancelStopsTheClockAndGoesBack)
{
    open();
    driver->tap(*screen->startButton());
    driver->advance(3);
    driver->tap(*screen->cancelButton());
    driver->advance(1);
    EXPECT_FALSE(screen->clockRuns());
    // Cancel stops the clock at the value it had reached, then pops the screen.
    EXPECT_EQ(clock(), "00:00:03");
    EXPECT_NE(nav->topViewController(), screen);
}

TEST_F(PuzzleScreenTest, PlacesTheBannerAndPutsItBackForTheViewer)
{
    struct Case {
        const char* device;
        double loadedY, afterCancelY;
    };
    // A 50-point strip: the screen's bottom on load, the viewer's place (100 points up) after Cancel.
    int opened = 0;
    // Each loaded y plus the 50-point height gives 480, 568 and 1024; after Cancel the strip sits
    // 50, 50 and 100 points higher.
    for (const Case& c : {Case{"phone-3.5", 430, 380}, Case{"phone-4", 518, 468}, Case{"tablet", 974, 874}}) {
        SCOPED_TRACE(c.device);
        // Analytics is reset for each device, yet the screenview count is compared with the
        // running total of opens, so recorded hits carry across the reset.
        platform::Analytics::shared().reset();
        platform::Analytics::shared().trackerWithTrackingId("UA-TEST");
        auto banner = std::make_shared<BannerAdController>();
        banner->setFrame(Rect(0, 7, 320, 50));
        // sharedBannerAd returns a reference, so assigning it installs this banner for the screen
        // to place when it opens.
        sharedBannerAd() = banner;
        open(c.device);
        EXPECT_EQ(banner->frame(), Rect(0, c.loadedY, 320, 50));
        driver->tap(*screen->cancelButton());
        driver->advance(1);
        EXPECT_EQ(banner->frame(), Rect(0, c.afterCancelY, 320, 50));

        int screenViews = 0;
        for (const json& hit : platform::AnalyticsTracker::recordedHits())
            if (hit.value("type", "") == "screenview" && hit["fields"].value("&cd", "") == "Puzzle_View_Controller")
                ++screenViews;
        EXPECT_EQ(screenViews, ++opened);  // one per appearance
        window.reset();
    }
}
