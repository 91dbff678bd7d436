// The viewer against the endpoint stand-in over loopback HTTPS, opened from the phone grid by a tap
// on a thumbnail: real pictures, a real drag on the screen, and the impressions the stand-in recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "catalogue/RUVuzivezivDB.h"
#include "catalogue/ThumbnailImageDownloader.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "screens/SinglePageViewController.h"
#include "screens/ViewController.h"
#include "services/AsyncDataLoaderDelegate.h"
#include "services/EndpointSettings.h"
#include "services/ZovuruAsyncData.h"
#include "tests/support/BuildDirectory.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"


namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

// Records the catalogue reply; `ended` is set on success and on failure alike, so a wait on it
// always finishes, while `data` stays null after a failure.
class Reply : public AsyncDataLoaderDelegate {
public:
    void returnResult(const json& d) override
    {
        data = d;
        ended = true;
    }
    void requestFailed(const std::string&) override { ended = true; }
    json data;
    bool ended = false;
};

class ViewerScreen : public testing_support::VirtualLoopTest {
protected:
    ViewerScreen() : standIn(fs::path(home.path()) / "endpoint", kKey)
    {
        // The device profile is chosen before any view is built, so the grid and viewer lay out
        // for it; the destructor puts it back.
        platform::Device::select("phone-4");
        // The seed store is copied into the temporary home, so the test writes only to a copy; a
        // missing resource gives an empty path, and `copy_file` then throws.
        const std::string seed = platform::Bundle::main().pathForResource("RUVuziveziv", "sqlite").value_or("");
        fs::copy_file(seed, fs::path(home.path()) / "store.sqlite");
        RUVuzivezivDB::openDatabaseAtPath((fs::path(home.path()) / "store.sqlite").string());
    }
    // Running loads are cancelled before the store is reset, so no late reply can write into it;
    // the bundle reload then drops the settings override, and the trust file and device follow.
    ~ViewerScreen() override
    {
        testing_support::cancelRunningLoads();
        RUVuzivezivDB::resetDatabase();
        platform::Bundle::main().reload();
        platform::UrlLoader::setTrustedCaFile("");
        platform::Device::reset();
    }

    // Runs the virtual loop until `done` returns true or the limit of 60 passes, and returns
    // whether `done` was met.
    bool waitFor(const std::function<bool()>& done) { return loop().runUntil(done, 60); }

    testing_support::TempHome home;
    testing_support::StandInProcess standIn;
};

TEST_F(ViewerScreen, OpensOnTheTappedWallpaperPagesByDragAndReportsImpressionsOnBack)
{
    ASSERT_TRUE(standIn.running());
    ASSERT_TRUE(platform::Bundle::main().overrideSettings(standIn.settingsFile().string()));
    EndpointSettings::apply();

    // The catalogue, as the start-up sync stores it.
    auto catalogue = std::make_shared<Reply>();
    // Uses the real client call with id "19"; the first entry's `WallpaperData`, or an empty array
    // if it has none, is stored with status "0".
    auto request = std::make_shared<ZovuruAsyncData>();
    request->setDelegate(catalogue);
    request->initwithData_withMethod({{"id", "19"}}, "gethdCategories");
    ASSERT_TRUE(waitFor([&] { return catalogue->ended; }));
    ASSERT_TRUE(catalogue->data.is_array() && !catalogue->data.empty());
    RUVuzivezivDB::database()->insertRuVuzivezivGroups_wihtNewStatus(
        catalogue->data[0].value("WallpaperData", json::array()), "0");

    // The grid sits in a navigation controller with its bar hidden, so tapping a thumbnail can
    // push the viewer; the window must be key and visible before the driver can tap it.
    auto grid = std::make_shared<ViewController>();
    auto nav = std::make_shared<platform::NavigationController>(grid);
    nav->setNavigationBarHidden(true);
    auto window = std::make_shared<platform::Window>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    platform::TestDriver driver(window.get());

    // A tap on the fifth thumbnail, once it shows its picture, opens the viewer on that wallpaper.
    ThumbnailImageDownloader* cell = nullptr;
    // Tag 4 is the fifth thumbnail, and the viewer opens on page 4. A cell is ready once it has
    // exactly one subview and no connection running.
    ASSERT_TRUE(waitFor([&] {
        cell = grid->thumbnailScrollView()->viewWithTag<ThumbnailImageDownloader>(4).get();
        return cell && cell->subviews().size() == 1 && !cell->connection();
    }));
    // The grid's list is copied before the tap, so the ids can be compared with the viewer's
    // pages.
    const json list = grid->imageList();
    driver.tap(*cell);
    driver.advance(1.0);
    auto viewer = std::dynamic_pointer_cast<SinglePageViewController>(nav->topViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->currentVisitPageNUmber(), 4);
    EXPECT_EQ(viewer->imageList()[4]["id"], list[4]["id"]);
    // Loading status 1 means the page's picture is shown; it must be at most 640 pixels wide, and
    // the screenshot is written at scale 2.
    ASSERT_TRUE(waitFor([&] { return viewer->iamgeLoadingStatus() == 1; }));
    ASSERT_TRUE(viewer->getSingleImage());
    EXPECT_LE(viewer->getSingleImage()->pixelWidth(), 640);
    const fs::path shot = testing_support::buildDirectory() / "viewer-screen-open.png";
    EXPECT_TRUE(platform::Renderer::writeScreenshot(*window, 2, shot.string()));

    // A horizontal drag pages to the next wallpaper.
    driver.drag({260, 300}, {60, 300}, 0.2);
    driver.advance(1.0);
    EXPECT_EQ(viewer->currentVisitPageNUmber(), 5);
    EXPECT_EQ(viewer->singlePageScrollView()->contentOffset().x, 5 * 320.0);
    ASSERT_TRUE(waitFor([&] { return viewer->iamgeLoadingStatus() == 1; }));
    // This second screenshot is kept for inspection; its result is not checked.
    platform::Renderer::writeScreenshot(*window, 2, (testing_support::buildDirectory() / "viewer-screen-paged.png").string());

    // Back returns to the grid and reports the one view counted.
    driver.tap(*viewer->thumbnailButton());
    driver.advance(1.0);
    EXPECT_EQ(nav->topViewController(), grid);
    ASSERT_TRUE(waitFor([&] { return !standIn.recorded("updateImageImpression").empty(); }));
    const auto sent = standIn.recorded("updateImageImpression");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["app_data"]["image_data"],
              json::array({{{"id", list[5]["id"]}, {"no_of_View", "1"}, {"no_of_download", "0"}}}));
}

}  // namespace
