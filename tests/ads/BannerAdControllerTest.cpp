// The banner strip's mediation: the walk over the advertiser list, what a delivering network
// hides and removes, the iAd re-cycle and list updates.
#include "ads/BannerAdController.h"

#include <fstream>

#include "platform/foundation/NotificationCenter.h"
#include "tests/ads/BannerFixture.h"

using namespace platform;

// script() is static, so iad() and admob() reach the answer queues shared by every iAd and every
// AdMob view in a test; the expected contents strings read as class, serial tag and shown or
// hidden for each view.
class BannerAdControllerTest : public BannerFixture {
protected:
    AdScript& iad() { return IAdBannerView::script(); }
    AdScript& admob() { return AdMobBannerView::script(); }
};

// Traces the built-in list from start-up, where iAd at tag 1 sits hidden under a house banner at
// tag 8, through both network failures to the house banner of the "lumvo" entry at tag 5.
TEST_F(BannerAdControllerTest, DefaultListWalksToTheHouseBannerAndAFirstEntryFailureRestartsTheWalk)
{
    iad().nextFails();
    admob().nextFails();
    startStrip();  // no cached list: the built-in one
    EXPECT_EQ(contents(), "IAdBannerView 1 hidden, ZovuruBannerAd 8 shown");
    EXPECT_EQ(strip->storedAdList(), BannerAdController::defaultAdList());

    runUntilIdle();  // iAd fails -> AdMob (2) fails -> house banner of the "lumvo" entry (5)
    EXPECT_EQ(contents(), "IAdBannerView 1 hidden, AdMobBannerView 2 hidden, ZovuruBannerAd 5 shown");
    // The AdMob view takes its ad unit from the bundle's "AdmobBannerId" and the test's controller
    // as root.
    EXPECT_EQ(strip->admobAd()->adUnitID(), Bundle::main().infoString("AdmobBannerId"));
    EXPECT_EQ(strip->admobAd()->rootViewController(), controller);

    // A later iAd failure walks from the second entry again: one AdMob view, made anew, and when
    // it fails the "lumvo" entry's new house banner replaces the other.
    auto firstAdMob = strip->admobAd();
    auto house = strip->lumvoBannerAd();
    iad().nextFails();
    admob().nextFails();
    strip->iAdBanner()->refreshNow();
    runUntilIdle();
    EXPECT_EQ(contents(), "IAdBannerView 1 hidden, AdMobBannerView 2 hidden, ZovuruBannerAd 5 shown");
    EXPECT_NE(strip->admobAd(), firstAdMob);
    // The dropped AdMob view has its delegate cleared, so its late callbacks no longer reach the
    // strip.
    EXPECT_EQ(firstAdMob->delegate(), nullptr);
    EXPECT_NE(strip->lumvoBannerAd(), house);
    // Two requests over the whole test, one per AdMob view, because all AdMob views share one
    // script.
    EXPECT_EQ(AdMobBannerView::script().requestCount(), 2);

    // ...and once the walk is used up, a failure ends in the house banner with tag 8.
    admob().nextFails();
    // Asking for tag 2 directly after the walk has run out lands on the house banner at 8, not on
    // 5.
    strip->adMObAdConfigWithTag(2);
    runUntilIdle();
    EXPECT_EQ(contents(), "IAdBannerView 1 hidden, AdMobBannerView 2 hidden, ZovuruBannerAd 8 shown");
}

// An iAd load removes every lower-priority view, the start-up house banner included, and 30 s
// after the latest load the strip tries the next entry under it.
TEST_F(BannerAdControllerTest, IAdLoadRemovesLowerPrioritiesAndMovesOnAfterThirtySeconds)
{
    iad().nextLoads();
    startStrip();
    runUntilIdle();
    EXPECT_EQ(contents(), "IAdBannerView 1 shown");  // the start-up house banner (8) is gone
    EXPECT_EQ(strip->lumvoBannerAd(), nullptr);

    // Another iAd load 10 s later restarts the 30 s: only one re-cycle is ever pending.
    advance(10);
    iad().nextLoads();
    strip->iAdBanner()->refreshNow();
    runUntilIdle();
    advance(29.9);
    EXPECT_EQ(strip->admobAd(), nullptr);
    admob().nextLoads();
    // 10 + 29.9 = 39.9 s saw no AdMob view; at 40 s, 30 s after the second load, AdMob is
    // requested and shows above the hidden iAd.
    advance(0.1);
    EXPECT_EQ(contents(), "IAdBannerView 1 hidden, AdMobBannerView 2 shown");

    // AdMob's success cancelled the re-cycle; the next iAd load shows iAd and removes AdMob.
    advance(120);
    // Still one AdMob request 120 s on: no further re-cycle was scheduled.
    EXPECT_EQ(AdMobBannerView::script().requestCount(), 1);
    iad().nextLoads();
    strip->iAdBanner()->refreshNow();
    runUntilIdle();
    EXPECT_EQ(contents(), "IAdBannerView 1 shown");
    EXPECT_EQ(strip->admobAd(), nullptr);
}

// Here iAd is the second entry, so its re-cycle finds nothing left to try and lays a house banner
// over it.
TEST_F(BannerAdControllerTest, ReCycleOfALaterIAdEntryLaysTheHouseBannerOverIt)
{
    writeList(json::array({entry("admob", "1"), entry("iad", "2")}));
    admob().nextFails();
    iad().nextLoads();
    startStrip();
    runUntilIdle();
    // 6 is the priority an "admob" first entry sets, as the cases below show.
    EXPECT_EQ(strip->adPriority(), 6);
    EXPECT_EQ(contents(), "AdMobBannerView 1 hidden, IAdBannerView 2 shown");

    advance(30);  // the walk is empty: a house banner on top, iAd still under it
    EXPECT_EQ(contents(), "AdMobBannerView 1 hidden, IAdBannerView 2 shown, ZovuruBannerAd 8 shown");

    iad().nextLoads();
    strip->iAdBanner()->refreshNow();
    runUntilIdle();
    // A fresh iAd load removes that house banner again.
    EXPECT_EQ(contents(), "AdMobBannerView 1 hidden, IAdBannerView 2 shown");
}

TEST_F(BannerAdControllerTest, EachNetworkFailureMovesOneEntryDownTheWalk)
{
    writeList(json::array({entry("revmob", "1"), entry("mobFox", "2"), entry("greystripe", "3"), entry("admob", "9")}));
    RevMobBannerView::script().nextFails();
    MobFoxBannerView::script().nextFails();
    admob().nextFails();
    // Both lines queue on the same script as admob(): the greystripe entry's AdMob view takes the
    // failure, the admob entry's view the load.
    AdMobBannerView::script().nextLoads();
    startStrip();
    runUntilIdle();
    // revmob -> mobFox -> greystripe (an AdMob view) -> admob, which delivers: a serial above 8
    // hides the start-up house banner but leaves it in place.
    EXPECT_EQ(contents(), "RevMobBannerView 1 hidden, ZovuruBannerAd 8 hidden, MobFoxBannerView 2 hidden, "
                          "AdMobBannerView 9 shown");
    EXPECT_EQ(strip->mobFoxBannerAdView()->lastPublisherId(), Bundle::main().infoString("MobfoxPublisherId"));
    EXPECT_EQ(strip->mobFoxBannerAdView()->requestURL(), BannerAdController::kMobFoxRequestURL);
    // MobFox takes its publisher id from the bundle, a fixed request URL, and a request that must
    // not replace the delegate.
    EXPECT_FALSE(strip->mobFoxBannerAdView()->requestMayReplaceDelegate());
}

TEST_F(BannerAdControllerTest, TheFirstNetworkNamedAgainLaterGoesOnDownTheWalk)
{
    // Without care the later entry's failure looks like the first's and restarts the walk forever.
    struct Case {
        const char* first;
        const char* again;
        AdScript& script;
        std::string contents;
    };
    const Case cases[] = {
        {"admob", "greystripe", AdMobBannerView::script(), "AdMobBannerView 2 hidden, ZovuruBannerAd 3 shown"},
        {"revmob", "revmob", RevMobBannerView::script(), "RevMobBannerView 1 hidden, ZovuruBannerAd 3 shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.again);
        resetNetworks();
        // Every request past the two queued failures gets no answer, so the walk stops after it.
        c.script.setFallback(AdAnswer::silent());
        c.script.nextFails();
        c.script.nextFails();
        writeList(json::array({entry(c.first, "1"), entry(c.again, "2"), entry("lumvo", "3")}));
        strip = std::make_shared<BannerAdController>();
        strip->setFrame({0, 468, 320, 50});
        strip->initWithiAd();
        runUntilIdle();
        EXPECT_EQ(contents(), c.contents);
        // One request per entry naming the network: the second entry's failure moved on to "lumvo"
        // at 3 rather than back to the first.
        EXPECT_EQ(c.script.requestCount(), 2);
    }
}

TEST_F(BannerAdControllerTest, FirstEntryNamesPickTheirRequestExactly)
{
    struct Case {
        json list;
        std::string contents;
        int priority;
    };
    // Names match exactly and case-sensitively: "mobclix" requests nothing yet sets priority 1, an
    // unknown name gives 0, a non-numeric serial gives tag 0, and a non-object first entry stops
    // everything even with a valid entry after it.
    const Case cases[] = {
        {json::array({entry("iad", "3")}), "IAdBannerView 3 hidden", 0},
        {json::array({entry("iAd", "3")}), "", 0},  // case matters
        {json::array({entry("mobclix", "3")}), "", 1},
        {json::array({entry("somebody", "3")}), "", 0},
        {json::array({entry("mobFox", "3")}), "MobFoxBannerView 3 hidden", 2},
        {json::array({entry("revmob", "3")}), "RevMobBannerView 3 hidden", 3},
        {json::array({entry("greystripe", "3")}), "AdMobBannerView 3 hidden", 6},
        {json::array({entry("admob", "3")}), "AdMobBannerView 3 hidden", 6},
        {json::array({entry("lumvo", "3")}), "ZovuruBannerAd 3 shown", 5},
        {json::array({entry("admob", "many")}), "AdMobBannerView 0 hidden", 6},
        {json::array({42, entry("admob", "2")}), "", 0},  // a broken entry requests nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.dump());
        writeList(c.list);
        strip = std::make_shared<BannerAdController>();
        strip->setFrame({0, 468, 320, 50});
        strip->initWithiAd();
        EXPECT_EQ(contents(), c.contents);
        EXPECT_EQ(strip->adPriority(), c.priority);
        // Drains the case's pending work before the next strip is built.
        runUntilIdle();
    }
}

TEST_F(BannerAdControllerTest, AMissingEmptyOrBrokenListFileSelectsTheBuiltInList)
{
    const std::string path = ReadNWrite::cacheFilePath("BannerAdAdvitiserList");
    const std::vector<std::pair<std::string, std::string>> files = {
        {"missing", ""},
        {"empty list", "<plist version=\"1.0\"><array/></plist>"},
        {"not a list", "<plist version=\"1.0\"><dict><key>a</key><string>b</string></dict></plist>"},
        {"garbage", "\x01\x02not a property list"},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        // Each case starts from no file; bytes are written only when non-empty, so "missing" stays
        // missing.
        std::remove(path.c_str());
        if (!bytes.empty())
            std::ofstream(path, std::ios::binary) << bytes;
        startStrip();
        EXPECT_EQ(strip->storedAdList(), BannerAdController::defaultAdList());
        EXPECT_EQ(contents(), "IAdBannerView 1 hidden, ZovuruBannerAd 8 shown");
    }
}

// An update posting an identical list keeps the same views and AdMob object; a changed list drops
// the old views, clears their delegates and starts at the new first entry, revmob with priority 3.
TEST_F(BannerAdControllerTest, ListUpdateKeepsTheSameListAndRestartsOnAChangedOne)
{
    writeList(json::array({entry("admob", "1"), entry("iad", "2")}));
    startStrip();
    auto adMobView = strip->admobAd();
    const std::string before = contents();

    writeList(json::array({entry("admob", "1"), entry("iad", "2")}));
    NotificationCenter::defaultCenter().post("bannerUpdateList");
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(strip->admobAd(), adMobView);

    writeList(json::array({entry("revmob", "1"), entry("admob", "2")}));
    NotificationCenter::defaultCenter().post("bannerUpdateList");
    EXPECT_EQ(contents(), "RevMobBannerView 1 hidden");  // no house banner until something delivers
    EXPECT_EQ(adMobView->delegate(), nullptr);
    EXPECT_EQ(strip->adPriority(), 3);
    // The entries still to try after the first, and no re-cycle pending yet.
    EXPECT_EQ(strip->bannerAdSerializers(), json::array({entry("admob", "2")}));
    EXPECT_FALSE(strip->bannerAdCycleList());

    // A strip that went hears no more updates.
    strip.reset();
    // Reaching this line without a crash is the check.
    NotificationCenter::defaultCenter().post("bannerUpdateList");
}

// The MobFox view already has its final frame and identity transform, while its presentation
// starts 50 points lower and slides up within 1 s.
TEST_F(BannerAdControllerTest, MobFoxSlidesInFromBelowAndRefreshesInPlace)
{
    writeList(json::array({entry("mobFox", "1")}));
    MobFoxBannerView::script().nextLoads();
    startStrip({0, 468, 320, 50});
    runUntilIdle();
    auto mobFox = strip->mobFoxBannerAdView();
    EXPECT_EQ(contents(), "MobFoxBannerView 1 shown");
    EXPECT_EQ(mobFox->frame(), (Rect{0, 0, 320, 50}));
    EXPECT_EQ(mobFox->transform(), Transform::identity());
    EXPECT_TRUE(mobFox->hasAnimations());  // sliding up from (0, 50)
    EXPECT_EQ(mobFox->presentation().transform, Transform::translation(0, 50));
    advance(1.0);
    EXPECT_FALSE(mobFox->hasAnimations());

    MobFoxBannerView::script().nextLoads();
    strip->mobFoxAdConfigureWithSerialTag(1);
    runUntilIdle();
    // A refresh reuses the same view and leaves its transform at identity.
    EXPECT_EQ(strip->mobFoxBannerAdView(), mobFox);
    EXPECT_EQ(contents(), "MobFoxBannerView 1 shown");
    EXPECT_EQ(mobFox->transform(), Transform::identity());
}

// iAd, RevMob and MobFox get fixed sizes, AdMob and the house banner the strip's size; on the
// tablet iAd is centred at y (90 - 66) / 2 = 12 and MobFox at x (768 - 728) / 2 = 20.
TEST_F(BannerAdControllerTest, NetworkViewFramesPerDevice)
{
    writeList(json::array({entry("iad", "1"), entry("revmob", "2"), entry("mobFox", "3"), entry("admob", "4")}));
    struct Case {
        const char* device;
        Rect strip, iad, revmob, mobFox, admob;
    };
    const Case cases[] = {
        {"phone-4.7", {0, 567, 375, 50}, {0, 0, 320, 50}, {0, 0, 320, 50}, {0, 0, 320, 50}, {0, 0, 375, 50}},
        {"tablet", {0, 834, 768, 90}, {0, 12, 768, 66}, {0, 0, 768, 90}, {20, 0, 728, 90}, {0, 0, 768, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        Device::select(c.device);
        startStrip(c.strip);
        // Start-up only requests the first entry, so entries 2 to 4 are requested directly by
        // their advertiser names.
        for (int tag = 2; tag <= 4; ++tag)
            strip->comanyIdWiseAdCall_withSerialTag(strip->activeBannerAdComany()[tag - 1]["advertiser_name"], tag);
        EXPECT_EQ(strip->iAdBanner()->frame(), c.iad);
        EXPECT_EQ(strip->revMobBannerAd()->frame(), c.revmob);
        EXPECT_EQ(strip->mobFoxBannerAdView()->frame(), c.mobFox);
        EXPECT_EQ(strip->admobAd()->frame(), c.admob);
        EXPECT_EQ(strip->lumvoBannerAd()->frame(), (Rect{0, 0, c.strip.width(), c.strip.height()}));
    }
}
