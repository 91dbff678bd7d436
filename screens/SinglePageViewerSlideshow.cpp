// The viewer's slideshow and its home- and lock-screen preview.
#include "screens/SinglePageViewer.h"

void SinglePageViewer::slideShowButtonPressed(platform::View*)
{
    buttonPressedGAEvent("SlideShow_Button_Pressed");
    passesLoadingGate();
}

void SinglePageViewer::homeAndLockScreenButtonPressed(platform::View*)
{
    buttonPressedGAEvent("Home_Lock_Button_Pressed");
    passesLoadingGate();
}

void SinglePageViewer::previewButtonPressed(platform::View*) {}
