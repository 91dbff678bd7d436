#pragma once

// Where the phone and the tablet viewer differ; everything else they share.
struct SinglePageViewerTraits {
    const char* interfaceName;
    const char* className;
    // Screen name of screen views and button events.
    const char* screenName;
    // Button event of the save button.
    const char* saveEventName;
    // The phone fits its view to the screen and lays out its bar, top bar, labels and buttons from
    // a 320 x 568 design; the tablet keeps the interface file's places (bar and notice aside).
    bool computedLayout;
    // The phone counts settles towards the page-browse ad across openings; the tablet per viewer.
    bool pageBrowseCountPerProcess;
    // Tablet: a tap moves the banner by the bar's height, and Back puts it at a fixed frame.
    bool bannerFollowsBar;

    static const SinglePageViewerTraits& phone();
    static const SinglePageViewerTraits& tablet();
};

inline const SinglePageViewerTraits& SinglePageViewerTraits::phone()
{
    static const SinglePageViewerTraits traits{
        "SinglePageViewController", "SinglePageViewController", "Single_View_Controller_iPhone",
        "Image_Saved_Button_Pressed", true, true, false};
    return traits;
}

inline const SinglePageViewerTraits& SinglePageViewerTraits::tablet()
{
    static const SinglePageViewerTraits traits{
        "SinglePageViewController_iPad", "SinglePageViewController_iPad", "Single_View_Controller_iPad",
        "Save_Button_Pressed", false, false, true};
    return traits;
}
