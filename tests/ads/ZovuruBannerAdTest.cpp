// The house banner: rotation through the device family's entries, the entry remembered across
// launches, and the tap to the store page.
#include "ads/ZovuruBannerAd.h"

#include "ads/BannerAdController.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using namespace platform;

namespace {

json houseEntry(const std::string& family, const std::string& id, const std::string& picture)
{
    return {{"deviceFamily", family}, {"appId", id}, {"ClickLink", "https://apps.test/" + id}, {"ImageLink", picture}};
}

// A bundle folder of our own: three phone entries (the second's picture is missing), two tablet ones.
class ZovuruBannerAdTest : public testing_support::VirtualLoopTest {
protected:
    ZovuruBannerAdTest()
    {
        res = home.path() + "/res";
        std::filesystem::create_directories(res);
        Image picture(8, 2, 1);
        std::ofstream(res + "/house.png", std::ios::binary) << picture.pngData();
        // Phone entries in file order are 101, 102 (missing picture) and 103. The tablet entries
        // 201 and 202 are mixed in, to check that each family counts only its own.
        writeEntries(json::array({houseEntry("iPhone", "101", "house.png"), houseEntry("iPhone", "102", "missing.png"),
                                  houseEntry("iPad", "201", "house.png"), houseEntry("iPhone", "103", "house"),
                                  houseEntry("iPad", "202", "house.png")}));
        // The bundle reads resources from this folder only after the reload that follows.
        Bundle::setResourceDirectory(res);
        Bundle::main().reload();
        Device::select("phone-4");
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        Application::shared().setURLOpener([this](const std::string& url) { opened.push_back(url); });
        runUntilIdle();
    }
    ~ZovuruBannerAdTest() override
    {
        StoreProductViewController::setAvailable(true);
        Application::reset();
        Bundle::setResourceDirectory("");
        Bundle::main().reload();
        Device::reset();
    }

    // The entries sit under a "Root" key of the property list.
    void writeEntries(const json& root) { ASSERT_TRUE(PropertyList::writeFile(res + "/OfflineBannerAd.plist", {{"Root", root}})); }

    std::shared_ptr<ZovuruBannerAd> makeBanner(Rect frame = {0, 0, 320, 50})
    {
        auto banner = std::make_shared<ZovuruBannerAd>();
        banner->setTag(8);
        banner->setController(controller);
        banner->setFrame(frame);
        // Configuring picks the entry and starts rotation before the banner is added to the view.
        banner->bannerAdConfigure();
        controller->view()->addSubview(banner);
        return banner;
    }
    static std::string savedId()
    {
        // The stored value is the whole shown entry; only its appId is compared.
        return platform::JsonValue::textValue(JsonValue::member(UserDefaults::standard().objectForKey("LocalBannerAdShow"), "appId"));
    }

    testing_support::TempHome home;
    std::string res;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<ViewController> controller = std::make_shared<ViewController>();
    std::vector<std::string> opened;
};

}  // namespace

TEST_F(ZovuruBannerAdTest, RotatesEveryThirtySecondsAndCarriesOnAfterARelaunch)
{
    auto banner = makeBanner();
    std::vector<std::string> shown{banner->appId()};
    for (int i = 0; i < 3; ++i) {
        // At 29.9 seconds nothing has changed; the next 0.1 second brings the change, so the
        // period is exactly 30 seconds.
        advance(29.9);
        EXPECT_EQ(banner->appId(), shown.back());
        advance(0.1);
        shown.push_back(banner->appId());
        // Each rotation stores the newly shown entry.
        EXPECT_EQ(savedId(), banner->appId());
    }
    // The tablet entries are skipped and the count wraps after 103 back to 101.
    EXPECT_EQ(shown, (std::vector<std::string>{"101", "102", "103", "101"}));
    // Only the newest entry's button is kept, the size of the banner.
    ASSERT_EQ(banner->subviews().size(), 1u);
    EXPECT_EQ(banner->subviews()[0], banner->entryButton());
    EXPECT_EQ(banner->entryButton()->frame(), (Rect{0, 0, 320, 50}));
    EXPECT_TRUE(banner->entryButton()->backgroundImage(ControlState::Normal));
    // A fourth rotation, 120 seconds in, shows 102, whose picture is missing, so its button has no
    // image.
    advance(30);
    EXPECT_EQ(banner->appId(), "102");
    EXPECT_FALSE(banner->entryButton()->backgroundImage(ControlState::Normal));  // missing picture

    // The next launch reads the stored entry: after "102" comes "103".
    banner->removeFromSuperview();
    banner.reset();
    // Rebuilding the defaults stands for a new launch. The stored entry is 102, so the new banner
    // starts with the one after it.
    UserDefaults::resetStandard();
    auto next = makeBanner();
    EXPECT_EQ(next->appId(), "103");
    EXPECT_EQ(next->clickLink(), "https://apps.test/103");
}

TEST_F(ZovuruBannerAdTest, TabletCountsWithinItsOwnEntries)
{
    Device::select("tablet");
    auto banner = makeBanner({0, 0, 768, 90});
    std::vector<std::string> shown{banner->appId()};
    for (int i = 0; i < 2; ++i) {
        advance(30);
        shown.push_back(banner->appId());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"201", "202", "201"}));
}

TEST_F(ZovuruBannerAdTest, AnEntryNoLongerInTheListStartsOverAndAStoppedBannerWritesNothing)
{
    // An id not among the phone entries makes the banner start at the first one, 101.
    UserDefaults::standard().setObject("LocalBannerAdShow", houseEntry("iPhone", "999", "house.png"));
    auto banner = makeBanner();
    EXPECT_EQ(banner->appId(), "101");

    banner->stopRotation();
    banner->removeFromSuperview();
    // 120 seconds is four periods. A stopped banner neither changes entry nor stores one.
    advance(120);
    EXPECT_EQ(savedId(), "101");
    EXPECT_EQ(banner->appId(), "101");
}

TEST_F(ZovuruBannerAdTest, NothingForTheFamilyOrNoFileShowsNothing)
{
    // The phone finds only a tablet entry and a string that is not a record, so no button is made
    // and nothing is stored.
    writeEntries(json::array({houseEntry("iPad", "201", "house.png"), "not an entry"}));
    auto banner = makeBanner();
    EXPECT_TRUE(banner->subviews().empty());
    EXPECT_FALSE(UserDefaults::standard().hasKey("LocalBannerAdShow"));

    std::filesystem::remove(res + "/OfflineBannerAd.plist");
    Bundle::main().reload();
    auto other = makeBanner();
    EXPECT_TRUE(other->subviews().empty());
    // Two periods pass with nothing to rotate through.
    advance(60);
}

TEST_F(ZovuruBannerAdTest, TapOpensTheStorePageOrTheLinkWithoutOne)
{
    auto banner = makeBanner();
    // One rotation moves from 101 to 102.
    advance(30);  // entry "102", whose picture is missing: still tappable
    TestDriver driver(window.get());
    driver.tap(*banner->entryButton());
    runUntilIdle();
    auto page = std::dynamic_pointer_cast<StoreProductViewController>(controller->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->itemIdentifier(), "102");
    // The page is presented and loaded for the entry's id.
    EXPECT_TRUE(page->isLoaded());

    // The banner goes from the strip while the page is open: the page still closes properly.
    banner->stopRotation();
    banner->removeFromSuperview();
    std::weak_ptr<ZovuruBannerAd> weak = banner;
    banner.reset();
    // The open page still holds the banner after the strip and the test let go.
    EXPECT_FALSE(weak.expired());
    page->done();
    advance(1);
    EXPECT_EQ(controller->presentedViewController(), nullptr);
    EXPECT_TRUE(weak.expired());

    StoreProductViewController::setAvailable(false);
    // The stored entry is 102, so the new banner starts at 103. Without store pages, its tap opens
    // that entry's click link.
    auto again = makeBanner();
    driver.tap(*again->entryButton());
    runUntilIdle();
    EXPECT_EQ(controller->presentedViewController(), nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://apps.test/103"}));
}

// The shipped file: entries for both families, each with its picture.
TEST(ShippedHouseBannersTest, EveryFamilyHasEntriesWithPictures)
{
    Bundle::setResourceDirectory("");
    Bundle::main().reload();
    auto path = Bundle::main().pathForResource("OfflineBannerAd.plist");
    ASSERT_TRUE(path);
    const json root = PropertyList::readDictionary(*path)["Root"];
    for (const char* family : {"iPhone", "iPad"}) {
        // Each family needs at least two entries, each with a picture that loads by name and a
        // non-empty id.
        const json entries = ZovuruBannerAd::filterStoreBannerAd_withDeviceFamily(root, family);
        EXPECT_GE(entries.size(), 2u) << family;
        for (const json& entry : entries) {
            EXPECT_TRUE(Image::named(entry["ImageLink"].get<std::string>())) << entry.dump();
            EXPECT_FALSE(entry["appId"].get<std::string>().empty());
        }
    }
}

// Neither the house banner nor the strip keeps its controller alive once they sit only in that
// controller's view.
TEST_F(ZovuruBannerAdTest, ABannerInItsControllersViewLetsTheControllerGo)
{
    auto owner = std::make_shared<ViewController>();
    std::weak_ptr<ViewController> gone = owner;
    {
        auto banner = std::make_shared<ZovuruBannerAd>();
        banner->setController(owner);
        owner->view()->addSubview(banner);
        auto strip = std::make_shared<BannerAdController>();
        strip->setController(owner);
        owner->view()->addSubview(strip);
    }
    owner.reset();
    EXPECT_TRUE(gone.expired());
}
