// The stand-in banner networks: scripted answers on a later turn, and nothing after the view went.
#include <gtest/gtest.h>

#include "platform/foundation/Device.h"
#include "platform/graphics/Canvas.h"
#include "platform/services/AdMobBannerView.h"
#include "platform/services/IAdBannerView.h"
#include "platform/services/MobFoxBannerView.h"
#include "platform/services/RevMobBannerView.h"
#include "platform/services/RevMobClient.h"
#include "tests/support/TestLoop.h"

using namespace platform;

namespace {

// Implements the delegates of all four banner classes and writes each callback into log as short
// text, so tests compare whole sequences. publisherId is what a MobFox view gets when it asks.
struct Recorder : IAdBannerViewDelegate, MobFoxBannerViewDelegate, RevMobBannerViewDelegate, AdMobBannerViewDelegate {
    void bannerViewDidLoadAd(IAdBannerView&) override { log.push_back("iad loaded"); }
    void bannerView_didFailToReceiveAdWithError(IAdBannerView&, const std::string& e) override { log.push_back("iad failed: " + e); }
    std::string publisherIdForMobFoxBannerView(MobFoxBannerView&) override { return publisherId; }
    void mobfoxBannerViewDidLoadMobFoxAd(MobFoxBannerView&) override { log.push_back("mobfox first"); }
    void mobfoxBannerViewDidLoadRefreshedAd(MobFoxBannerView&) override { log.push_back("mobfox refreshed"); }
    void mobfoxBannerView_didFailToReceiveAdWithError(MobFoxBannerView&, const std::string& e) override { log.push_back("mobfox failed: " + e); }
    void revmobAdDidReceive(RevMobBannerView&) override { log.push_back("revmob received"); }
    void revmobAdDidFailWithError(RevMobBannerView&, const std::string& e) override { log.push_back("revmob failed: " + e); }
    void revmobAdDisplayed(RevMobBannerView&) override { log.push_back("revmob displayed"); }
    void adViewDidReceiveAd(AdMobBannerView&) override { log.push_back("admob received"); }
    void adView_didFailToReceiveAdWithError(AdMobBannerView&, const std::string& e) override { log.push_back("admob failed: " + e); }

    std::string publisherId = "pub-1";
    std::vector<std::string> log;
};

class BannerStandInTest : public testing_support::VirtualLoopTest {
protected:
    // Resets each banner class's shared script and settings, the RevMob session and the selected
    // device, so answers queued in one test never reach another.
    ~BannerStandInTest() override
    {
        IAdBannerView::reset();
        MobFoxBannerView::reset();
        RevMobBannerView::reset();
        AdMobBannerView::reset();
        RevMobClient::reset();
        Device::reset();
    }
    // Held by shared_ptr so tests can drop it and check that a pending answer then goes nowhere.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    using Log = std::vector<std::string>;
};

}  // namespace

TEST_F(BannerStandInTest, AnswersFollowTheScriptOnALaterTurnThenTheFallback)
{
    // Queues two answers that are used in request order: the first load fails with this reason and
    // the second gets no answer.
    AdMobBannerView::script().nextFails("no fill");
    AdMobBannerView::script().nextSilent();
    auto view = std::make_shared<AdMobBannerView>(Size{320, 50});
    view->setDelegate(recorder);
    view->setAdUnitID("unit-1");

    view->loadRequest({});
    EXPECT_TRUE(recorder->log.empty());  // never from inside the call
    runUntilIdle();
    EXPECT_EQ(recorder->log, (Log{"admob failed: no fill"}));
    EXPECT_FALSE(view->hasAd());

    view->loadRequest({});  // silent: no answer at all
    // Advancing the loop by 600 adds no entry, so a silent answer never turns up late.
    advance(600);
    EXPECT_EQ(recorder->log.size(), 1u);

    view->loadRequest({});  // the queue is used up: the fallback gives an ad
    runUntilIdle();
    EXPECT_EQ(recorder->log.back(), "admob received");
    EXPECT_TRUE(view->hasAd());
    // Three requests are counted: the failed one, the silent one and the filled one.
    EXPECT_EQ(AdMobBannerView::script().requestCount(), 3);

    // An empty unit id fails the load before any request is counted, and the failure is still
    // reported on a later turn.
    view->setAdUnitID("");
    view->loadRequest({});
    runUntilIdle();
    EXPECT_EQ(recorder->log.back(), "admob failed: No ad unit id");
    EXPECT_EQ(AdMobBannerView::script().requestCount(), 3);  // never reached the network
}

TEST_F(BannerStandInTest, NoAnswerReachesAViewThatWentOrADelegateThatWent)
{
    // This view starts its request in the constructor, so isLoading is already true without any
    // call.
    auto view = std::make_shared<IAdBannerView>(Rect{0, 0, 320, 50});  // asks at once
    view->setDelegate(recorder);
    EXPECT_TRUE(view->isLoading());
    view.reset();
    runUntilIdle();
    EXPECT_TRUE(recorder->log.empty());

    auto other = std::make_shared<IAdBannerView>(Rect{0, 0, 320, 50});
    // The view is given only a weak reference. Once recorder is reset, the answer finds no
    // delegate, but the view still keeps the ad.
    std::weak_ptr<Recorder> weak = recorder;
    other->setDelegate(weak);
    recorder.reset();
    runUntilIdle();  // nobody to tell: no crash
    EXPECT_TRUE(other->hasAd());
}

TEST_F(BannerStandInTest, IAdAsksAgainByItselfAfterEachAnswer)
{
    // With an interval of 45, the failure at time 0 is followed by a load at exactly 45, not at
    // 44.9.
    IAdBannerView::setRefreshInterval(45);
    IAdBannerView::script().nextFails("offline");
    auto view = std::make_shared<IAdBannerView>(Rect{0, 0, 320, 50});
    view->setDelegate(recorder);
    runUntilIdle();
    EXPECT_EQ(recorder->log, (Log{"iad failed: offline"}));
    advance(44.9);
    EXPECT_EQ(recorder->log.size(), 1u);
    advance(0.1);
    EXPECT_EQ(recorder->log, (Log{"iad failed: offline", "iad loaded"}));
    // After refreshNow's answer, nothing comes at 44 and the fourth answer comes at 45.
    view->refreshNow();  // the next one comes now, and the refresh time starts again
    runUntilIdle();
    advance(44);
    EXPECT_EQ(recorder->log.size(), 3u);
    advance(1);
    EXPECT_EQ(recorder->log.size(), 4u);
}

TEST_F(BannerStandInTest, MobFoxTellsFirstFromRefreshedAndNeedsAPublisherId)
{
    auto view = std::make_shared<MobFoxBannerView>(Rect{0, 0, 320, 50});
    view->setDelegate(recorder);
    view->setRequestURL("http://ads.test/request.php");
    // Each request asks the delegate for a publisher id, and the first success is reported apart
    // from later ones.
    view->requestAd();
    runUntilIdle();
    view->requestAd();
    runUntilIdle();
    EXPECT_EQ(recorder->log, (Log{"mobfox first", "mobfox refreshed"}));
    EXPECT_EQ(view->lastPublisherId(), "pub-1");

    recorder->publisherId = "";
    view->requestAd();
    runUntilIdle();
    EXPECT_EQ(recorder->log.back(), "mobfox failed: No publisher id");
}

TEST_F(BannerStandInTest, RevMobBannerNeedsTheStartedSessionAndReportsItsDisplay)
{
    // A banner whose load runs before startSession fails; after the session starts, a new banner
    // reports received and then displayed.
    auto early = RevMobBannerView::sessionBannerView();
    early->setDelegate(recorder);
    early->loadAd();
    runUntilIdle();
    EXPECT_EQ(recorder->log, (Log{"revmob failed: The session was not started"}));

    RevMobClient::startSession("rm-1");
    auto view = RevMobBannerView::sessionBannerView();
    view->setDelegate(recorder);
    view->loadAd();
    runUntilIdle();
    EXPECT_EQ(recorder->log, (Log{"revmob failed: The session was not started", "revmob received", "revmob displayed"}));
}

TEST_F(BannerStandInTest, SmartBannerFollowsTheScreen)
{
    // The portrait smart banner takes the selected device's width: 414x50 on phone-5.5 and 768x90
    // on tablet.
    Device::select("phone-5.5");
    EXPECT_EQ(AdMobBannerView::smartBannerPortraitSize(), (Size{414, 50}));
    Device::select("tablet");
    EXPECT_EQ(AdMobBannerView::smartBannerPortraitSize(), (Size{768, 90}));
}

TEST_F(BannerStandInTest, AViewWithAnAdDrawsAStripAndNothingWithout)
{
    // Draws the view into a 320x50 canvas at scale 1 and reads byte 3 of the 4-byte pixel at row
    // 25, column 160: row times stride plus column times 4.
    auto alphaAtCentre = [](View& view) {
        Canvas canvas({320, 50}, 1);
        view.draw(canvas);
        return canvas.pixels()[(25 * canvas.stride()) + 160 * 4 + 3];
    };
    // nextFails() without a reason makes the first load fail; the second falls back to an ad,
    // which draws an opaque strip.
    AdMobBannerView::script().nextFails();
    auto view = std::make_shared<AdMobBannerView>(Size{320, 50});
    view->setAdUnitID("unit-1");
    view->loadRequest({});
    runUntilIdle();
    EXPECT_EQ(alphaAtCentre(*view), 0);
    view->loadRequest({});
    runUntilIdle();
    EXPECT_EQ(alphaAtCentre(*view), 255);
}
