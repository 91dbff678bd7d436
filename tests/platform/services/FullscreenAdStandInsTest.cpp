// The stand-in full-screen ad networks: scripted fill, answers on a later turn, and a visible
// panel with a close button when an ad shows.
#include <gtest/gtest.h>

#include "platform/services/AdMobInterstitial.h"
#include "platform/services/AppLovinClient.h"
#include "platform/services/AppsfireClient.h"
#include "platform/services/FullscreenAdView.h"
#include "platform/services/InterstitialAd.h"
#include "platform/services/RevMobClient.h"
#include "platform/services/RevMobFullscreen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using namespace platform;

namespace {

// Flattens the callbacks of three delegate interfaces into one event list, using the same word for
// matching events so sequences read alike across classes.
struct Recorder : RevMobFullscreenDelegate, AdMobInterstitialDelegate, InterstitialAdDelegate {
    std::vector<std::string> events;
    void fullscreenAdDidReceive() override { events.push_back("received"); }
    void fullscreenAdDidFail(const std::string&) override { events.push_back("failed"); }
    void fullscreenAdDisplayed() override { events.push_back("displayed"); }
    void fullscreenAdClosed() override { events.push_back("closed"); }
    void interstitialDidReceive(AdMobInterstitial&) override { events.push_back("received"); }
    void interstitialDidFail(AdMobInterstitial&, const std::string&) override { events.push_back("failed"); }
    void interstitialDidDismiss(AdMobInterstitial&) override { events.push_back("dismissed"); }
    void interstitialAdDidLoad(InterstitialAd&) override { events.push_back("loaded"); }
    void interstitialAdDidUnload(InterstitialAd&) override { events.push_back("unloaded"); }
    void interstitialAd_didFailWithError(InterstitialAd&, const std::string&) override { events.push_back("failed"); }
};

class FullscreenAdStandInsTest : public testing_support::VirtualLoopTest {
protected:
    FullscreenAdStandInsTest()
    {
        window = std::make_shared<Window>();
        screen = std::make_shared<ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        runUntilIdle();
    }
    // Resets each client's shared fill, session and readiness settings so one test's switches do
    // not reach the next.
    ~FullscreenAdStandInsTest() override
    {
        RevMobClient::reset();
        RevMobFullscreen::reset();
        AdMobInterstitial::reset();
        AppLovinClient::reset();
        AppsfireClient::reset();
    }
    // Finds every FullscreenAdView under the window, that is, the ad panels currently on screen.
    std::vector<FullscreenAdView*> panels() { return TestDriver(window.get()).findAll<FullscreenAdView>(); }

    testing_support::TempHome home;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> screen;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(FullscreenAdStandInsTest, RevMobAnswersLaterAndItsShownAdLivesUntilClosed)
{
    // Not started, and started without fill: both fail.
    for (bool started : {false, true}) {
        // Without a session the load fails. With a session but fill still off, it fails too, and
        // in both cases the event arrives only when the loop runs.
        if (started)
            RevMobClient::startSession("app");
        auto ad = RevMobFullscreen::withPlacementId("placement");
        ad->setDelegate(recorder);
        ad->loadAd();
        EXPECT_TRUE(recorder->events.empty());
        runUntilIdle();
        EXPECT_EQ(recorder->events, std::vector<std::string>{"failed"});
        recorder->events.clear();
    }

    RevMobFullscreen::setFill(true);
    auto ad = RevMobFullscreen::withPlacementId("placement");
    {
        auto onlyHeldByTheLoad = std::make_shared<Recorder>();
        ad->setDelegate(onlyHeldByTheLoad);
        ad->loadAd();
    }
    EXPECT_TRUE(ad->delegate());  // the pending answer holds its delegate
    // Once the answer is delivered, the ad no longer holds any delegate.
    runUntilIdle();
    EXPECT_FALSE(ad->delegate());
    ASSERT_TRUE(ad->isLoaded());

    ad->setDelegate(recorder);
    // showAd puts one RevMob panel on screen after the loop turns.
    ad->showAd();
    runUntilIdle();
    ASSERT_EQ(panels().size(), 1u);
    EXPECT_EQ(panels()[0]->network(), "RevMob");
    std::weak_ptr<RevMobFullscreen> weak = ad;
    ad.reset();
    EXPECT_FALSE(weak.expired());  // the panel on screen keeps it
    // Tapping close removes the panel at once, reports closed after displayed and releases the ad.
    TestDriver(window.get()).tap(*panels()[0]->closeButton());
    EXPECT_TRUE(panels().empty());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"displayed", "closed"}));
    EXPECT_TRUE(weak.expired());
}

TEST_F(FullscreenAdStandInsTest, AdMobInterstitialIsPresentedOnceFromTheController)
{
    auto ad = std::make_shared<AdMobInterstitial>("unit");
    ad->setDelegate(recorder);
    ad->loadRequest();
    runUntilIdle();
    EXPECT_EQ(recorder->events, std::vector<std::string>{"failed"});  // no fill by default

    AdMobInterstitial::setFill(true);
    // An empty unit id fails even with fill on, and its failure comes first, in the order the two
    // loads were made.
    auto noUnit = std::make_shared<AdMobInterstitial>("");
    noUnit->setDelegate(recorder);
    noUnit->loadRequest();
    ad->loadRequest();
    runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"failed", "failed", "received"}));
    ASSERT_TRUE(ad->isReady());

    // Presenting uses the ad up, so isReady turns false while the controller is shown.
    ad->presentFromRootViewController(screen);
    advance(1);
    auto shown = std::dynamic_pointer_cast<FullscreenAdViewController>(screen->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->network(), "AdMob");
    EXPECT_FALSE(ad->isReady());
    // The panel sits inside the presented controller; closing it dismisses the controller and
    // reports dismissed.
    TestDriver(window.get()).tap(*panels().at(0)->closeButton());
    advance(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(recorder->events.back(), "dismissed");
    ad->presentFromRootViewController(screen);  // used up
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(FullscreenAdStandInsTest, AppLovinAndAppsfireShowOnlyWhatIsReady)
{
    AppLovinClient::setInterstitialReady(true);
    AppsfireClient::setModalAdAvailable(1, true);
    // Nothing before the client is set up at launch.
    EXPECT_FALSE(AppLovinClient::isInterstitialReadyForDisplay());
    EXPECT_EQ(AppsfireClient::modalAdAvailable(1), 0);

    AppLovinClient::initialize();
    AppsfireClient::connect("token", "secret", 2);
    EXPECT_EQ(AppsfireClient::modalAdAvailable(0), 0);
    // Only index 1 was made available, so index 0 reports 0 and requesting it presents nothing.
    EXPECT_EQ(AppsfireClient::modalAdAvailable(1), 1);
    AppsfireClient::requestModalAd(0, screen);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    AppsfireClient::requestModalAd(1, screen);
    runUntilIdle();
    // presentedModalAds records the index of each ad actually presented.
    EXPECT_EQ(AppsfireClient::presentedModalAds(), std::vector<int>{1});
    ASSERT_TRUE(std::dynamic_pointer_cast<FullscreenAdViewController>(screen->presentedViewController()));
    screen->dismissViewController(false);
    runUntilIdle();

    ASSERT_TRUE(AppLovinClient::isInterstitialReadyForDisplay());
    // showInterstitial puts its panel up without a loop turn and counts the showing.
    AppLovinClient::showInterstitial();
    ASSERT_EQ(panels().size(), 1u);
    EXPECT_EQ(panels()[0]->network(), "AppLovin");
    EXPECT_EQ(AppLovinClient::shownInterstitialCount(), 1);
}

TEST_F(FullscreenAdStandInsTest, InterstitialLoadsFailsAndUnloadsOnALaterTurn)
{
    auto ad = std::make_shared<InterstitialAd>();
    ad->setDelegate(recorder);
    EXPECT_FALSE(ad->presentInView(screen->view()));  // never loaded by itself

    // finishLoading reports only on a later turn, so the ad is not loaded until the loop runs.
    ad->finishLoading();
    EXPECT_FALSE(ad->isLoaded());
    runUntilIdle();
    EXPECT_TRUE(ad->isLoaded());
    ASSERT_TRUE(ad->presentInView(screen->view()));
    EXPECT_FALSE(ad->isLoaded());  // shown once
    ASSERT_EQ(panels().size(), 1u);
    // The panel is added straight into the given view; closing it reports unloaded after loaded.
    EXPECT_EQ(panels()[0]->superview(), screen->view().get());
    TestDriver(window.get()).tap(*panels()[0]->closeButton());
    EXPECT_TRUE(panels().empty());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"loaded", "unloaded"}));

    // A failure is reported on a later turn as well.
    ad->fail("no fill");
    runUntilIdle();
    EXPECT_EQ(recorder->events.back(), "failed");

    // A report still pending when its ad goes is dropped.
    auto gone = std::make_shared<InterstitialAd>();
    gone->setDelegate(recorder);
    gone->fail("no fill");
    gone.reset();
    runUntilIdle();
    // The count stays at 3 because the dropped ad's failure never arrives.
    EXPECT_EQ(recorder->events.size(), 3u);
}

}  // namespace
