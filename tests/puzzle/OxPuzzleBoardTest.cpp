/*
 * Tests the sliding-puzzle model: the solved starting layout and its text form, which cells may
 * slide toward the blank, moves and the win check, and shuffling. Shuffled boards are checked to
 * hold each number once and to stay solvable. They are also checked to take their seed from the
 * virtual clock's whole second. One case swaps in a scripted generator through setSeededRandom to
 * pin which movable cell each step picks, and the fixture's destructor clears that hook so later
 * tests get the default source again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "puzzle/OxPuzzleBoard.h"
#include "tests/support/TestLoop.h"

using platform::Point;

namespace {

// Solvable iff reachable from the solved board: for odd n the inversion count is even; for even n
// inversions plus the blank's row distance from the bottom is even.
bool solvable(const OxPuzzleBoard& b)
{
    // values keeps the non-blank numbers in row-major order and blankRow the row of the 0; the
    // inversion count below needs that reading order.
    std::vector<int> values;
    int blankRow = 0;
    const auto n = int(b.size());
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const int v = b.tiles()[r][c];
            if (v == 0)
                blankRow = r;
            else
                values.push_back(v);
        }
    int inversions = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = i + 1; j < values.size(); ++j)
            inversions += values[i] > values[j];
    // For the one-move board {{1,2,3},{4,5,6},{7,0,8}}, n = 3 is odd and the values 1..8 are in
    // order, so there are 0 inversions and the board is solvable. For a solved 4 x 4 board,
    // blankRow = 3 gives a row distance of 0, and 0 + 0 is even.
    return n % 2 ? inversions % 2 == 0 : (inversions + (n - 1 - blankRow)) % 2 == 0;
}

// Flattens, sorts and requires position i to hold i, so n*n cells must hold 0..n*n-1 exactly once;
// a duplicate or an out-of-range value fails.
bool isPermutation(const OxPuzzleBoard& b)
{
    std::vector<int> all;
    for (const auto& row : b.tiles())
        all.insert(all.end(), row.begin(), row.end());
    std::sort(all.begin(), all.end());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] != int(i))
            return false;
    return true;
}

class OxPuzzleBoardTest : public testing_support::VirtualLoopTest {
protected:
    // Clears the generator hook so a scripted source installed by one test cannot reach the next.
    ~OxPuzzleBoardTest() override { OxPuzzleBoard::setSeededRandom(nullptr); }
};

}  // namespace

TEST_F(OxPuzzleBoardTest, SolvedBoardAndItsDebugText)
{
    OxPuzzleBoard b(3);
    // Points are (column, row) from 1; the solved board counts up row by row with the blank (0)
    // last.
    EXPECT_EQ(b.tiles(), (OxPuzzleBoard::Grid{{1, 2, 3}, {4, 5, 6}, {7, 8, 0}}));
    EXPECT_TRUE(b.isBoardFinished());
    // Size 0 has an empty grid, counts as finished and describes as a lone newline.
    EXPECT_TRUE(OxPuzzleBoard(0).tiles().empty());
    EXPECT_TRUE(OxPuzzleBoard(0).isBoardFinished());
    EXPECT_EQ(OxPuzzleBoard(0).description(), "\n");
    // A leading newline, then each number padded to three characters ("1  ", "10 ") and each row
    // ended by a newline.
    EXPECT_EQ(OxPuzzleBoard(4).description(), "\n1  2  3  4  \n5  6  7  8  \n9  10 11 12 \n13 14 15 0  \n");
}

TEST_F(OxPuzzleBoardTest, ValidMovesOnTheSolvedBoard)
{
    OxPuzzleBoard b(3);
    // On the solved 3 x 3 board the blank is at (3, 3): (3, 2) above it slides down and (2, 3)
    // beside it slides right. The blank itself, cells not next to it, and points off the board (0,
    // -1 or 4) give None.
    const struct {
        Point p;
        int direction;
    } cases[] = {
        {{3, 2}, OxPuzzleDirectionDown}, {{2, 3}, OxPuzzleDirectionRight}, {{3, 3}, OxPuzzleDirectionNone},
        {{1, 1}, OxPuzzleDirectionNone}, {{4, 3}, OxPuzzleDirectionNone},  {{3, 4}, OxPuzzleDirectionNone},
        {{0, 1}, OxPuzzleDirectionNone}, {{-1, 3}, OxPuzzleDirectionNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(b.validMove(c.p), c.direction) << c.p.x << "," << c.p.y;

    // Up and left, with the blank moved to the middle.
    b.swapTileAtPoint_withPoint({2, 2}, {3, 3});
    EXPECT_EQ(b.validMove({2, 3}), OxPuzzleDirectionUp);
    EXPECT_EQ(b.validMove({3, 2}), OxPuzzleDirectionLeft);
    EXPECT_EQ(b.validMove({2, 1}), OxPuzzleDirectionDown);
    EXPECT_EQ(b.validMove({1, 2}), OxPuzzleDirectionRight);
}

TEST_F(OxPuzzleBoardTest, MovesAndTheWinTest)
{
    OxPuzzleBoard b(3);
    // moveTile returns false and changes nothing for a cell not beside the blank or off the board.
    EXPECT_FALSE(b.moveTile({1, 1}));
    EXPECT_FALSE(b.moveTile({4, 3}));
    EXPECT_TRUE(b.isBoardFinished());

    // Tile 6 slides down from (3, 2), leaving the blank there; moving (3, 3) back restores the
    // solved board.
    EXPECT_TRUE(b.moveTile({3, 2}));
    EXPECT_EQ(b.getTileAtPoint({3, 3}), 6);
    EXPECT_TRUE(b.isTileEmpty({3, 2}));
    EXPECT_FALSE(b.isBoardFinished());
    EXPECT_TRUE(b.moveTile({3, 3}));
    EXPECT_TRUE(b.isBoardFinished());

    // The blank elsewhere is never finished, even with every tile but one in place.
    b.setTileAtPoint_withValue({1, 1}, 0);
    b.setTileAtPoint_withValue({3, 3}, 1);
    EXPECT_FALSE(b.isBoardFinished());
}

TEST_F(OxPuzzleBoardTest, ShuffleKeepsEveryTileAndStaysSolvable)
{
    // Sizes 2 to 7, each with 20 different whole-second clock values and so 20 different seeds.
    for (int n = 2; n <= 7; ++n)
        for (int second = 0; second < 20; ++second) {
            clock().set(platform::VirtualClock::kDefaultStart + second);
            OxPuzzleBoard b(n);
            b.shuffle(100);
            ASSERT_TRUE(isPermutation(b)) << b.description();
            EXPECT_TRUE(solvable(b)) << b.description();
        }
    OxPuzzleBoard zero(4);
    // Zero steps leave the solved board untouched.
    zero.shuffle(0);
    EXPECT_TRUE(zero.isBoardFinished());
    // A single cell has no move; shuffling it must not divide by an empty list.
    OxPuzzleBoard one(1);
    one.shuffle(5);
    EXPECT_EQ(one.tiles(), (OxPuzzleBoard::Grid{{0}}));
}

TEST_F(OxPuzzleBoardTest, ShuffleIsSeededByTheWholeSecond)
{
    clock().set(platform::VirtualClock::kDefaultStart + 0.1);
    OxPuzzleBoard a(5), b(5), c(5);
    a.shuffle(100);
    clock().set(platform::VirtualClock::kDefaultStart + 0.9);
    b.shuffle(100);
    // 0.1 s and 0.9 s fall in the same whole second, so the seeds match; 1.0 s starts the next
    // second.
    EXPECT_EQ(a.tiles(), b.tiles());
    clock().set(platform::VirtualClock::kDefaultStart + 1.0);
    c.shuffle(100);
    EXPECT_NE(a.tiles(), c.tiles());
}

TEST_F(OxPuzzleBoardTest, ShufflePicksAmongMovableCellsInRowOrderByRemainder)
{
    std::vector<std::int64_t> seeds;
    // Records each seed and returns a generator cycling through 5 and 0xFFFFFFFF; the shared
    // pointers keep the values and the index alive across copies of the returned lambda.
    OxPuzzleBoard::setSeededRandom([&](std::int64_t seed) {
        seeds.push_back(seed);
        auto values = std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{5, 0xFFFFFFFFu});
        auto i = std::make_shared<std::size_t>(0);
        return [values, i] { return (*values)[(*i)++ % values->size()]; };
    });
    clock().set(1234.75);
    OxPuzzleBoard b(3);
    // Movable (3, 2), (2, 3): 5 % 2 = 1 picks (2, 3). Then the blank is at (2, 3) with movable
    // (2, 2), (1, 3), (3, 3): 0xFFFFFFFF % 3 = 0 picks (2, 2).
    b.shuffle(2);
    // One seed per shuffle call: the whole seconds of 1234.75.
    EXPECT_EQ(seeds, std::vector<std::int64_t>{1234});
    // Tile 8 moved right into (3, 3), then tile 5 moved down into (2, 3), leaving the blank in the
    // centre.
    EXPECT_EQ(b.tiles(), (OxPuzzleBoard::Grid{{1, 2, 3}, {4, 0, 6}, {7, 5, 8}}));
}
