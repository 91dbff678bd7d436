#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "puzzle/OxPuzzleBoardView.h"
#include "tests/support/TestLoop.h"

using platform::Point;
using platform::Rect;
using platform::Window;

namespace {

struct Recorder : OxPuzzleBoardDelegate {
    std::vector<std::string> log;
    void puzzleBoardDidFinished(OxPuzzleBoardView*) override { log.push_back("finished"); }
    void puzzleBoard_emptyTileDidMovedTo(OxPuzzleBoardView*, Point p) override
    {
        log.push_back("moved " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
};

class OxPuzzleBoardViewTest : public testing_support::VirtualLoopTest {
protected:
    // A 3 x 3 game of 100-point tiles at (10, 10) in the window, set to `grid`.
    void start(OxPuzzleBoard::Grid grid, int n = 3)
    {
        board = std::make_shared<OxPuzzleBoardView>(Rect(10, 10, 300, 300));
        window.addSubview(board);
        board->playWithImage_andSize(std::make_shared<platform::Image>(300, 300, 1), n);
        board->setDelegate(delegate);
        board->board()->setTiles(std::move(grid));
        board->drawPuzzle();
    }
    Point cellCentre(double x, double y) const
    {
        return {10 + (x - 0.5) * board->tileWidth(), 10 + (y - 0.5) * board->tileHeight()};
    }
    void tap(Point p)
    {
        auto id = window.touchDown(p);
        window.touchUp(id, p);
    }
    // Finger down at `from`, moved by `by` in steps, lifted there.
    void drag(Point from, Point by)
    {
        auto id = window.touchDown(from);
        for (int i = 1; i <= 4; ++i)
            window.touchMove(id, {from.x + by.x * i / 4, from.y + by.y * i / 4});
        window.touchUp(id, {from.x + by.x, from.y + by.y});
    }
    // Every tile view stands where the model has its number, untransformed.
    void expectInStep()
    {
        const auto& grid = board->board()->tiles();
        for (std::size_t r = 0; r < grid.size(); ++r)
            for (std::size_t c = 0; c < grid.size(); ++c)
                if (int v = grid[r][c]) {
                    const auto& tile = board->tiles()[std::size_t(v - 1)];
                    EXPECT_TRUE(tile->transform().isIdentity()) << v;
                    EXPECT_NEAR(tile->frame().x(), double(c) * board->tileWidth(), 1e-9) << v;
                    EXPECT_NEAR(tile->frame().y(), double(r) * board->tileHeight(), 1e-9) << v;
                }
    }
    int frontTile() const
    {
        for (std::size_t i = 0; i < board->tiles().size(); ++i)
            if (board->subviews().back() == board->tiles()[i])
                return int(i + 1);
        return 0;
    }

    Window window{Rect{0, 0, 320, 480}};
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
    std::shared_ptr<OxPuzzleBoardView> board;
    const OxPuzzleBoard::Grid oneLeft{{1, 2, 3}, {4, 5, 6}, {7, 0, 8}};
};

}  // namespace

TEST_F(OxPuzzleBoardViewTest, NewGameCutsTilesAndShuffles)
{
    board = std::make_shared<OxPuzzleBoardView>(Rect(10, 10, 300, 300));
    EXPECT_TRUE(board->gestureRecognizers().empty());
    board->playWithImage_andSize(std::make_shared<platform::Image>(600, 900, 1), 7);
    EXPECT_NEAR(board->tileWidth(), 300.0 / 7, 1e-12);
    ASSERT_EQ(board->tiles().size(), 48u);
    EXPECT_NEAR(board->tiles()[0]->image()->size().width, 300.0 / 7, 0.5);
    EXPECT_EQ(board->subviews().size(), 48u);
    EXPECT_FALSE(board->board()->isBoardFinished());
    EXPECT_EQ(board->tiles()[5]->shadow().opacity, 0.65);
    EXPECT_EQ(board->gestureRecognizers().size(), 2u);
    expectInStep();

    // A new game replaces board and tiles and adds no further gestures.
    auto first = board->tiles()[0];
    board->playWithImage_andSize(std::make_shared<platform::Image>(600, 900, 1), 3);
    EXPECT_NE(board->tiles()[0], first);
    EXPECT_EQ(board->subviews().size(), 8u);
    EXPECT_EQ(board->gestureRecognizers().size(), 2u);
}

TEST_F(OxPuzzleBoardViewTest, TapMovesATileNextToTheBlankOnly)
{
    start(oneLeft);
    tap(cellCentre(2, 3));  // the blank
    tap(cellCentre(1, 1));  // not next to it
    tap({309.5, 309.5});    // the far corner of cell (3, 3): tile 8, next to the blank
    EXPECT_EQ(delegate->log, std::vector<std::string>{"moved 3,3"});
    EXPECT_TRUE(board->board()->isBoardFinished());  // the model moved at once

    delegate->log.clear();
    advance(0.05);
    EXPECT_TRUE(delegate->log.empty());  // the win waits for the slide
    advance(0.05);
    EXPECT_EQ(delegate->log, std::vector<std::string>{"finished"});
    expectInStep();
    EXPECT_EQ(frontTile(), 8);  // stacking is row-major again
    advance(1);
    EXPECT_EQ(delegate->log, std::vector<std::string>{"finished"});
}

TEST_F(OxPuzzleBoardViewTest, TwoMovesWithinOneSlideReportTheWinOnce)
{
    // Tile 7 and then tile 8 to the left, the second before the first has finished sliding: the
    // first slide's end already finds the board solved.
    const OxPuzzleBoard::Grid twoLeft{{1, 2, 3}, {4, 5, 6}, {0, 7, 8}};
    const struct {
        const char* what;
        bool dragFirst;
    } cases[] = {{"two taps", false}, {"a drag, then a tap", true}};
    for (const auto& c : cases) {
        window.removeAllSubviews();
        delegate->log.clear();
        start(twoLeft);
        if (c.dragFirst)
            drag(cellCentre(2, 3), {-80, 0});
        else
            tap(cellCentre(2, 3));
        advance(0.05);
        tap(cellCentre(3, 3));
        advance(1);
        EXPECT_TRUE(board->board()->isBoardFinished()) << c.what;
        EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "finished"), 1) << c.what;
        EXPECT_EQ(delegate->log.back(), "finished") << c.what;
        expectInStep();
    }
}

TEST_F(OxPuzzleBoardViewTest, MovesWorkWithoutADelegate)
{
    start(oneLeft);
    delegate.reset();
    tap(cellCentre(3, 3));
    advance(0.1);
    EXPECT_TRUE(board->board()->isBoardFinished());
    expectInStep();
}

TEST_F(OxPuzzleBoardViewTest, SevenBySevenCellsHaveNoGaps)
{
    // 300 / 7 points per tile: every cell's tile is found and moves.
    OxPuzzleBoard::Grid grid = OxPuzzleBoard(7).tiles();
    start(grid, 7);
    for (int step = 0; step < 6; ++step) {  // walk the blank up the last column, then back
        tap(cellCentre(7, 6 - step));
        advance(0.1);
    }
    for (int step = 0; step < 6; ++step) {
        tap(cellCentre(7, 2 + step));
        advance(0.1);
    }
    expectInStep();
    EXPECT_EQ(delegate->log.size(), 13u);
    EXPECT_EQ(delegate->log.back(), "finished");
}

TEST_F(OxPuzzleBoardViewTest, DragMovesOnlyAlongTheAllowedDirectionAndPastHalfATile)
{
    const struct {
        const char* what;
        Point by;
        bool moves;
    } cases[] = {
        {"exactly half", {-50, 0}, false},
        {"a little beyond half", {-51, 0}, true},
        {"further than a tile", {-180, 0}, true},
        {"against the direction", {60, 0}, false},
        {"across it", {0, -80}, false},
    };
    for (const auto& c : cases) {
        window.removeAllSubviews();
        delegate->log.clear();
        start(oneLeft);
        const auto tile8 = board->tiles()[7];
        auto id = window.touchDown(cellCentre(3, 3));
        for (int i = 1; i <= 4; ++i) {
            window.touchMove(id, {cellCentre(3, 3).x + c.by.x * i / 4, cellCentre(3, 3).y + c.by.y * i / 4});
            // From the motion that begins the pan on, the tile follows the finger.
            EXPECT_EQ(tile8->transform().tx, std::clamp(c.by.x * i / 4, -100.0, 0.0)) << c.what << " motion " << i;
        }
        EXPECT_EQ(tile8->transform().ty, 0) << c.what;
        EXPECT_EQ(tile8->transform().tx, std::clamp(c.by.x, -100.0, 0.0)) << c.what;
        window.touchUp(id, {cellCentre(3, 3).x + c.by.x, cellCentre(3, 3).y + c.by.y});
        EXPECT_TRUE(delegate->log.empty()) << c.what;  // a drag reports after its slide
        advance(0.1);
        const std::vector<std::string> expected =
            c.moves ? std::vector<std::string>{"moved 3,3", "finished"} : std::vector<std::string>{};
        EXPECT_EQ(delegate->log, expected) << c.what;
        EXPECT_EQ(board->board()->isBoardFinished(), c.moves) << c.what;
        expectInStep();
    }
}

TEST_F(OxPuzzleBoardViewTest, DragOfATileThatCannotMoveDoesNothing)
{
    start(oneLeft);
    drag(cellCentre(1, 1), {0, 150});
    drag(cellCentre(2, 3), {80, 0});  // from the blank
    advance(0.1);
    EXPECT_TRUE(delegate->log.empty());
    EXPECT_EQ(board->board()->tiles(), oneLeft);
    expectInStep();
}

TEST_F(OxPuzzleBoardViewTest, CancelledDragReturnsItsTile)
{
    start(oneLeft);
    auto id = window.touchDown(cellCentre(3, 3));
    window.touchMove(id, {cellCentre(3, 3).x - 15, cellCentre(3, 3).y});
    window.touchMove(id, {cellCentre(3, 3).x - 70, cellCentre(3, 3).y});
    EXPECT_EQ(board->tiles()[7]->transform().tx, -70);
    window.touchCancel(id);
    advance(0.1);
    EXPECT_TRUE(delegate->log.empty());
    expectInStep();
}

TEST_F(OxPuzzleBoardViewTest, TapDuringADragSlideKeepsTilesAndModelInStep)
{
    start(oneLeft);
    drag(cellCentre(3, 3), {-80, 0});  // tile 8 slides to (2, 3)
    tap(cellCentre(2, 3));             // and is tapped back while it slides
    advance(0.1);
    EXPECT_EQ(board->board()->tiles(), oneLeft);
    expectInStep();
    // Both moves are counted; the board was never solved when a slide ended.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"moved 2,3", "moved 3,3"}));
}

TEST_F(OxPuzzleBoardViewTest, DragHeldAcrossANewGameMovesNothingInIt)
{
    start(oneLeft);
    auto id = window.touchDown(cellCentre(3, 3));
    window.touchMove(id, {cellCentre(3, 3).x - 20, cellCentre(3, 3).y});
    window.touchMove(id, {cellCentre(3, 3).x - 80, cellCentre(3, 3).y});
    // A new game with tile 8 again beside the blank, the finger still down.
    board->playWithImage_andSize(std::make_shared<platform::Image>(300, 300, 1), 3);
    board->board()->setTiles(oneLeft);
    board->drawPuzzle();
    window.touchUp(id, {cellCentre(3, 3).x - 80, cellCentre(3, 3).y});
    advance(0.1);
    EXPECT_EQ(board->board()->tiles(), oneLeft);
    EXPECT_TRUE(delegate->log.empty());
    expectInStep();
}
