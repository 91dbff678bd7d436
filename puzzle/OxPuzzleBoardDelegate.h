#pragma once

#include "platform/foundation/Geometry.h"

class OxPuzzleBoardView;

// Told by the board view of its moves and of the win.
class OxPuzzleBoardDelegate {
public:
    virtual ~OxPuzzleBoardDelegate() = default;
    virtual void puzzleBoardDidFinished(OxPuzzleBoardView* board) = 0;
    // `point` is the cell the tile left, now blank.
    virtual void puzzleBoard_emptyTileDidMovedTo(OxPuzzleBoardView* board, platform::Point point) = 0;
};
