/*
 * A platform view holding the puzzle model in board_, one image view per tile in tiles_, the tile
 * size and a weak delegate. A game begins from playWithImage_andSize or from the factory that also
 * takes a frame. tapMove and dragging receive gesture recognizers, and the other move methods take
 * a tile, a direction code and a point.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "puzzle/OxPuzzleBoard.h"
#include "puzzle/OxPuzzleBoardDelegate.h"

namespace platform {
class GestureRecognizer;
}

// The playing field: the picture cut into n*n-1 tile views laid out as the model says, moved by a
// tap on a tile next to the blank or by dragging it there.
class OxPuzzleBoardView : public platform::View {
public:
    static constexpr std::intptr_t kShuffleMoves = 100;
    static constexpr double kSlideDuration = 0.1;

    // The default frame lets the screen controller's registered factory build this view with no
    // arguments.
    explicit OxPuzzleBoardView(platform::Rect frame = {});
    ~OxPuzzleBoardView() override;
    static std::shared_ptr<OxPuzzleBoardView> initWithImage_andSize_withFrame(platform::ImagePtr image,
                                                                              std::intptr_t n,
                                                                              platform::Rect frame);

    // Must match the key under which the screen controller registers this class with the interface
    // loader.
    std::string className() const override { return "OxPuzzleBoardView"; }

    double tileWidth() const { return tileWidth_; }
    void setTileWidth(double w) { tileWidth_ = w; }
    double tileHeight() const { return tileHeight_; }
    void setTileHeight(double h) { tileHeight_ = h; }
    std::weak_ptr<OxPuzzleBoardDelegate> delegate() const { return delegate_; }
    // Held weakly because the screen controller owns this view and sets itself as delegate, so a
    // strong link back would make a cycle.
    void setDelegate(std::weak_ptr<OxPuzzleBoardDelegate> d) { delegate_ = std::move(d); }
    // The controller compares this pointer across its win fade, so a new game counts as new only
    // if it brings a new board object.
    const std::shared_ptr<OxPuzzleBoard>& board() const { return board_; }
    void setBoard(std::shared_ptr<OxPuzzleBoard> b) { board_ = std::move(b); }
    const std::vector<std::shared_ptr<platform::ImageView>>& tiles() const { return tiles_; }
    void setTiles(std::vector<std::shared_ptr<platform::ImageView>> t) { tiles_ = std::move(t); }

    // The screen passes n from 3 to 7.
    void playWithImage_andSize(const platform::ImagePtr& image, std::intptr_t n);
    void play();
    void drawPuzzle();
    void orderingTile();

    void tapMove(platform::GestureRecognizer& tap);
    void movingThisTile(platform::Point p);
    void moveTile_withDirection(const std::shared_ptr<platform::ImageView>& tile, int direction);

    void dragging(platform::GestureRecognizer& pan);
    void moveTile_withDirection_fromTilePoint(const std::shared_ptr<platform::ImageView>& tile, int direction,
                                              platform::Point p);

private:
    std::shared_ptr<platform::ImageView> tileViewAtPoint(platform::Point p) const;
    std::shared_ptr<OxPuzzleBoardView> self();
    void reportMove(platform::Point p);
    // Reports a solved board from the slide of the latest move only.
    void reportWinIfFinished(std::uint64_t move);

    double tileWidth_ = 0;
    double tileHeight_ = 0;
    std::weak_ptr<OxPuzzleBoardDelegate> delegate_;
    std::shared_ptr<OxPuzzleBoard> board_;
    std::vector<std::shared_ptr<platform::ImageView>> tiles_;
    std::shared_ptr<platform::ImageView> draggedTile_;
    int direction_ = OxPuzzleDirectionNone;
    bool gesturesAdded_ = false;
    std::uint64_t moves_ = 0;  // moves made in the model, counted across games
};
