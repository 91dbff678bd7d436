#pragma once

// The way a tile slides, named by the cell it moves to.
enum OxPuzzleDirection : int {
    OxPuzzleDirectionNone = 0,
    OxPuzzleDirectionUp = 1,
    OxPuzzleDirectionRight = 2,
    OxPuzzleDirectionDown = 3,
    OxPuzzleDirectionLeft = 4,
};

// Column and row steps of a direction; (0, 0) for none or an unknown code.
inline int OxPuzzleDirectionDx(int d) { return d == OxPuzzleDirectionRight ? 1 : d == OxPuzzleDirectionLeft ? -1 : 0; }
inline int OxPuzzleDirectionDy(int d) { return d == OxPuzzleDirectionDown ? 1 : d == OxPuzzleDirectionUp ? -1 : 0; }
