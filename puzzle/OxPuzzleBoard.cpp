/*
 * Keeps an n x n grid of tile numbers with 0 as the blank. Cells are addressed by 1-based points,
 * which getTileAtPoint and setTileAtPoint_withValue turn into row y-1, column x-1. validMove finds
 * the blank among a tile's four neighbours, moveTile swaps the two, and isBoardFinished compares
 * the grid with the solved layout. shuffle repeats random legal moves. It draws from a generator
 * built for each call, by the installed SeededRandom when there is one and otherwise by a Mersenne
 * Twister.
 */
#include "puzzle/OxPuzzleBoard.h"

#include <cmath>
#include <random>

#include "platform/foundation/RunLoop.h"

using platform::Point;

namespace {

OxPuzzleBoard::SeededRandom& seededRandom()
{
    // One maker is shared by every board and changed only through setSeededRandom.
    static OxPuzzleBoard::SeededRandom maker;
    return maker;
}

std::function<std::uint32_t()> makeGenerator(std::int64_t seed)
{
    if (seededRandom())
        return seededRandom()(seed);
    // The engine sits behind a shared_ptr, so copies of the returned function share one state. The
    // seed keeps only its low 32 bits.
    auto engine = std::make_shared<std::mt19937>(static_cast<std::uint32_t>(seed));
    return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

}  // namespace

OxPuzzleBoard::OxPuzzleBoard(std::intptr_t n) : size_(n), tiles_(makeBoardWithSize(n)) {}

std::shared_ptr<OxPuzzleBoard> OxPuzzleBoard::initWithSize(std::intptr_t n)
{
    return std::make_shared<OxPuzzleBoard>(n);
}

OxPuzzleBoard::Grid OxPuzzleBoard::makeBoardWithSize(std::intptr_t n) const
{
    Grid grid;
    if (n < 1)
        return grid;
    int value = 1;
    for (std::intptr_t r = 0; r < n; ++r) {
        std::vector<int> row;
        for (std::intptr_t c = 0; c < n; ++c)
            row.push_back(value++);
        grid.push_back(std::move(row));
    }
    // For n = 3 this gives 1 2 3 / 4 5 6 / 7 8 0. n < 1 has already returned, so there is a last
    // row to take.
    grid.back().back() = 0;
    return grid;
}

int OxPuzzleBoard::getTileAtPoint(Point p) const
{
    // The point (3, 1) reads tiles_[0][2]. Nothing checks the bounds here.
    return tiles_[std::size_t(p.y - 1)][std::size_t(p.x - 1)];
}

void OxPuzzleBoard::setTileAtPoint_withValue(Point p, int value)
{
    tiles_[std::size_t(p.y - 1)][std::size_t(p.x - 1)] = value;
}

void OxPuzzleBoard::swapTileAtPoint_withPoint(Point a, Point b)
{
    const int va = getTileAtPoint(a);
    setTileAtPoint_withValue(a, getTileAtPoint(b));
    setTileAtPoint_withValue(b, va);
}

bool OxPuzzleBoard::isTileExist(Point p) const
{
    // Compared as doubles because points hold doubles; (0, 2) and (4, 1) are off a 3 x 3 board.
    const double n = double(size_);
    return p.x > 0 && p.x <= n && p.y > 0 && p.y <= n;
}

bool OxPuzzleBoard::isTileEmpty(Point p) const { return getTileAtPoint(p) == 0; }

OxPuzzleDirection OxPuzzleBoard::validMove(Point p) const
{
    if (!isTileExist(p))
        return OxPuzzleDirectionNone;
    // Returns the first direction whose neighbour is on the board and blank. With a single blank,
    // at most one direction matches.
    for (int d = OxPuzzleDirectionUp; d <= OxPuzzleDirectionLeft; ++d) {
        const Point target{p.x + OxPuzzleDirectionDx(d), p.y + OxPuzzleDirectionDy(d)};
        if (isTileExist(target) && isTileEmpty(target))
            return OxPuzzleDirection(d);
    }
    return OxPuzzleDirectionNone;
}

bool OxPuzzleBoard::moveTile(Point p)
{
    const int d = validMove(p);
    if (d == OxPuzzleDirectionNone)
        return false;
    swapTileAtPoint_withPoint(p, {p.x + OxPuzzleDirectionDx(d), p.y + OxPuzzleDirectionDy(d)});
    return true;
}

bool OxPuzzleBoard::isBoardFinished() const
{
    const std::intptr_t n = size_;
    for (std::intptr_t y = 1; y <= n; ++y)
        for (std::intptr_t x = 1; x <= n; ++x)
            if (getTileAtPoint({double(x), double(y)}) != (y - 1) * n + x && !(x == n && y == n))
                return false;
    return true;
}

void OxPuzzleBoard::shuffle(std::intptr_t k)
{
    const auto seed = static_cast<std::int64_t>(std::floor(platform::RunLoop::main().now()));
    auto random = makeGenerator(seed);
    const std::intptr_t n = size_;
    // The movable tiles are found again on each step, because every move changes them.
    for (std::intptr_t i = 0; i < k; ++i) {
        std::vector<Point> movable;
        for (std::intptr_t y = 1; y <= n; ++y)
            for (std::intptr_t x = 1; x <= n; ++x)
                if (validMove({double(x), double(y)}) != OxPuzzleDirectionNone)
                    movable.push_back({double(x), double(y)});
        // A board without a movable tile (size 1) has nothing to shuffle; picking would divide by 0.
        if (movable.empty())
            return;
        // The random value modulo the count picks one of the tiles next to the blank (2 to 4 of
        // them).
        moveTile(movable[random() % movable.size()]);
    }
}

std::string OxPuzzleBoard::description() const
{
    std::string text = "\n";
    for (const auto& row : tiles_) {
        for (int v : row)
            text += std::to_string(v) + (v >= 10 ? " " : "  ");
        text += "\n";
    }
    return text;
}

void OxPuzzleBoard::setSeededRandom(SeededRandom maker) { seededRandom() = std::move(maker); }
