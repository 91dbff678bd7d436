// The phone grid against the endpoint stand-in over loopback HTTPS, driven like a finger: the
// home category's first page, a drag to the next page, and a category from the list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "catalogue/RUVuzivezivDB.h"
#include "catalogue/ThumbnailImageDownloader.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "promotion/MoreAppsViewController.h"
#include "promotion/MoreViewController.h"
#include "screens/CategoryController.h"
#include "screens/ViewController.h"
#include "services/EndpointSettings.h"
#include "services/MoreAppsIconDownloader.h"
#include "services/Zovuru.h"
#include "services/ZovuruAsyncData.h"
#include "services/util/ReadNWrite.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"


namespace fs = std::filesystem;

namespace {

// A delegate that keeps a request's result. ended is set on success and on failure, so a wait on
// it ends either way; after a failure, result stays as it was.
class Outcome : public AsyncDataLoaderDelegate {
public:
    void returnResult(const json& data) override { result = data; ended = true; }
    void requestFailed(const std::string&) override { ended = true; }
    json result;
    bool ended = false;
};

class GridScreenTest : public testing_support::VirtualLoopTest {
protected:
    GridScreenTest() : standIn(fs::path(home.path()) / "stand-in") {}
    // Running loads are cancelled before the window loses its root, so no load finishes into a
    // torn-down grid. The database, bundle, CA and device are then reset for the next test.
    ~GridScreenTest() override
    {
        testing_support::cancelRunningLoads();
        if (window)
            window->setRootViewController(nullptr);
        RUVuzivezivDB::resetDatabase();
        platform::Bundle::main().reload();
        platform::UrlLoader::setTrustedCaFile("");
        platform::Device::reset();
    }

    // The stand-in draws its pictures in another process on the same cores.
    bool waitFor(const std::function<bool()>& done, double seconds = 90) { return advanceUntil(done, seconds); }

    // A cell's page is its tag divided by 9: tags 0 to 8 are page 0 and tags 9 to 17 are page 1.
    // For example, tag 13 belongs to page 1.
    std::vector<ThumbnailImageDownloader*> thumbnailsOfPage(int page) const
    {
        std::vector<ThumbnailImageDownloader*> out;
        for (const auto& v : grid->thumbnailScrollView()->subviews())
            if (auto* t = dynamic_cast<ThumbnailImageDownloader*>(v.get()); t && t->tag() / 9 == page)
                out.push_back(t);
        return out;
    }
    // True when any image subview holds an image other than the loading-error placeholder. A cell
    // that is empty or has failed gives false.
    static bool showsPicture(const ThumbnailImageDownloader& t)
    {
        for (const auto& v : t.subviews())
            if (auto image = std::dynamic_pointer_cast<platform::ImageView>(v))
                if (image->image() && image->image() != platform::Image::named("loding-error-thumbnail.png"))
                    return true;
        return false;
    }
    // A page counts as shown only when exactly nine cells exist and every one of them shows a real
    // picture.
    bool pageShown(int page) const
    {
        const auto cells = thumbnailsOfPage(page);
        if (cells.size() != 9)
            return false;
        for (auto* t : cells)
            if (!showsPicture(*t))
                return false;
        return true;
    }

    // The app talks to the stand-in, with the seed store in the app home.
    void useStandIn()
    {
        // Each step needs the one before it: settings come before apply, and the device comes
        // before any screen is built. The seed store is copied into the home so that the test
        // writes to its own copy.
        ASSERT_TRUE(standIn.running()) << "the endpoint stand-in did not start";
        ASSERT_TRUE(platform::Bundle::main().overrideSettings(standIn.settingsFile().string()));
        EndpointSettings::apply();
        platform::Device::select("phone-4");
        const auto seed = platform::Bundle::main().pathForResource("RUVuziveziv", "sqlite");
        ASSERT_TRUE(seed);
        fs::copy_file(*seed, fs::path(home.path()) / "store.sqlite");
        store = RUVuzivezivDB::openDatabaseAtPath((fs::path(home.path()) / "store.sqlite").string());
    }
    void openGrid()
    {
        // The navigation bar is hidden, and the window is made key, so touches from the driver
        // reach the grid.
        grid = std::make_shared<ViewController>();
        navigation = std::make_shared<platform::NavigationController>(grid);
        navigation->setNavigationBarHidden(true);
        window = std::make_shared<platform::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    // A modal screen may hang off the grid or off the navigation controller. This checks both and
    // gives null when neither presents anything.
    std::shared_ptr<platform::ViewController> presented() const
    {
        if (auto p = grid->presentedViewController())
            return p;
        return navigation->presentedViewController();
    }

    testing_support::TempHome home;
    testing_support::StandInProcess standIn;
    std::shared_ptr<RUVuzivezivDB> store;
    std::shared_ptr<ViewController> grid;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<platform::Window> window;
};

TEST_F(GridScreenTest, HomePageDragToTheNextPageAndACategoryFromTheList)
{
    useStandIn();

    // The catalogue, as the start-up sync stores it.
    auto catalogue = std::make_shared<Outcome>();
    auto request = std::make_shared<ZovuruAsyncData>();
    request->setDelegate(catalogue);
    request->initwithData_withMethod({{"id", "19"}}, "gethdCategories");
    ASSERT_TRUE(waitFor([&] { return catalogue->ended; }));
    ASSERT_TRUE(catalogue->result.is_array() && !catalogue->result.empty()) << catalogue->result.dump();
    // When the first element has no WallpaperData, an empty array is stored; the "0" is the status
    // stored with these groups.
    store->insertRuVuzivezivGroups_wihtNewStatus(catalogue->result[0].value("WallpaperData", json::array()), "0");

    openGrid();
    platform::TestDriver driver(window.get());

    // Nine thumbnails of the home category.
    ASSERT_TRUE(waitFor([&] { return pageShown(0); })) << thumbnailsOfPage(0).size() << " cells on page 0";
    EXPECT_EQ(grid->selectedCategoryId(), "0");
    const auto shot = fs::path(home.path()) / "grid-home.png";
    // A rendered grid of nine pictures is expected to be well over 10,000 bytes as a PNG, so a
    // blank or nearly blank render fails the check.
    ASSERT_TRUE(platform::Renderer::writeScreenshot(*window, platform::Screen::scale(), shot.string()));
    EXPECT_GT(fs::file_size(shot), 10'000u);

    // A drag up by most of a screen settles on page 1, which then fills.
    const double H = platform::Screen::bounds().size.height;
    // Drags from 80% to 10% of the screen height in 0.2 seconds over 10 steps, which is far enough
    // to move one page.
    driver.drag({160, H * 0.8}, {160, H * 0.1}, 0.2, 10);
    driver.advance(2);
    // Pages are one screen tall, so settling on page 1 puts the offset at exactly H.
    EXPECT_EQ(grid->thumbnailScrollView()->contentOffset().y, H);
    EXPECT_EQ(grid->lastSettledPage(), 1);
    EXPECT_TRUE(waitFor([&] { return pageShown(1); }));
    // A selected arrow means the bars are hidden.
    EXPECT_TRUE(grid->downArrowButton()->isSelected());  // the bars went away

    // The arrow brings the bars back; the category button opens the list; a row loads its category.
    driver.tap(*grid->downArrowButton());
    driver.advance(1);
    ASSERT_FALSE(grid->downArrowButton()->isSelected());
    driver.tap(*grid->categoryButton());
    driver.advance(1);
    auto list = std::dynamic_pointer_cast<CategoryController>(navigation->presentedViewController());
    ASSERT_TRUE(list);
    auto& table = *list->groupTableView();
    ASSERT_GT(table.numberOfSections(), 0) << catalogue->result.dump().substr(0, 600) << "\n" << CategoryController::categoryList().dump().substr(0, 300);
    // Finds the first section that has any rows, since empty sections have no row 0 to tap.
    int section = 0;
    while (section < table.numberOfSections() && table.numberOfRows(section) == 0) ++section;
    ASSERT_LT(section, table.numberOfSections());
    auto cell = table.cellForRow({section, 0});
    ASSERT_TRUE(cell);
    // Each section of the category list is an object keyed by its own name. Entry 0 under that key
    // is the category that row 0 loads.
    const std::string chosen = platform::JsonValue::textValue(
        CategoryController::categoryList()[section][CategoryController::categoryList()[section].value("name", "")][0]["id"]);
    driver.tap(*cell);
    driver.advance(1);
    // Choosing a row closes the list and switches the grid to the chosen category.
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(grid->selectedCategoryId(), chosen);
    ASSERT_TRUE(waitFor([&] { return grid->imageList().is_array() && !grid->imageList().empty(); }));
    // Every loaded record must belong to the chosen category, not to the home category.
    for (const auto& record : grid->imageList()) EXPECT_EQ(record.value("category_id", ""), chosen);
    EXPECT_TRUE(waitFor([&] { return !thumbnailsOfPage(0).empty() && showsPicture(*thumbnailsOfPage(0)[0]); }));
}

// Walks the view tree depth first and collects every icon view, however deeply it is nested in the
// list's rows.
void collectIcons(const platform::View& view, std::vector<const MoreAppsIconDownloader*>& out)
{
    for (const auto& child : view.subviews()) {
        if (auto* icon = dynamic_cast<const MoreAppsIconDownloader*>(child.get()))
            out.push_back(icon);
        collectIcons(*child, out);
    }
}

TEST_F(GridScreenTest, BottomBarOpensTheMoreAppsListWithItsIconsAndTheLegalPage)
{
    useStandIn();
    // The start-up request caches the maker's other apps.
    Zovuru::startWithApplicationId(platform::Bundle::main().infoString("APP id"));
    // Waits until the start-up request has written a non-empty list of the other apps to the
    // documents folder.
    ASSERT_TRUE(waitFor([] {
        const json apps = ReadNWrite::readFromDoucmentDirectory("moreAppsDataList");
        return apps.is_array() && !apps.empty();
    }));
    const json apps = ReadNWrite::readFromDoucmentDirectory("moreAppsDataList");
    openGrid();
    platform::TestDriver driver(window.get());
    // The bar takes touches once the first page is in.
    ASSERT_TRUE(waitFor([&] { return pageShown(0); }));

    // Opens the more-apps list from the bottom bar.
    driver.tap(*grid->moreAppsButton());
    driver.advance(1);
    auto list = std::dynamic_pointer_cast<MoreAppsViewController>(presented());
    ASSERT_TRUE(list);
    // Every visible row gets its icon from the stand-in.
    std::vector<const MoreAppsIconDownloader*> icons;
    collectIcons(*list->view(), icons);
    ASSERT_FALSE(icons.empty());
    EXPECT_TRUE(waitFor([&] {
        for (const auto* icon : icons)
            if (!icon->image())
                return false;
        return true;
    }));
    // Checks only as many names as there are both icons and apps, so a list longer than the
    // visible rows does not fail the test.
    for (std::size_t i = 0; i < std::min<std::size_t>(icons.size(), apps.size()); ++i)
        EXPECT_NE(driver.findText(apps[i].value("name", "")), nullptr) << i;
    // Left in the test's working folder for a look.
    const fs::path shot = "grid-more-apps.png";
    ASSERT_TRUE(platform::Renderer::writeScreenshot(*window, platform::Screen::scale(), shot.string()));
    EXPECT_GT(fs::file_size(shot), 10'000u);
    // Cancel must close the list before the legal page is opened.
    driver.tap(*list->cancelButton());
    driver.advance(1);
    EXPECT_EQ(presented(), nullptr);

    driver.tap(*grid->disclaimerButton());
    driver.advance(1);
    auto legal = std::dynamic_pointer_cast<MoreViewController>(presented());
    ASSERT_TRUE(legal);
    // The legal page must show the legal text.
    EXPECT_NE(driver.findText(MoreViewController::legalText()), nullptr);
    driver.tap(*legal->cancelButton());
    driver.advance(1);
    // Cancel must also close the legal page, leaving nothing presented.
    EXPECT_EQ(presented(), nullptr);
}

}  // namespace
