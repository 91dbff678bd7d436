#pragma once

namespace platform {

// Stand-in for the AppLovin ad network's client: initialised at launch with no identifier of its
// own. No network: whether an interstitial is ready is set with setInterstitialReady() (tests,
// demos; none by default), and none is ever ready before initialize().
class AppLovinClient {
public:
    static void initialize();
    static bool isInitialized();

    // Whether an interstitial is ready for display now.
    static bool isInterstitialReadyForDisplay();
    // Shows the ready interstitial as a panel over the key window; nothing when none is ready.
    // The network keeps preloading, so readiness stays as it was.
    static void showInterstitial();
    static int shownInterstitialCount();

    static void setInterstitialReady(bool ready);
    static void reset();  // tests
};

}  // namespace platform
