#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "puzzle/OxPuzzleDirection.h"

// The sliding puzzle's state: n x n cells holding tiles 1 .. n*n-1 and a blank (0). Cells are
// points counted from 1: x the column, y the row, (1, 1) top left.
class OxPuzzleBoard {
public:
    using Grid = std::vector<std::vector<int>>;
    // Makes the generator of one shuffle from its seed (whole seconds of the clock).
    using SeededRandom = std::function<std::function<std::uint32_t()>(std::int64_t seed)>;

    explicit OxPuzzleBoard(std::intptr_t n);
    static std::shared_ptr<OxPuzzleBoard> initWithSize(std::intptr_t n);

    std::intptr_t size() const { return size_; }
    void setSize(std::intptr_t n) { size_ = n; }
    const Grid& tiles() const { return tiles_; }
    void setTiles(Grid tiles) { tiles_ = std::move(tiles); }

    // A solved grid of n x n: 1, 2, ... row by row, 0 in the last cell. No rows for n < 1.
    Grid makeBoardWithSize(std::intptr_t n) const;

    // Callers pass cells of the board only.
    int getTileAtPoint(platform::Point p) const;
    void setTileAtPoint_withValue(platform::Point p, int value);
    void swapTileAtPoint_withPoint(platform::Point a, platform::Point b);

    bool isTileExist(platform::Point p) const;
    bool isTileEmpty(platform::Point p) const;
    // The direction in which the tile at `p` may slide into the blank; none off the board.
    OxPuzzleDirection validMove(platform::Point p) const;
    bool moveTile(platform::Point p);
    bool isBoardFinished() const;
    // k random legal moves from a generator seeded with the clock's whole seconds.
    void shuffle(std::intptr_t k);
    std::string description() const;

    // Tests replace the generator; null restores the default one.
    static void setSeededRandom(SeededRandom maker);

private:
    std::intptr_t size_;
    Grid tiles_;
};
