#pragma once

#include <array>
#include <cstddef>

#include "platform/foundation/Geometry.h"

// Everything in which the phone grid and the tablet grid differ, as one table of values. The
// behaviour lives once, in ThumbnailGridController.
struct GridProfile {
    bool tablet;                 // category and more-apps lists in popovers, share sheet from a rect
    const char* interfaceName;   // "ViewController" / "ViewController_iPad"
    const char* screenName;      // analytics screen of the grid and of its events

    // Paging.
    int batchLimit;              // thumbnails the first-pages chain may make
    int pagesPreloaded;          // pages filled ahead when a scroll starts to decelerate
    std::size_t trimAtSubviews;  // scroll-view subviews from which far thumbnails are trimmed
    bool lastPageShared;         // last settled page kept in sharedLastPageIndex (else its own)

    // Orders.
    bool recentIsPopular;        // the Recent button sorts by views + downloads

    // The app-wide banner.
    double bannerHeight;         // when the arrow shows the bars: (0, H - bannerShownInset, W, h)
    double bannerShownInset;
    double bannerDropOnSettle;   // a settled scroll hides the bars
    double bannerLiftForViewer;  // the viewer opens while the bars are hidden
    double bannerInsetOnAppear;  // the grid reappears with the bars hidden: y = V - inset

    // Bars and buttons.
    bool computedButtonPositions;           // else the interface file's positions stay
    std::array<double, 3> japaneseTitleSizes;  // Popular, Recent, Random
    const char* errorPicture;               // "" on the phone: chosen by the screen height

    // Analytics labels.
    const char* fullViewAdEvent;
    const char* facebookShareEvent;
    const char* twitterShareEvent;
    const char* emailShareEvent;

    // Frame of cell `cell` (0..8) of page `page` on a screen of `screen` points.
    platform::Rect cellFrame(int page, int cell, platform::Size screen) const;

    static const GridProfile& phone();
    static const GridProfile& pad();
};
