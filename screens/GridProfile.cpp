/*
 * Holds two constant profiles, phone and tablet, which phone() and pad() return by reference.
 * cellFrame places the nine thumbnails of a page in a three-by-three grid, with pages stacked one
 * screen high after another down the scroll content.
 */
#include "screens/GridProfile.h"

namespace {

const GridProfile kPhone{
    .tablet = false,
    .interfaceName = "ViewController",
    .screenName = "Thumbnail_View_Controller_iPhone",
    .batchLimit = 45,
    .pagesPreloaded = 4,
    .trimAtSubviews = 48,
    .lastPageShared = true,
    .recentIsPopular = false,
    .bannerHeight = 50,
    .bannerShownInset = 100,
    .bannerDropOnSettle = 50,
    .bannerLiftForViewer = 50,
    .bannerInsetOnAppear = 50,
    .computedButtonPositions = true,
    .japaneseTitleSizes = {7, 8, 8},
    .errorPicture = "",
    .fullViewAdEvent = "FullView_Ad_Called_Third_Party",
    .facebookShareEvent = "Facebook_App_Sharing_Button_Pressed",
    .twitterShareEvent = "Twitter_App_Sharing_Button_Pressed",
    .emailShareEvent = "Email_App_Sharing_Button_Pressed",
};

const GridProfile kPad{
    .tablet = true,
    .interfaceName = "ViewController_iPad",
    .screenName = "Thumbnail_View_Controller_iPad",
    .batchLimit = 90,
    .pagesPreloaded = 1,
    .trimAtSubviews = 93,
    .lastPageShared = false,
    .recentIsPopular = true,
    .bannerHeight = 90,
    .bannerShownInset = 191,
    .bannerDropOnSettle = 100,
    .bannerLiftForViewer = 90,
    .bannerInsetOnAppear = 90,
    .computedButtonPositions = false,
    .japaneseTitleSizes = {14, 15, 15},
    .errorPicture = "loding-error-ipad.png",
    .fullViewAdEvent = "Third_Party_Ad_Called",
    .facebookShareEvent = "Facebook_App_Share_Button_Pressed",
    .twitterShareEvent = "Twitter_App_Share_Button_Pressed",
    .emailShareEvent = "Email_App_Share_Button_Pressed",
};

}  // namespace

const GridProfile& GridProfile::phone() { return kPhone; }
const GridProfile& GridProfile::pad() { return kPad; }

platform::Rect GridProfile::cellFrame(int page, int cell, platform::Size screen) const
{
    // Cells run left to right, then down. Cell 7 is column 1, row 2.
    const int column = cell % 3;
    const int row = cell / 3;
    const double W = screen.width;
    const double H = screen.height;
    // Each page starts a full screen height below the previous one.
    const double top = page * H;
    if (tablet) {
        static constexpr double xs[] = {6, 259, 512};
        static constexpr double ys[] = {2, 343, 684};
        return {xs[column], top + ys[row], 248, 337};
    }
    if (H == 480) {
        static constexpr double xs[] = {0, 107, 214};
        static constexpr double ys[] = {0, 160, 320};
        return {xs[column], top + ys[row], 106, 159};
    }
    static constexpr double xs[] = {0, 107, 214};
    static constexpr double ys[] = {0, 189, 378};
    // Other phone heights scale a 320×568 layout. For W = 375, H = 667, page 0, cell 4: x =
    // 375·107/320 ≈ 125.4, y = 667·189/568 ≈ 221.9, size ≈ 124.2 × 220.8.
    return {W * xs[column] / 320, top + H * ys[row] / 568, W * 106 / 320, H * 188 / 568};
}
