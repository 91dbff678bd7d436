// The featured-app ad: built from the cache, laid over the window, slow to take taps, and what a
// tap on the picture or the close area does.
#include "tests/ads/FullscreenAdFixture.h"

#include "platform/foundation/Screen.h"
#include "platform/foundation/UserDefaults.h"

using namespace platform;

namespace {

// Adds to the full-screen fixture a helper that builds the ad the way it is shown, and a check of
// where it ended up.
class FeatureAdTest : public FullscreenAdFixture {
protected:
    std::shared_ptr<FeatureAd> showAd()
    {
        auto ad = std::make_shared<FeatureAd>();
        ad->setController(screen);
        // Reads the cached list and picture. When both are usable the ad puts itself on the
        // window. The returned pointer is the test's only reference, so a weak pointer's expiry
        // later shows whether anything else holds the ad.
        ad->featureAdViewADConfigure();
        return ad;
    }
    // Compares with the key window itself, so an ad inside the screen's view would not count.
    bool onWindow(const FeatureAd& ad) const { return ad.superview() == window.get(); }
};

}  // namespace

TEST_F(FeatureAdTest, TheCachedPictureSlidesInOverTheWindowWithTheCloseAreaInItsCorner)
{
    const Size screenSize = Screen::bounds().size;
    // Only the exact text "left" puts the close area at x 0. An empty value, a missing key, or
    // "LEFT" all give the right corner: on a 320-wide screen, 320 - 100 = 220.
    struct Case {
        json position;
        double closeX;
    } cases[] = {{"left", 0}, {"right", screenSize.width - 100}, {"", screenSize.width - 100},
                 {nullptr, screenSize.width - 100}, {"LEFT", screenSize.width - 100}};
    // Far larger than the screen: kept only at the size shown.
    const std::string bigPicture = picturePng(800, 1400);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position.dump());
        newScreen();
        json entry = featuredApp();
        // A null case means the key is absent, not stored as null.
        if (c.position.is_null())
            entry.erase("cancel_position");
        else
            entry["cancel_position"] = c.position;
        writeFeaturedApp(entry, bigPicture);
        auto ad = showAd();
        ASSERT_TRUE(onWindow(*ad));
        EXPECT_EQ(window->subviews().back(), ad);  // over everything
        EXPECT_EQ(ad->cancelButton()->frame(), (Rect{c.closeX, 0, 100, 100}));
        EXPECT_EQ(ad->cancelButton()->superview(), ad->imageAdButton().get());
        EXPECT_EQ(ad->imageAdButton()->frame(), (Rect{{0, 0}, screenSize}));
        auto picture = ad->imageAdButton()->backgroundImage(ControlState::Normal);
        ASSERT_TRUE(picture);
        // The 800 by 1400 picture must come back scaled to fit within the screen.
        EXPECT_LE(picture->size().width, screenSize.width);
        EXPECT_LE(picture->size().height, screenSize.height);
        EXPECT_EQ(ad->frame(), (Rect{{0, 0}, screenSize}));                    // where it slides to
        // A center one and a half screen heights down puts the whole ad below the bottom edge. The
        // 1 point allows for rounding.
        EXPECT_GE(ad->presentation().center.y, screenSize.height * 1.5 - 1);  // from below the screen
    }
    auto& defaults = UserDefaults::standard();
    // Showing the ad records the featured app's id, link and scheme, taken from featuredApp().
    EXPECT_EQ(defaults.stringForKey("featureAppId"), "900000301");
    EXPECT_EQ(defaults.stringForKey("clickLink"), "https://store.example.com/app/id900000301");
    EXPECT_EQ(defaults.stringForKey("featureAppUrlscheme"), "starpuzzle");

    // A later entry without a scheme must not leave the old app counted as installed.
    json entry = featuredApp();
    entry.erase("app_urlscheme");
    writeFeaturedApp(entry);
    showAd();
    // The scheme key is removed, not left over, while the id is still written.
    EXPECT_FALSE(defaults.hasKey("featureAppUrlscheme"));
    EXPECT_EQ(defaults.stringForKey("featureAppId"), "900000301");
}

TEST_F(FeatureAdTest, TapsWaitForTheSlideAndClosingTurnsTouchesBackOnAcrossTheWindow)
{
    writeFeaturedApp(featuredApp("left"));
    auto ad = showAd();
    auto blocked = std::make_shared<View>(Rect{0, 0, 10, 10});
    blocked->setUserInteractionEnabled(false);
    // A view below the screen with touches off, to check that closing turns touches back on for
    // other views of the window, not only the ad.
    window->insertSubview(blocked, 0);
    screen->view()->setUserInteractionEnabled(false);

    TestDriver driver(window.get());
    // Half a second in, the slide is still running: neither the close area nor the picture reacts,
    // so the ad stays and no store page opens.
    advance(0.5);
    driver.tap(Point{50, 50});   // close area
    driver.tap(Point{160, 300});  // picture
    EXPECT_TRUE(onWindow(*ad));
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // At 1.1 seconds in total, taps are taken.
    advance(0.6);
    std::weak_ptr<FeatureAd> weak = ad;
    // The test lets go of its reference before the tap, so expiry shows the window was the only
    // holder.
    ad.reset();
    driver.tap(Point{50, 50});
    EXPECT_TRUE(weak.expired());  // off the window, and nothing else holds it
    EXPECT_TRUE(blocked->isUserInteractionEnabled());
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    // Closing opens no link.
    EXPECT_TRUE(opened.empty());
}

TEST_F(FeatureAdTest, APictureTapOpensTheStorePageOrTheStoreLinkAndClosesTheAd)
{
    writeFeaturedApp(featuredApp());
    std::weak_ptr<FeatureAd> weak = showAd();
    advance(1.5);
    TestDriver(window.get()).tap(Point{160, 300});
    advance(1);
    auto page = std::dynamic_pointer_cast<StoreProductViewController>(screen->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->itemIdentifier(), "900000301");
    // Off the window but still alive while the store page it presented is open.
    ASSERT_FALSE(weak.expired());  // the page's delegate until it is done
    EXPECT_FALSE(weak.lock()->superview());
    page->done();
    advance(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    page.reset();
    // Once the page is done and released, nothing holds the ad.
    EXPECT_TRUE(weak.expired());

    // Without store pages the store link opens, when it is one the desktop may open.
    StoreProductViewController::setAvailable(false);
    // Only the https link reaches the URL opener. The other link opens nothing, yet the ad still
    // closes.
    for (const char* link : {"https://store.example.com/app/id900000301", "javascript:alert(1)"}) {
        json entry = featuredApp();
        entry["app_itunesLink"] = link;
        writeFeaturedApp(entry);
        auto ad = showAd();
        advance(1.5);
        TestDriver(window.get()).tap(Point{160, 300});
        EXPECT_FALSE(onWindow(*ad));
    }
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example.com/app/id900000301"});
}

TEST_F(FeatureAdTest, NothingShowsWithoutAListOrADecodablePicture)
{
    struct Case {
        std::string name;
        std::function<void()> cache;
    } cases[] = {
        {"no list", [] { writeCacheFile("featureAppImage", picturePng()); }},
        {"an empty list", [] { ReadNWrite::writeToDucumentDirectory("featureAdList", json::array()); }},
        {"a corrupt list", [] { writeCacheFile("featureAdList", "\x89garbage"); }},
        {"no picture", [] { writeFeaturedApp(featuredApp(), std::nullopt); }},
        {"an undecodable picture", [] { writeFeaturedApp(featuredApp(), std::string("<html>gone</html>")); }},
        {"an empty picture file", [] { writeFeaturedApp(featuredApp(), std::string()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home per case, so no file from an earlier case remains. The cache folder must be
        // made again inside it.
        testing_support::TempHome fresh;
        ReadNWrite::folderCreateOnDocumentDirecotoryWithName(Bundle::main().infoString("CFBundleDisplayName"));
        c.cache();
        auto ad = showAd();
        EXPECT_FALSE(ad->superview());
        // Nothing shown means no featured-app defaults written.
        EXPECT_FALSE(UserDefaults::standard().hasKey("featureAppId"));
        EXPECT_EQ(window->subviews().size(), 1u);  // the screen only
    }
}
