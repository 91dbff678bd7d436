// The more-apps list: rows from the cache file in its order, open or install buttons, what a tap
// does, rows built once per cell, and the phone and tablet layouts.
#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Image.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "promotion/MoreAppsViewController.h"
#include "services/MoreAppsIconDownloader.h"
#include "services/Zovuru.h"
#include "services/util/ReadNWrite.h"
#include "tests/support/FakeUrlLoader.h"
#include "tests/support/TempHome.h"

using namespace platform;

namespace {

json entry(const std::string& name, const std::string& scheme, const std::string& appId, const std::string& actionUrl)
{
    json e = {{"name", name}, {"appIcon", "https://icons.example.org/" + name + ".png"}, {"urlSchemes", scheme},
              {"actionUrl", actionUrl}, {"bundleId", "org.example." + name}, {"categoryName", "Entertainment"},
              {"price", "0"}};
    if (!appId.empty())
        e["appId"] = appId;
    return e;
}

// Each test gets a temporary home, the scripted URL loader and an opener that records URLs instead
// of opening them.
class MoreAppsTest : public testing_support::FakeUrlLoaderTest {
protected:
    MoreAppsTest()
    {
        Bundle::main().reload();
        // The opener keeps every URL in call order, duplicates included, so tests can compare
        // exact sequences.
        Application::shared().setURLOpener([this](const std::string& url) { opened.push_back(url); });
        // Creates the document folder named by the bundle's display name before any test writes or
        // reads the cached list.
        ReadNWrite::folderCreateOnDocumentDirecotoryWithName(Bundle::main().infoString("CFBundleDisplayName"));
    }
    // Undoes the global settings that tests change: the application and its opener, the selected
    // device, and the store page's availability. Without this, one test's device or availability
    // would carry into the next.
    ~MoreAppsTest() override
    {
        Application::reset();
        Device::reset();
        StoreProductViewController::setAvailable(true);
    }
    // Stores the JSON under the fixed name "moreAppsDataList", the cache the list reads when its
    // view loads. Tests call it before open().
    void writeList(const json& list) { ReadNWrite::writeToDucumentDirectory("moreAppsDataList", list); }
    // A grid stand-in in a key window, presenting the list as the phone grid does.
    std::shared_ptr<MoreAppsViewController> open()
    {
        // Each call replaces the window and the grid, so a second open() starts from a fresh
        // hierarchy. The window must be key and settled before presenting, and advance(1) lets the
        // animated presentation finish so cells can be asked for.
        window = std::make_shared<Window>();
        grid = std::make_shared<ViewController>();
        window->setRootViewController(grid);
        window->makeKeyAndVisible();
        runUntilIdle();
        auto list = std::make_shared<MoreAppsViewController>();
        grid->presentViewController(list, true);
        advance(1);
        return list;
    }
    std::shared_ptr<TableViewCell> cell(MoreAppsViewController& list, int row)
    {
        // Only section 0 exists. Tests check the result against nullptr before using it.
        return list.moreAppsTableView()->cellForRow({0, row});
    }
    template <class T>
    std::vector<std::shared_ptr<T>> parts(const TableViewCell& c)
    {
        // Collects the direct subviews of the content view that are of type T, in subview order.
        // Nested views are not searched, so the counts in the tests are exactly the views added
        // straight to the content view.
        std::vector<std::shared_ptr<T>> out;
        for (const auto& v : c.contentView()->subviews())
            if (auto t = std::dynamic_pointer_cast<T>(v))
                out.push_back(t);
        return out;
    }

    testing_support::TempHome home;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> grid;
    std::vector<std::string> opened;
};

}  // namespace

TEST_F(MoreAppsTest, RowsFollowTheCachedOrderWithInstallOrOpenButtonsAndIcons)
{
    // The settings request caches the apps not installed first; "itms-apps" is a scheme the desktop opens.
    writeList(json::array({entry("Alpha", "alphaapp", "111", "https://apps.example.org/alpha"),
                           entry("Beta", "betaapp", "222", "https://apps.example.org/beta"),
                           entry("Gamma", "itms-apps", "333", "https://apps.example.org/gamma")}));
    // Three rows on the 320-point phone. The button x of 320 - 65 = 255 with width 60 puts its
    // right edge at 315.
    auto list = open();
    ASSERT_TRUE(list->interfaceLoaded()) << list->interfaceError();
    EXPECT_EQ(list->companyLabel()->text(), Bundle::main().infoString("Company Name"));
    EXPECT_EQ(list->moreAppsTableView()->numberOfRows(0), 3);

    const auto install = Image::named("install-button.png");
    const auto openPicture = Image::named("open-button.png");
    ASSERT_TRUE(install && openPicture);
    const char* names[] = {"Alpha", "Beta", "Gamma"};
    for (int row = 0; row < 3; ++row) {
        auto c = cell(*list, row);
        ASSERT_NE(c, nullptr) << row;
        // Each row has its own identifier, for example "0MyCellID2" for row 2, so cells are never
        // shared between rows.
        EXPECT_EQ(c->reuseIdentifier(), "0MyCellID" + std::to_string(row));
        auto labels = parts<Label>(*c);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0]->text(), names[row]);
        EXPECT_EQ(labels[0]->frame(), (Rect{55, 8, 198, 64}));
        auto buttons = parts<Button>(*c);
        ASSERT_EQ(buttons.size(), 1u);
        // The button's tag is its row, which the tap handler uses to find the entry.
        EXPECT_EQ(buttons[0]->tag(), row);
        EXPECT_EQ(buttons[0]->frame(), (Rect{320 - 65, 25, 60, 29}));
        // Only Gamma, whose scheme "itms-apps" counts as openable, gets the open picture; the
        // other rows get the install picture.
        EXPECT_EQ(buttons[0]->image(ControlState::Normal), row == 2 ? openPicture : install) << row;
        auto icons = parts<MoreAppsIconDownloader>(*c);
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0]->frame(), (Rect{3, 17, 45, 45}));
        // A radius of 22.5 is half the 45-point side, so with clipping the icon shows as a circle.
        EXPECT_EQ(icons[0]->cornerRadius(), 22.5);
        EXPECT_TRUE(icons[0]->clipsToBounds());
    }
    // Icons come from the network the first time.
    ASSERT_EQ(fake->count(), 3u);
    // There is one icon request per row, in row order. The first gets a 45x45 PNG, the second
    // fails and the third stays pending.
    EXPECT_EQ(fake->request(0).url, "https://icons.example.org/Alpha.png");
    fake->respond(0, 200, Image(45, 45, 1).pngData());
    fake->fail(1);
    runUntilIdle();
    // The loaded icon is shown; the failed one leaves its view without an image and does not
    // crash.
    EXPECT_NE(parts<MoreAppsIconDownloader>(*cell(*list, 0))[0]->image(), nullptr);
    EXPECT_EQ(parts<MoreAppsIconDownloader>(*cell(*list, 1))[0]->image(), nullptr);
}

TEST_F(MoreAppsTest, AppNamesNeverReachTheFixedCacheFilesAndEmptyNamesCacheNothing)
{
    // The first two names equal fixed cache file names, to show that saving an icon under an app's
    // name cannot overwrite them.
    json apps = json::array({entry("moreAppsDataList", "a1", "1", "https://apps.example.org/1"),
                             entry("featureAppImage", "a2", "2", "https://apps.example.org/2"),
                             entry("", "a3", "3", "https://apps.example.org/3"),
                             entry("", "a4", "4", "https://apps.example.org/4")});
    // entry("") would give both nameless rows the same URL ".png", so distinct URLs let their
    // requests be told apart.
    apps[2]["appIcon"] = "https://icons.example.org/3.png";
    apps[3]["appIcon"] = "https://icons.example.org/4.png";
    writeList(apps);
    auto list = open();
    for (int row = 0; row < 4; ++row)
        ASSERT_TRUE(cell(*list, row));
    ASSERT_EQ(fake->count(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        fake->respond(i, 200, Image(10 + int(i), 10, 1).pngData());
    runUntilIdle();
    // The list file still holds exactly what was written, so the icon named "moreAppsDataList" did
    // not replace it.
    EXPECT_EQ(ReadNWrite::readFromDoucmentDirectory("moreAppsDataList"), apps);
    EXPECT_FALSE(platform::files::exists(ReadNWrite::cacheFilePath("featureAppImage")));

    // Shown again: the named icons come from the cache, each nameless one from the network.
    list = open();
    for (int row = 0; row < 4; ++row)
        ASSERT_TRUE(cell(*list, row));
    ASSERT_EQ(fake->count(), 6u);
    EXPECT_EQ(fake->request(4).url, "https://icons.example.org/3.png");
    EXPECT_EQ(fake->request(5).url, "https://icons.example.org/4.png");
}

TEST_F(MoreAppsTest, AppsFromTheServerShowNotInstalledFirst)
{
    // Builds one server lookup result in the shape moreAppsDataParse reads, with trackId as the
    // numeric store id.
    auto lookup = [](const std::string& name, int id) {
        return json{{"artworkUrl60", "https://icons.example.org/" + name + ".png"}, {"bundleId", "org.example." + name},
                    {"primaryGenreName", "Entertainment"}, {"trackCensoredName", name},
                    {"trackViewUrl", "https://apps.example.org/" + name}, {"formattedPrice", "Free"}, {"trackId", id}};
    };
    // Only beta's scheme URL reports openable, so beta counts as installed and moves after alpha
    // and gamma. The check is cleared after parsing so that later taps use the default.
    Zovuru::setCanOpenUrlCheck([](const std::string& url) { return url == "org.example.beta.Schemes://"; });
    Zovuru::sharedZovuru()->moreAppsDataParse(
        {{"results", json::array({lookup("maker", 1), lookup("alpha", 11), lookup("beta", 12), lookup("gamma", 13)})}});
    Zovuru::setCanOpenUrlCheck(nullptr);
    auto list = open();
    std::vector<std::string> names;
    for (int row = 0; row < list->moreAppsTableView()->numberOfRows(0); ++row)
        names.push_back(parts<Label>(*cell(*list, row))[0]->text());
    // The first result, "maker", gives no row; the rest keep server order, with the installed app
    // moved last.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "gamma", "beta"}));

    // A tap on a row shows the store page of its numeric store id.
    list->tableView_didSelectRowAtIndexPath(*list->moreAppsTableView(), {0, 1});
    advance(1);
    auto page = std::dynamic_pointer_cast<StoreProductViewController>(list->presentedViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->itemIdentifier(), "13");
    // "Done" closes it and lets go of the list it kept.
    page->done();
    advance(1);
    EXPECT_EQ(list->presentedViewController(), nullptr);
    EXPECT_EQ(page->delegate(), nullptr);
}

TEST_F(MoreAppsTest, TapsOpenTheInstalledAppOrTheStorePageAndButtonAndRowAgree)
{
    writeList(json::array({entry("Alpha", "alphaapp", "111", "https://apps.example.org/alpha"),
                           entry("Gamma", "itms-apps", "333", "https://apps.example.org/gamma")}));
    auto list = open();
    TestDriver driver;

    // The first pass taps the row's label and the second its button; both must give Alpha's store
    // page "111" and leave row 0 selected.
    for (bool viaButton : {false, true}) {
        auto c = cell(*list, 0);
        if (viaButton)
            driver.tap(*parts<Button>(*c)[0]);
        else
            driver.tap(*parts<Label>(*c)[0]);
        advance(1);
        auto page = std::dynamic_pointer_cast<StoreProductViewController>(list->presentedViewController());
        ASSERT_NE(page, nullptr) << viaButton;
        EXPECT_EQ(page->itemIdentifier(), "111");
        EXPECT_EQ(list->moreAppsTableView()->selectedRow(), std::optional<IndexPath>(IndexPath{0, 0}))
            << "the tapped row stays highlighted";
        page->done();
        advance(1);
        EXPECT_EQ(list->presentedViewController(), nullptr);
    }
    // Showing the store page never goes through the URL opener.
    EXPECT_TRUE(opened.empty());

    driver.tap(*parts<Button>(*cell(*list, 1))[0]);
    driver.tap(*parts<Label>(*cell(*list, 1))[0]);
    advance(1);
    EXPECT_EQ(list->presentedViewController(), nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"itms-apps://", "itms-apps://"}));
}

TEST_F(MoreAppsTest, EntriesWithoutAStoreIdOrWithUnsafeLinksNeverCrashOrReachTheOpener)
{
    // The cases are: an entry with no id and an https link; one with no id and a file link; one
    // whose id is 444 and whose scheme is a URL, with a javascript link; and a non-object entry.
    json noId = entry("NoId", "noidapp", "", "https://apps.example.org/noid");
    json unsafe = entry("Unsafe", "unsafeapp", "", "file:///etc/passwd");
    json badScheme = entry("Trick", "https://evil.example.org/x?", "444", "javascript:alert(1)");
    json notADict = "just text";
    writeList(json::array({noId, unsafe, badScheme, notADict}));
    auto list = open();
    // The row count is the size of the array, the non-object entry included.
    ASSERT_EQ(list->moreAppsTableView()->numberOfRows(0), 4);
    for (int row = 0; row < 4; ++row)
        list->tableView_didSelectRowAtIndexPath(*list->moreAppsTableView(), {0, row});
    // Row 99 and the button tag -3 are out of range, and must do nothing rather than crash.
    list->tableView_didSelectRowAtIndexPath(*list->moreAppsTableView(), {0, 99});
    auto stray = std::make_shared<Button>();
    stray->setTag(-3);
    list->moreAppsButtonAction(stray.get());
    advance(1);
    // Only the https store link of the entry without an id; the bad scheme is not "installed".
    EXPECT_EQ(opened, std::vector<std::string>{"https://apps.example.org/noid"});
    auto page = std::dynamic_pointer_cast<StoreProductViewController>(list->presentedViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->itemIdentifier(), "444");

    // Without the in-app store page, only safe store links are opened.
    page->done();
    advance(1);
    // With the store page unavailable, neither the javascript link of row 2 nor the file link of
    // row 1 is opened.
    StoreProductViewController::setAvailable(false);
    opened.clear();
    list->tableView_didSelectRowAtIndexPath(*list->moreAppsTableView(), {0, 2});
    list->tableView_didSelectRowAtIndexPath(*list->moreAppsTableView(), {0, 1});
    advance(1);
    EXPECT_TRUE(opened.empty());
}

TEST_F(MoreAppsTest, NoCachedListGivesAnEmptyTableAndCloseDismisses)
{
    auto list = open();
    EXPECT_EQ(list->moreAppsTableView()->numberOfRows(0), 0);
    // With no cache file the list is still an empty array, not null, so the row count is 0.
    EXPECT_TRUE(list->appList().is_array());
    TestDriver().tap(*list->cancelButton());
    advance(1);
    EXPECT_EQ(grid->presentedViewController(), nullptr);
}

TEST_F(MoreAppsTest, RowsAreBuiltOncePerCellHoweverOftenTheyComeBack)
{
    json apps = json::array();
    // Twenty rows are more than fit on screen, so scrolling makes cells leave and come back.
    for (int i = 0; i < 20; ++i)
        apps.push_back(entry("App" + std::to_string(i), "app" + std::to_string(i), std::to_string(100 + i),
                             "https://apps.example.org/" + std::to_string(i)));
    writeList(apps);
    auto list = open();
    auto table = list->moreAppsTableView();
    auto first = cell(*list, 0);
    std::size_t loadsAfterFirstRound = 0;
    for (int round = 0; round < 3; ++round) {
        table->scrollToRow({0, 19}, false);
        runUntilIdle();
        table->scrollToRow({0, 0}, false);
        runUntilIdle();
        table->reloadData();
        runUntilIdle();
        // Requests made during the first round set the baseline; later scrolling and reloading
        // must not add any.
        if (round == 0)
            loadsAfterFirstRound = fake->count();
    }
    auto c = cell(*list, 0);
    ASSERT_NE(c, nullptr);
    // After all rounds, row 0 holds the same cell object with one label, one button and one icon,
    // so reused cells do not gain extra subviews.
    EXPECT_EQ(c, first) << "the row's own cell came back";
    EXPECT_EQ(parts<Label>(*c).size(), 1u);
    EXPECT_EQ(parts<Button>(*c).size(), 1u);
    EXPECT_EQ(parts<MoreAppsIconDownloader>(*c).size(), 1u);
    EXPECT_EQ(fake->count(), loadsAfterFirstRound) << "one icon load per row, not per showing";
    EXPECT_LE(fake->count(), 20u);
}

TEST_F(MoreAppsTest, PhoneBarsFollowTheScreenExceptOnThe480PointPhone)
{
    struct Case {
        const char* device;
        Rect button;
        double labelWidth;
    };
    // The button sits 35 points from the right edge with y 4, except on the 3.5-inch phone, where
    // it is 38 from the edge with y 7. For example, 375 - 35 = 340 on the 4.7-inch phone. The
    // company label spans the screen width.
    for (Case c : {Case{"phone-3.5", {282, 7, 30, 30}, 320}, Case{"phone-4", {285, 4, 30, 30}, 320},
                   Case{"phone-4.7", {340, 4, 30, 30}, 375}}) {
        Device::select(c.device);
        auto list = std::make_shared<MoreAppsViewController>();
        // view() loads the interface without presenting, so the frames come straight from the
        // selected device's layout.
        list->view();
        EXPECT_EQ(list->cancelButton()->frame(), c.button) << c.device;
        EXPECT_EQ(list->companyLabel()->frame().width(), c.labelWidth) << c.device;
        EXPECT_FALSE(list->cancelButton()->isHidden());
        const Rect screen = Screen::bounds();
        // The table starts at y 44, and its height is the screen height minus 42.
        EXPECT_EQ(list->moreAppsTableView()->frame(), (Rect{0, 44, screen.width(), screen.height() - 42})) << c.device;
        EXPECT_EQ(list->topBar()->frame().width(), screen.width());
    }
}

TEST_F(MoreAppsTest, TabletListFitsItsPopoverSoTheLastRowCanBeReached)
{
    Device::select("tablet");
    json apps = json::array();
    for (int i = 0; i < 12; ++i)
        apps.push_back(entry("App" + std::to_string(i), "app" + std::to_string(i), std::to_string(100 + i), ""));
    writeList(apps);
    window = std::make_shared<Window>();
    grid = std::make_shared<ViewController>();
    window->setRootViewController(grid);
    window->makeKeyAndVisible();
    runUntilIdle();

    auto list = std::make_shared<MoreAppsViewController>();
    list->view()->setFrame({0, 0, 320, 480});
    auto popover = std::make_shared<PopoverController>(list);
    popover->setContentSize({320, 480});
    // These are the same anchor rect, arrow direction and 320x480 content that BottomBarScreen
    // uses on the tablet.
    popover->presentFromRect({379, 930, 10, 40}, grid->view().get(), PopoverArrowDown, true);
    advance(1);
    // Inside the popover the close button is hidden; an outside tap closes the popover instead.
    EXPECT_TRUE(list->cancelButton()->isHidden());
    auto table = list->moreAppsTableView();
    EXPECT_LE(table->frame().maxY(), list->view()->bounds().height());
    EXPECT_EQ(table->frame().width(), 320);
    EXPECT_EQ(list->topBar()->frame().width(), 320);

    auto buttonInside = [&](int row) {
        auto c = cell(*list, row);
        ASSERT_NE(c, nullptr) << row;
        auto button = parts<Button>(*c)[0];
        Rect inList = button->convertRectTo(button->bounds(), list->view().get());
        EXPECT_LE(inList.maxX(), 320) << "row " << row << "'s button is inside the popover";
        // Each row's button must lie between x 200 and 320 in list coordinates, so it stays within
        // the 320-point popover.
        EXPECT_GE(inList.x(), 200) << row;
    };
    buttonInside(0);
    table->scrollToRow({0, 11}, false);
    runUntilIdle();
    auto last = cell(*list, 11);
    ASSERT_NE(last, nullptr);
    Rect inList = last->convertRectTo(last->bounds(), list->view().get());
    // The 0.5-point tolerance allows for rounding; the bottom of the last row must not end below
    // the popover's view.
    EXPECT_LE(inList.maxY(), list->view()->bounds().height() + 0.5) << "the last row scrolls fully into the popover";
    buttonInside(11);
    popover->dismiss(false);
    runUntilIdle();
}
