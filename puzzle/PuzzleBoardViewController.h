/*
 * Declares the puzzle screen controller, which also serves as the board view's delegate and as its
 * alerts' delegate. It owns the board view and the other interface parts through shared pointers
 * filled by outlet binding. It also keeps the game's move count, elapsed seconds, clock handle and
 * size index. All of these are exposed read-only; only the picture has a setter and must be given
 * before the view loads.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewController.h"
#include "puzzle/OxPuzzleBoardDelegate.h"
#include "puzzle/OxPuzzleBoardView.h"

// The sliding-puzzle screen: sizes, START/RESET, clock with pause, a 3 s hint, cancel, and the
// win with its alert. Made from "PuzzleBoardViewController" (phone) or
// "PuzzleBoardViewController_iPad" (tablet), given the picture with setGambar, then pushed.
class PuzzleBoardViewController : public platform::ViewController,
                                  public OxPuzzleBoardDelegate,
                                  public platform::AlertViewDelegate {
public:
    // How long hintsButtonPressed leaves the whole picture over the board before hintsViewRemove
    // runs.
    static constexpr double kHintSeconds = 3.0;
    // Length of the win fade; the alert waits for it to end.
    static constexpr double kWinFadeSeconds = 0.4;

    // Binds outlets and actions by name; the view itself loads later.
    explicit PuzzleBoardViewController(const std::string& nibName);
    ~PuzzleBoardViewController() override;
    // The bundle is always the main one.
    static std::shared_ptr<PuzzleBoardViewController> initWithNibName_bundle(const std::string& nibName);

    std::string className() const override { return "PuzzleBoardViewController"; }

    const platform::ImagePtr& gambar() const { return gambar_; }
    void setGambar(platform::ImagePtr image) { gambar_ = std::move(image); }
    const std::shared_ptr<OxPuzzleBoardView>& board() const { return board_; }
    const std::shared_ptr<platform::Button>& startButton() const { return startButton_; }
    const std::shared_ptr<platform::SegmentedControl>& boardSize() const { return boardSize_; }
    const std::shared_ptr<platform::Label>& timerLabel() const { return timerLabel_; }
    const std::shared_ptr<platform::Button>& playButton() const { return playButton_; }
    const std::shared_ptr<platform::ImageView>& boardImageView() const { return boardImageView_; }
    const std::shared_ptr<platform::ImageView>& boardFrame() const { return boardFrame_; }
    const std::shared_ptr<platform::Button>& firstSegemntButton() const { return firstSegemntButton_; }
    const std::shared_ptr<platform::Button>& secondtSegemntButton() const { return secondtSegemntButton_; }
    const std::shared_ptr<platform::Button>& thirdSegemntButton() const { return thirdSegemntButton_; }
    const std::shared_ptr<platform::Button>& fourthSegemntButton() const { return fourthSegemntButton_; }
    const std::shared_ptr<platform::Button>& fifthegemntButton() const { return fifthegemntButton_; }
    const std::shared_ptr<platform::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<platform::ImageView>& timeBar() const { return timeBar_; }
    const std::shared_ptr<platform::ImageView>& topBar() const { return topBar_; }
    // Moves reported by the board since the last START.
    int step() const { return step_; }
    // Elapsed seconds on the clock. Pausing keeps it and START zeroes it.
    int time() const { return time_; }
    // 0 to 4, standing for 3x3 to 7x7.
    int selectIndex() const { return SelectIndex_; }
    // True between startClock and stopClock, since stopClock zeroes the handle.
    bool clockRuns() const { return gameTimer_ != 0; }
    // The hint overlay while it is shown (one for the process).
    static std::shared_ptr<platform::ImageView>& hintImageView();

    // Interface actions.
    void start(platform::View* sender);
    void pauseButton(platform::View* sender);
    void hintsButtonPressed(platform::View* sender);
    void segmentSelect(platform::View* sender);
    void segmentedButtonSelected(platform::View* sender);
    void cancelButtonPressed(platform::View* sender);

    // Adds one second to time_ and shows it, on each tick of the clock.
    void updateCountdown();
    void hintsViewRemove();
    void buttonPressedGAEvent(const std::string& label);

    // OxPuzzleBoardDelegate
    void puzzleBoardDidFinished(OxPuzzleBoardView* board) override;
    void puzzleBoard_emptyTileDidMovedTo(OxPuzzleBoardView* board, platform::Point point) override;
    // AlertViewDelegate
    void alertView_clickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Releases the board, START button and size control only.
    void viewDidUnload() override;

private:
    void layoutForDevice();
    void startClock();
    void stopClock();
    std::shared_ptr<platform::Button> sizeButton(int index) const;

    // The puzzle picture. It is shown whole before play, during the hint and during the win fade,
    // and is handed to the board view at each START.
    platform::ImagePtr gambar_;
    std::shared_ptr<OxPuzzleBoardView> board_;
    std::shared_ptr<platform::Button> startButton_;
    std::shared_ptr<platform::SegmentedControl> boardSize_;
    int step_ = 0;
    int time_ = 0;
    // Zero means no clock runs.
    platform::RunLoop::Handle gameTimer_ = 0;
    // Index of the chosen size button, 0 to 4; start adds 3 to get the board size.
    int SelectIndex_ = 0;
    std::shared_ptr<platform::Label> timerLabel_;
    std::shared_ptr<platform::Button> playButton_;
    std::shared_ptr<platform::ImageView> boardImageView_;
    std::shared_ptr<platform::ImageView> boardFrame_;
    std::shared_ptr<platform::Button> firstSegemntButton_;
    std::shared_ptr<platform::Button> secondtSegemntButton_;
    std::shared_ptr<platform::Button> thirdSegemntButton_;
    std::shared_ptr<platform::Button> fourthSegemntButton_;
    std::shared_ptr<platform::Button> fifthegemntButton_;
    std::shared_ptr<platform::Button> cancelButton_;
    std::shared_ptr<platform::ImageView> timeBar_;
    std::shared_ptr<platform::ImageView> topBar_;
};
