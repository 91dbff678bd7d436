// The viewer's picture actions: saving to the album, sharing, contact picture, editor and puzzle.
#include "screens/SinglePageViewer.h"

void SinglePageViewer::saveButtonPressed(platform::View*)
{
    buttonPressedGAEvent(traits_.saveEventName);
    passesLoadingGate();
}

void SinglePageViewer::shareButtonPressed(platform::View*)
{
    passesLoadingGate();
}

void SinglePageViewer::photoEditButtonPressed(platform::View*)
{
    buttonPressedGAEvent("Photo_Editor_Button_Pressed");
    passesLoadingGate();
}

void SinglePageViewer::gameButtonPressed(platform::View*)
{
    buttonPressedGAEvent("Puzzle_Game_Button_Pressed");
    passesLoadingGate();
}

void SinglePageViewer::shareChoice(platform::ActionSheet&, int) {}
