// The full-screen ad request: the walk through the advertiser list, how it ends, and how it
// keeps itself alive without its maker.
#include "tests/ads/FullscreenAdFixture.h"

#include "platform/foundation/UserDefaults.h"
#include "services/Zovuru.h"

using namespace platform;

namespace {

json adList(const std::vector<std::string>& names)
{
    json list = json::array();
    int serial = 1;
    for (const auto& name : names)
        list.push_back({{"advertiser_name", name}, {"priority_serial", std::to_string(serial++)}});
    return list;
}

void cacheAdList(const json& list) { ReadNWrite::writeToDucumentDirectory("fullViewAdComanySerialList", list); }

enum Network { kAppLovin = 1, kRevMob = 2, kAdMob = 4, kAppsfire0 = 8, kAppsfire1 = 16, kFeatured = 32 };

class FullViewAdControllerTest : public FullscreenAdFixture {
protected:
    void giveAds(int networks)
    {
        AppLovinClient::setInterstitialReady(networks & kAppLovin);
        RevMobFullscreen::setFill(networks & kRevMob);
        AdMobInterstitial::setFill(networks & kAdMob);
        AppsfireClient::setModalAdAvailable(0, networks & kAppsfire0);
        AppsfireClient::setModalAdAvailable(1, networks & kAppsfire1);
        if (networks & kFeatured)
            writeFeaturedApp(featuredApp());
        else
            ReadNWrite::writeToDucumentDirectory("featureAdList", json::array());
    }
};

}  // namespace

TEST_F(FullViewAdControllerTest, WithNoCachedListTheFirstNetworkWithAnAdInTheDefaultOrderShowsIt)
{
    // Default order: AppLovin, RevMob, the interstitial (none on the phone), AdMob, Appsfire,
    // AppLovin again, the featured app.
    struct Case {
        int networks;
        std::string shows;
    } cases[] = {
        {0, ""},
        {kAppLovin, "AppLovin"},
        {kRevMob, "RevMob"},
        {kAdMob, "AdMob"},
        {kAppsfire0, "Appsfire"},
        {kAppsfire1, "Appsfire"},
        {kFeatured, "FeatureAd"},
        {kRevMob | kAppLovin | kFeatured, "AppLovin"},
        {kAdMob | kRevMob, "RevMob"},
        {kAppsfire1 | kAdMob | kFeatured, "AdMob"},
        {kFeatured | kAppsfire0, "Appsfire"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows + " of " + std::to_string(c.networks));
        newScreen();
        giveAds(c.networks);
        auto pending = request();
        EXPECT_EQ(shown(), c.shows);
        EXPECT_TRUE(pending.expired());  // the request ended and nothing holds it
    }
    EXPECT_EQ(AppsfireClient::presentedModalAds(), (std::vector<int>{0, 1, 0}));
}

TEST_F(FullViewAdControllerTest, CachedListsAndTheirEdgeCases)
{
    // The featured app of the cached list is installed when "starpuzzle://" opens.
    auto installFeatured = [] { Zovuru::setCanOpenUrlCheck([](const std::string& url) { return url == "starpuzzle://"; }); };
    // The default that the last shown featured ad wrote names another app, one that opens.
    auto staleShownApp = [] { UserDefaults::standard().setString("featureAppUrlscheme", "https://oldapp.example.com"); };
    struct Case {
        std::string name;
        std::function<void()> cache;
        int networks;
        std::string shows;
        std::size_t entriesLeft;
    } cases[] = {
        {"only the featured app", [] { cacheAdList(adList({"zovuru"})); }, kFeatured, "FeatureAd", 1},
        {"the server's order wins", [] { cacheAdList(adList({"admob", "revmob", "playhaven"})); },
         kRevMob | kAppLovin, "RevMob", 2},
        // Letter case counts: "iad" is the banner list's name, unknown here.
        {"an unknown first name ends it", [] { cacheAdList(adList({"iad", "revmob"})); }, kRevMob, "", 2},
        {"an unknown later name ends it", [] { cacheAdList(adList({"mmedia", "mobclix", "revmob"})); }, kRevMob, "",
         2},
        {"entries that are not records", [] { cacheAdList(json::array({"revmob", 7})); }, kRevMob, "", 2},
        {"an empty list means the default", [] { cacheAdList(json::array()); }, kAppLovin, "AppLovin", 7},
        {"a corrupt file means the default",
         [] { writeCacheFile("fullViewAdComanySerialList", "<plist><array><dict>broken"); }, kAppLovin, "AppLovin", 7},
        {"a list but no picture shows nothing",
         [] {
             cacheAdList(adList({"zovuru", "revmob"}));
             writeFeaturedApp(featuredApp(), std::nullopt);
         },
         kRevMob, "", 2},
        {"an undecodable picture shows nothing",
         [] {
             cacheAdList(adList({"zovuru", "revmob"}));
             writeFeaturedApp(featuredApp(), std::string("not a picture"));
         },
         kRevMob, "", 2},
        {"an installed featured app moves on",
         [&] {
             cacheAdList(adList({"zovuru", "revmob"}));
             installFeatured();
         },
         kRevMob | kFeatured, "RevMob", 1},
        {"an installed app shown before does not hide a new featured app",
         [&] {
             cacheAdList(adList({"zovuru", "revmob"}));
             staleShownApp();
         },
         kRevMob | kFeatured, "FeatureAd", 2},
        {"no featured app moves on", [] { cacheAdList(adList({"zovuru", "admob"})); }, kAdMob, "AdMob", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newScreen();
        UserDefaults::standard().removeObjectForKey("featureAppUrlscheme");
        Zovuru::setCanOpenUrlCheck(nullptr);
        ReadNWrite::writeToDucumentDirectory("featureAdList", json::array());
        files::removeFile(ReadNWrite::cacheFilePath("featureAppImage"));
        giveAds(c.networks & ~kFeatured);
        if (c.networks & kFeatured)
            writeFeaturedApp(featuredApp());
        c.cache();
        auto controller = std::make_shared<FullViewAdController>();
        controller->callPageBrowseAdCallWithViewController(screen);
        EXPECT_EQ(shown(), c.shows);
        EXPECT_EQ(controller->fullViewAdCompnayList().size(), c.entriesLeft);
    }
    Zovuru::setCanOpenUrlCheck(nullptr);
}

TEST_F(FullViewAdControllerTest, AVeryLongListOfNetworksWithoutAnAdIsWalkedWithoutRecursion)
{
    // A list cached by an older version, before lists were cut, as long as a cache file can still
    // hold (five elements an entry, 100,000 a file): networks that answer at once that they have no
    // ad, then one that answers later.
    json list = adList(std::vector<std::string>(19'990, "playhaven"));
    for (const char* last : {"", "revmob"}) {
        SCOPED_TRACE(last);
        newScreen();
        if (*last)
            list.push_back({{"advertiser_name", last}, {"priority_serial", "19991"}});
        cacheAdList(list);
        giveAds(kRevMob);
        auto pending = request();
        EXPECT_EQ(shown(), *last ? "RevMob" : "");
        EXPECT_TRUE(pending.expired());
    }
}

TEST_F(FullViewAdControllerTest, WaitingForANetworkTheRequestIsHeldOnlyByItsPendingAnswer)
{
    RevMobFullscreen::setFill(true);
    AdMobInterstitial::setFill(true);

    cacheAdList(adList({"revmob", "admob"}));
    auto pending = request();
    ASSERT_FALSE(pending.expired());
    EXPECT_EQ(pending.lock()->revMobFullScreenAd()->placementId(), Bundle::main().infoString("REVMOB_FullViewAdID"));
    EXPECT_EQ(shown(), "RevMob");
    EXPECT_TRUE(pending.expired());

    newScreen();
    cacheAdList(adList({"admob", "revmob"}));
    AdMobInterstitial::setFill(false);
    pending = request();
    ASSERT_FALSE(pending.expired());
    EXPECT_EQ(pending.lock()->interstitialAdMob()->adUnitId(), Bundle::main().infoString("AdmobInterstitialId"));
    EXPECT_EQ(shown(), "RevMob");  // AdMob had none: on to RevMob, answering on a later turn
    EXPECT_TRUE(pending.expired());
}

TEST_F(FullViewAdControllerTest, AnAskingScreenThatWentBeforeTheAdArrivedGetsNothing)
{
    for (const char* network : {"revmob", "admob"}) {
        SCOPED_TRACE(network);
        newScreen();
        cacheAdList(adList({network, "playhaven"}));
        RevMobFullscreen::setFill(true);
        AdMobInterstitial::setFill(true);
        AppLovinClient::setInterstitialReady(true);
        // A screen shown over the root one, such as a viewer, that goes while the network answers.
        auto viewer = std::make_shared<ViewController>();
        window->addSubview(viewer->view());
        auto pending = request(viewer);
        viewer->view()->removeFromSuperview();
        viewer.reset();
        EXPECT_EQ(shown(), "");
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        EXPECT_TRUE(pending.expired());
    }
}

TEST_F(FullViewAdControllerTest, TheTabletInterstitialShowsInTheAskingScreenOnceLoaded)
{
    cacheAdList(adList({"iAd", "admob"}));
    AdMobInterstitial::setFill(true);
    auto interstitial = std::make_shared<InterstitialAd>();
    sharedInterstitialAd() = interstitial;

    request();  // not loaded yet: on to AdMob
    EXPECT_EQ(shown(), "AdMob");

    newScreen();
    interstitial->finishLoading();
    runUntilIdle();
    request();
    EXPECT_EQ(shown(), "iAd");
    auto panels = TestDriver(window.get()).findAll<FullscreenAdView>();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0]->superview(), screen->view().get());
    EXPECT_EQ(sharedInterstitialAd(), interstitial);  // presented, never replaced here
}
