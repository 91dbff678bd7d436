#pragma once

// The page (grid) or wallpaper index (viewers) on which scrolling last settled, shared by the
// phone grid and both viewers. 0 at start; main thread only.
extern int sharedLastPageIndex;
