/*
 * Runs the sliding-puzzle screen. The constructor registers the board view class with the
 * interface loader and binds outlets and actions by name. viewDidLoad picks the first size, styles
 * the buttons and lays the screen out for the device. start hands the picture and the chosen size
 * to the board view and runs a one-second run-loop timer that counts time_. As the board's
 * delegate the controller counts moves in step_; on a win it fades the whole picture in, then
 * stops the clock and shows an alert whose button opens a full-view ad.
 */
#include "puzzle/PuzzleBoardViewController.h"

#include <cstdio>

#include "ads/BannerAdController.h"
#include "ads/FullViewAdController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RandomSource.h"
#include "platform/foundation/Screen.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewAnimation.h"

using platform::Button;
using platform::ControlState;
using platform::ImageView;
using platform::Rect;
using platform::View;

namespace {

// The screen name is set on appearing and again around each event, because buttonPressedGAEvent
// clears it afterwards.
const char* const kScreenName = "Puzzle_View_Controller";
const char* const kEventCategory = "GameModeStayTime";
const char* const kEventAction = "StayTime";

// Looks the key up in the main bundle's localized strings.
std::string text(const std::string& key) { return platform::Bundle::main().localizedString(key); }

platform::ImagePtr picture(const std::string& name) { return platform::InterfaceLoader::image(name); }

// Two digits per field: 3725 seconds gives 01:02:05. Hours are not wrapped, and snprintf truncates
// to the buffer rather than overrunning it.
std::string clockText(int seconds)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return buffer;
}

}  // namespace

PuzzleBoardViewController::PuzzleBoardViewController(const std::string& nibName) : ViewController(nibName)
{
    // A function-local static initializer, so the registration runs once however many controllers
    // are made.
    static const bool registered = [] {
        platform::InterfaceLoader::registerClass("OxPuzzleBoardView",
                                                 [] { return std::make_shared<OxPuzzleBoardView>(); });
        return true;
    }();
    (void)registered;

    // Each key must match the name used in the loaded interface exactly, spelling included, or the
    // member stays null. Every use below checks for that.
    outlet("board", board_);
    outlet("startButton", startButton_);
    outlet("boardSize", boardSize_);
    outlet("timerLabel", timerLabel_);
    outlet("playButton", playButton_);
    outlet("boardImageView", boardImageView_);
    outlet("boardFrame", boardFrame_);
    outlet("firstSegemntButton", firstSegemntButton_);
    outlet("secondtSegemntButton", secondtSegemntButton_);
    outlet("thirdSegemntButton", thirdSegemntButton_);
    outlet("fourthSegemntButton", fourthSegemntButton_);
    outlet("fifthegemntButton", fifthegemntButton_);
    outlet("cancelButton", cancelButton_);
    outlet("timeBar", timeBar_);
    outlet("topBar", topBar_);
    // Each action forwards its sender; segmentSelect reads the sender's tag.
    action("start", [this](View* s) { start(s); });
    action("pauseButton", [this](View* s) { pauseButton(s); });
    action("hintsButtonPressed", [this](View* s) { hintsButtonPressed(s); });
    action("segmentSelect", [this](View* s) { segmentSelect(s); });
    action("segmentedButtonSelected", [this](View* s) { segmentedButtonSelected(s); });
    action("cancelButtonPressed", [this](View* s) { cancelButtonPressed(s); });
}

PuzzleBoardViewController::~PuzzleBoardViewController()
{
    // The clock and the hint's end are ours; neither may outlive the screen.
    platform::RunLoop::main().cancelAll(this);
}

std::shared_ptr<PuzzleBoardViewController> PuzzleBoardViewController::initWithNibName_bundle(const std::string& nibName)
{
    return std::make_shared<PuzzleBoardViewController>(nibName);
}

// A function-local static that lives until exit. hintsButtonPressed sets it and hintsViewRemove
// clears it.
std::shared_ptr<ImageView>& PuzzleBoardViewController::hintImageView()
{
    static std::shared_ptr<ImageView> overlay;
    return overlay;
}

// Maps indexes 0 to 4 to the five size buttons. Any other index gives null, which callers skip.
std::shared_ptr<Button> PuzzleBoardViewController::sizeButton(int index) const
{
    switch (index) {
    case 0: return firstSegemntButton_;
    case 1: return secondtSegemntButton_;
    case 2: return thirdSegemntButton_;
    case 3: return fourthSegemntButton_;
    case 4: return fifthegemntButton_;
    default: return nullptr;
    }
}

void PuzzleBoardViewController::viewDidLoad()
{
    // The board view keeps this only weakly, so the controller has to stay owned elsewhere for
    // callbacks to arrive.
    if (board_)
        board_->setDelegate(std::dynamic_pointer_cast<PuzzleBoardViewController>(shared_from_this()));

    // The first button's tag decides the starting size. If that button is missing, segmentSelect
    // returns and SelectIndex_ stays 0.
    segmentSelect(firstSegemntButton_.get());

    if (boardSize_) {
        boardSize_->setBackgroundImage(nullptr, ControlState::Normal);
        boardSize_->setSelectedSegmentIndex(0);
        // Refreshes the segment images so segment 0 shows as chosen.
        segmentedButtonSelected(boardSize_.get());
    }
    if (startButton_) {
        startButton_->setSelected(false);
        startButton_->setBackgroundImage(picture("game-set-btn.png"), ControlState::Normal);
        startButton_->setTitle(text("START"), ControlState::Normal);
        startButton_->setTitleColor(platform::Color::black(), ControlState::Normal);
    }
    if (cancelButton_) {
        cancelButton_->setTitle(text("Cancel"), ControlState::Normal);
        cancelButton_->setTitleColor(platform::Color::black(), ControlState::Normal);
    }
    if (playButton_) {
        playButton_->setSelected(false);
        playButton_->setImage(picture("pause-btn-1.png"), ControlState::Selected);
    }
    // Selected-state images for the five size buttons, in sizeButton's order.
    static const char* const selectedPictures[] = {"3x3-btn-2.png", "4x4-btn-2.png", "5x5-btn-2.png", "6x6-btn-2.png",
                                                   "7x7-btn-2.png"};
    for (int i = 0; i < 5; ++i)
        if (auto b = sizeButton(i))
            b->setImage(picture(selectedPictures[i]), ControlState::Selected);

    time_ = 0;
    // Our platform draws no status bar, so the application frame is the whole screen.
    view()->setFrame(platform::Screen::bounds());
    // Must follow the frame change, because layoutForDevice reads the view's width and height.
    layoutForDevice();

    // Shows the whole picture before any game, so gambar_ has to be set before the view loads.
    if (board_) {
        auto whole = std::make_shared<ImageView>(gambar_);
        whole->setFrame(board_->bounds());
        board_->addSubview(whole);
    }
}

void PuzzleBoardViewController::layoutForDevice()
{
    const double H = platform::Screen::bounds().height();
    const Rect viewFrame = view()->frame();
    const double W = viewFrame.width();
    const bool pad = platform::Device::isPad();

    // Only phones whose screen is not 480 high are re-laid out. Pads and 480-high phones keep the
    // interface's positions, but every device gets the banner placement below.
    if (!pad && H != 480) {
        // Centres a view on width W and moves it down by dy. With W 320, a 100-wide view gets x
        // 110.
        auto centred = [W](View* v, double dy) {
            if (!v)
                return;
            Rect f = v->frame();
            v->setFrame(Rect(W / 2 - f.width() / 2, f.y() + dy, f.width(), f.height()));
        };
        if (topBar_) {
            const Rect f = topBar_->frame();
            topBar_->setFrame(Rect(0, 0, platform::Screen::bounds().width(), f.height()));
        }
        centred(timeBar_.get(), 0);
        centred(timerLabel_.get(), 0);
        centred(board_.get(), 15);
        centred(boardFrame_.get(), 15);
        centred(boardImageView_.get(), 15);
        // The second size button is centred first because the first and third are then placed 2
        // points to either side of it. The fourth and fifth buttons are not moved here.
        centred(secondtSegemntButton_.get(), 30);
        if (secondtSegemntButton_) {
            const Rect second = secondtSegemntButton_->frame();
            if (firstSegemntButton_) {
                const Rect f = firstSegemntButton_->frame();
                firstSegemntButton_->setFrame(Rect(second.x() - 2 - second.width(), f.y() + 30, f.width(), f.height()));
            }
            if (thirdSegemntButton_) {
                const Rect f = thirdSegemntButton_->frame();
                thirdSegemntButton_->setFrame(Rect(second.x() + second.width() + 2, f.y() + 30, f.width(), f.height()));
            }
        }
        if (startButton_) {
            const Rect f = startButton_->frame();
            // START ends 16 points left of centre and Cancel starts 16 points right of it, both 40
            // points lower.
            startButton_->setFrame(Rect(W / 2 - f.width() - 16, f.y() + 40, f.width(), f.height()));
        }
        if (cancelButton_) {
            const Rect f = cancelButton_->frame();
            cancelButton_->setFrame(Rect(W / 2 + 16, f.y() + 40, f.width(), f.height()));
        }
    }
    if (auto banner = sharedBannerAd()) {
        const Rect f = banner->frame();
        // On a pad the banner sits on the screen's bottom edge. On a phone its top sits 50 points
        // above the view's bottom.
        const double y = pad ? H - f.height() : viewFrame.height() - 50;
        banner->setFrame(Rect(0, y, f.width(), f.height()));
    }
}

void PuzzleBoardViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (auto tracker = platform::Analytics::shared().defaultTracker()) {
        tracker->setScreenName(kScreenName);
        tracker->sendScreenView();
    }
}

void PuzzleBoardViewController::viewDidUnload()
{
    // Only these three references are dropped; the other outlets are kept.
    board_.reset();
    startButton_.reset();
    boardSize_.reset();
}

void PuzzleBoardViewController::segmentSelect(View* sender)
{
    if (!sender)
        return;
    const int tag = sender->tag();
    // Tags 0 to 4 stand for 3x3 to 7x7, because start adds 3. Any other tag is ignored.
    if (tag < 0 || tag > 4)
        return;
    SelectIndex_ = tag;
    for (int i = 0; i < 5; ++i)
        if (auto b = sizeButton(i))
            b->setSelected(i == tag);
}

void PuzzleBoardViewController::segmentedButtonSelected(View*)
{
    if (!boardSize_)
        return;
    static const char* const sizes[] = {"3x3", "4x4", "5x5", "6x6", "7x7"};
    // Phones show three sizes and pads five, capped by the control's own segment count. For
    // example, with segment 1 chosen on a phone the images are 3x3-btn-1, 4x4-btn-2 and 5x5-btn-1.
    const int count = platform::Device::isPad() ? 5 : 3;
    const int selected = boardSize_->selectedSegmentIndex();
    for (int i = 0; i < count && i < boardSize_->numberOfSegments(); ++i)
        boardSize_->setImage(picture(std::string(sizes[i]) + (i == selected ? "-btn-2.png" : "-btn-1.png")), i);
}

void PuzzleBoardViewController::startClock()
{
    // Registered with this as owner, so the destructor's cancelAll also stops it. The handle is
    // kept for stopClock.
    gameTimer_ = platform::RunLoop::main().every(1.0, [this] { updateCountdown(); }, this);
}

void PuzzleBoardViewController::stopClock()
{
    if (gameTimer_)
        platform::RunLoop::main().cancel(gameTimer_);
    // A zero handle marks the clock as stopped, which clockRuns reports, so calling this twice
    // does nothing more.
    gameTimer_ = 0;
}

void PuzzleBoardViewController::start(View*)
{
    if (startButton_)
        startButton_->setSelected(true);
    if (playButton_)
        playButton_->setSelected(true);
    time_ = 0;
    if (timerLabel_)
        timerLabel_->setText("00:00:00");
    // Stopping before starting keeps a RESET from leaving two timers ticking.
    stopClock();
    startClock();
    if (startButton_)
        startButton_->setTitle(text("RESET"), ControlState::Normal);
    // step_ counts the move reports for this game only.
    step_ = 0;
    if (board_) {
        board_->setUserInteractionEnabled(true);
        // SelectIndex_ 0 to 4 gives a board of 3 to 7.
        board_->playWithImage_andSize(gambar_, SelectIndex_ + 3);
    }
}

void PuzzleBoardViewController::updateCountdown()
{
    ++time_;
    if (timerLabel_)
        timerLabel_->setText(clockText(time_));
}

void PuzzleBoardViewController::pauseButton(View*)
{
    // A selected play button means the clock is running. Pressing it then stops the clock but
    // keeps time_.
    if (playButton_ && playButton_->isSelected()) {
        playButton_->setSelected(false);
        stopClock();
        return;
    }
    if (playButton_)
        playButton_->setSelected(true);
    if (startButton_)
        startButton_->setSelected(true);
    // Resuming makes a fresh timer that counts on from the kept time_. A missing play button
    // always takes this path.
    stopClock();
    startClock();
}

void PuzzleBoardViewController::hintsButtonPressed(View*)
{
    // Touches stay off for the whole screen until hintsViewRemove turns them back on, so no move
    // can happen under the overlay.
    view()->setUserInteractionEnabled(false);
    auto overlay = std::make_shared<ImageView>(gambar_);
    if (board_)
        overlay->setFrame(board_->frame());
    view()->addSubview(overlay);
    hintImageView() = overlay;
    // Owned by this, so a pending removal is dropped if the controller is destroyed first.
    platform::RunLoop::main().after(kHintSeconds, [this] { hintsViewRemove(); }, this);
}

void PuzzleBoardViewController::hintsViewRemove()
{
    view()->setUserInteractionEnabled(true);
    if (auto overlay = hintImageView()) {
        hintImageView().reset();
        overlay->removeFromSuperview();
    }
}

void PuzzleBoardViewController::cancelButtonPressed(View*)
{
    if (auto banner = sharedBannerAd()) {
        // Back to the place the viewer keeps it in.
        const double H = platform::Screen::bounds().height();
        platform::ViewAnimation::begin("viewUp");
        platform::ViewAnimation::setDuration(0.3);
        const Rect f = banner->frame();
        // On a pad the banner's top goes its height plus 100 above the screen bottom. On a phone
        // it goes 100 above, so on a 568-high phone y is 468.
        const double y = platform::Device::isPad() ? H - (f.height() + 100) : H - 100;
        banner->setFrame(Rect(0, y, f.width(), f.height()));
        platform::ViewAnimation::commit();
    }
    // Stopped before popping so no tick lands after the screen has left the stack.
    stopClock();
    if (auto nav = navigationController())
        nav->popViewController(true);
}

void PuzzleBoardViewController::buttonPressedGAEvent(const std::string& label)
{
    auto tracker = platform::Analytics::shared().defaultTracker();
    // With no tracker, no event is sent.
    if (!tracker)
        return;
    tracker->setScreenName(kScreenName);
    tracker->sendEvent(kEventCategory, kEventAction, label);
    // Cleared so later hits are not tagged with this screen.
    tracker->clearScreenName();
}

// Counts each reported move; the point is not used.
void PuzzleBoardViewController::puzzleBoard_emptyTileDidMovedTo(OxPuzzleBoardView*, platform::Point) { ++step_; }

void PuzzleBoardViewController::puzzleBoardDidFinished(OxPuzzleBoardView* board)
{
    if (!board)
        return;
    // Moves during the fade would solve the board again and win twice.
    board->setUserInteractionEnabled(false);
    // The full picture fades in over the solved board before anything else happens.
    auto whole = std::make_shared<ImageView>(gambar_);
    whole->setFrame(board->bounds());
    whole->setAlpha(0);
    board->addSubview(whole);
    // The completion runs after the fade, when this controller may be gone, so it keeps only weak
    // pointers. game records which model was solved.
    std::weak_ptr<PuzzleBoardViewController> weak =
        std::dynamic_pointer_cast<PuzzleBoardViewController>(shared_from_this());
    const std::weak_ptr<OxPuzzleBoard> game = board->board();
    platform::ViewAnimation::animate(
        kWinFadeSeconds, [&] { whole->setAlpha(1); },
        [weak, game](bool) {
            auto self = weak.lock();
            // START or RESET during the fade began a new game: the old win is over. So it is once
            // Cancel has left the screen, whose alert would come up over the viewer.
            if (!self || !self->board_ || self->board_->board() != game.lock())
                return;
            auto* nav = self->navigationController();
            // Only the screen on top of the navigation stack may show the alert.
            if (!nav || nav->topViewController() != self)
                return;
            if (self->startButton_)
                self->startButton_->setSelected(false);
            if (self->playButton_)
                self->playButton_->setSelected(false);
            // Logs the elapsed time as the label shows it, read before the clock stops.
            self->buttonPressedGAEvent(
                platform::formatText("Time : %@", {self->timerLabel_ ? self->timerLabel_->text() : ""}));
            self->stopClock();
            // One of three messages, picked by the next random number modulo 3.
            static const char* const messages[] = {"Kudos mate!!! \nNow match more puzzles!!!",
                                                   "Great Job! Try other puzzles!",
                                                   "You are getting good at it!!! \nTry more puzzles!!!"};
            auto alert = platform::AlertView::make(text("Congratulations"),
                                                   messages[platform::RandomSource::current().next() % 3], self,
                                                   text("Ok"));
            alert->show();
            // Touches stay off until START enables them for a new game.
            if (self->board_)
                self->board_->setUserInteractionEnabled(false);
            if (self->startButton_)
                self->startButton_->setTitle(text("START"), ControlState::Normal);
        });
}

void PuzzleBoardViewController::alertView_clickedButtonAtIndex(platform::AlertView&, int)
{
    // The button index is ignored: whichever button closes the alert logs this event and opens the
    // full-view ad over this screen.
    buttonPressedGAEvent("Puzzle_FullView_Ads");
    std::make_shared<FullViewAdController>()->callPageBrowseAdCallWithViewController(shared_from_this());
}
