/*
 * Tracks, process-wide, whether the client is initialized, whether an interstitial is marked ready
 * and how many have been shown. Showing goes through FullscreenAdView::showOnKeyWindow and counts
 * only when that call returns true.
 */
#include "platform/services/AppLovinClient.h"

#include "platform/services/FullscreenAdView.h"

namespace platform {

namespace {
struct State {
    bool initialized = false;
    bool ready = false;
    int shown = 0;
};
State& state()
{
    static State s;
    return s;
}
}  // namespace

void AppLovinClient::initialize() { state().initialized = true; }
bool AppLovinClient::isInitialized() { return state().initialized; }

// Both flags are needed, so setInterstitialReady(true) before initialize() still reads as not
// ready.
bool AppLovinClient::isInterstitialReadyForDisplay() { return state().initialized && state().ready; }

void AppLovinClient::showInterstitial()
{
    if (!isInterstitialReadyForDisplay())
        return;
    // ready is not cleared after showing, so the next call can show another one.
    if (FullscreenAdView::showOnKeyWindow("AppLovin"))
        ++state().shown;
}

int AppLovinClient::shownInterstitialCount() { return state().shown; }
void AppLovinClient::setInterstitialReady(bool ready) { state().ready = ready; }
void AppLovinClient::reset() { state() = State{}; }

}  // namespace platform
