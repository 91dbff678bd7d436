/*
 * Tests the category list screen on top of GridFixture: sections and rows from the store in
 * priority order, each row's name label, round icon and new badge, and the choose and cancel calls
 * on phone and tablet. A final case checks how the list fits and draws inside the tablet popover.
 * open() empties the store's category and group tables, inserts the given groups, sets Chooser as
 * both delegates and shows the list as a window's root, so each case sees only its own catalogue.
 * The last case instead launches the grid, opens the list from its category button and checks
 * pixels of a screenshot.
 */
#include <gmock/gmock.h>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TestDriver.h"
#include "screens/CategoryController.h"
#include "services/MoreAppsIconDownloader.h"
#include "services/util/HexaColor.h"
#include "tests/screens/GridFixture.h"

namespace {

class CategoryListTest : public GridFixture {
protected:
    // Records each chosen id in order and counts cancel calls, serving as both select and cancel
    // delegate.
    class Chooser : public CategorySelectDelegate, public CategoryCancelDelegate {
    public:
        void categorySelectWithId_withLockStatus_viewController(const std::string& id, bool, CategoryController*) override
        {
            chosen.push_back(id);
        }
        void cancelButtonPressed() override { ++cancels; }
        std::vector<std::string> chosen;
        int cancels = 0;
    };

    // The list as the root of a window, with the store's catalogue replaced by `groups`.
    std::shared_ptr<CategoryController> open(const json& groups)
    {
        // Both tables are emptied first so data from earlier cases adds no sections.
        auto store = RUVuzivezivDB::database();
        store->insertStatementExicute("DELETE FROM hd_wallpaper_categories");
        store->insertStatementExicute("DELETE FROM hd_wallpaper_groups");
        store->insertRuVuzivezivGroups_wihtNewStatus(groups, "0");
        auto list = std::make_shared<CategoryController>();
        list->setDelegate(chooser);
        list->setCancelDelegate(chooser);
        window = std::make_shared<platform::Window>();
        window->setRootViewController(list);
        window->makeKeyAndVisible();
        // Runs the loop until idle so the table has loaded before the test queries it.
        runUntilIdle();
        return list;
    }

    static json group(const std::string& id, const std::string& name, const std::string& priority, json categories)
    {
        // The group's categories sit under a key equal to the group's name.
        return {{"id", id}, {"name", name}, {"priority", priority}, {"is_active", "1"}, {name, std::move(categories)}};
    }
    static json cat(const std::string& id, const std::string& name, const std::string& priority,
                    const std::string& active = "1")
    {
        json c = category(id, name);
        // For example, cat("21", ...) gets group "2".
        c["group_id"] = id.substr(0, 1);  // ids start with their group's
        c["priority"] = priority;
        c["is_active"] = active;
        return c;
    }

    std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
};

TEST_F(CategoryListTest, GroupsAndCategoriesInPriorityOrderWithEmptyGroupsKept)
{
    auto list = open(json::array({group("2", "Cities", "2", json::array({cat("21", "Paris", "2"), cat("22", "Rome", "1")})),
                                  group("1", "Nature", "1", json::array({cat("11", "Sea", "1", "0")}))}));
    auto& table = *list->groupTableView();
    // Sections follow group priority: Nature ("1") is section 0 and Cities ("2") section 1. On
    // failure the cached category list is dumped.
    ASSERT_EQ(list->numberOfSectionsInTableView(table), 2) << CategoryController::categoryList().dump();
    EXPECT_EQ(list->tableView_numberOfRowsInSection(table, 0), 0);  // Nature: no active category
    EXPECT_EQ(list->tableView_numberOfRowsInSection(table, 1), 2);
    // Rows follow category priority, so row 0 of Cities is Rome ("1") before Paris ("2"), and "22"
    // reaches the chooser.
    list->tableView_didSelectRowAtIndexPath(table, {1, 0});
    EXPECT_THAT(chooser->chosen, testing::ElementsAre("22"));
    // The label shows the app's display name from the bundle, which must not be empty.
    EXPECT_EQ(list->designLabel()->text(), platform::Bundle::main().infoString("CFBundleDisplayName"));
    EXPECT_NE(list->designLabel()->text(), "");
}

TEST_F(CategoryListTest, RowShowsNameIconAndTheNewBadgeAtHalfSize)
{
    auto list = open(json::array({group("1", "Nature", "1", json::array({cat("11", "Sea", "1"), cat("12", "A much longer name", "2")}))}));
    // Only categories the latest sync added carry the badge.
    RUVuzivezivDB::database()->insertStatementExicute("UPDATE hd_wallpaper_categories SET isnew = '1' WHERE id = '11'");
    // The cached list is reloaded after marking, since the controller reads the cached list and
    // not the store.
    CategoryController::categoryList() = RUVuzivezivDB::database()->getRuVuzivezivsCategories();
    auto& table = *list->groupTableView();
    const double width = table.frame().size.width;
    const auto badgePicture = platform::Image::named("new-icon.png");
    ASSERT_TRUE(badgePicture);
    std::vector<double> nameWidths;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        auto cell = list->tableView_cellForRowAtIndexPath(table, {0, row});
        ASSERT_TRUE(cell);
        // The reuse identifier ends with the row number, so each row gets its own identifier.
        EXPECT_EQ(cell->reuseIdentifier(), "0MyCellID" + std::to_string(row));
        std::shared_ptr<platform::Label> name;
        // The name is taken to be the one label in the content view with text.
        for (const auto& v : cell->contentView()->subviews())
            if (auto label = std::dynamic_pointer_cast<platform::Label>(v); label && !label->text().empty())
                name = label;
        ASSERT_TRUE(name);
        EXPECT_EQ(name->frame().origin.x, 60);
        // Vertically centred in a 40-point row: top margin times two plus height equals 40.
        EXPECT_DOUBLE_EQ(name->frame().origin.y * 2 + name->frame().size.height, 40);
        nameWidths.push_back(name->frame().size.width);

        std::shared_ptr<MoreAppsIconDownloader> icon;
        std::shared_ptr<platform::ImageView> badge;
        // Icon and badge are direct subviews of the cell, not of its content view; the selected
        // background is skipped because it may also be an image view.
        for (const auto& v : cell->subviews()) {
            if (auto i = std::dynamic_pointer_cast<MoreAppsIconDownloader>(v))
                icon = i;
            else if (auto b = std::dynamic_pointer_cast<platform::ImageView>(v); b && v != cell->selectedBackgroundView())
                badge = b;
        }
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->frame(), (platform::Rect{15, 5, 30, 30}));
        EXPECT_EQ(icon->cornerRadius(), 15);
        EXPECT_EQ(icon->appName(), MoreAppsIconDownloader::iconCacheName(MoreAppsIconDownloader::IconSource::Category,
                                                                         row == 0 ? "Sea" : "A much longer name"));
        if (row == 0) {
            ASSERT_TRUE(badge);
            const auto p = badge->image() ? badge->image()->size() : platform::Size{};
            // The badge is drawn at half its image's size with its bottom-right corner on the
            // row's: a w x h image gives a (w/2) x (h/2) frame at (width - w/2, 40 - h/2).
            EXPECT_EQ(badge->frame(), (platform::Rect{width - p.width / 2, 40 - p.height / 2, p.width / 2, p.height / 2}));
        } else {
            EXPECT_FALSE(badge);
        }
    }
    // The label's width grows with its text.
    EXPECT_LT(nameWidths[0], nameWidths[1]);
}

TEST_F(CategoryListTest, ChoicesAndCancelCloseThePhoneListAndAskTheTabletGrid)
{
    for (const char* device : {"phone-4", "tablet"}) {
        SCOPED_TRACE(device);
        platform::Device::select(device);
        chooser = std::make_shared<Chooser>();
        auto list = open(json::array());
        // An empty catalogue gives no sections.
        EXPECT_EQ(list->numberOfSectionsInTableView(*list->groupTableView()), 0);
        list->homeButtonPressed(nullptr);
        list->cancelButtonPressed(nullptr);
        // Home reports id "0" on both devices; Cancel reaches the cancel delegate only on the
        // tablet.
        EXPECT_THAT(chooser->chosen, testing::ElementsAre("0"));
        EXPECT_EQ(chooser->cancels, platform::Device::isPad() ? 1 : 0);
    }
}

TEST_F(CategoryListTest, TheTabletListFitsItsPopover)
{
    launch("tablet");
    // Fills the store through the fixture with 12 records, then marks record "5" as new.
    replyList(records(12));
    RUVuzivezivDB::database()->insertStatementExicute("UPDATE hd_wallpaper_categories SET isnew = '1' WHERE id = '5'");
    platform::TestDriver driver(window.get());
    driver.tap(*grid->categoryButton());
    driver.advance(1);
    ASSERT_TRUE(grid->categoryPopOverController());
    auto list = std::dynamic_pointer_cast<CategoryController>(grid->categoryPopOverController()->contentViewController());
    ASSERT_TRUE(list);
    auto& table = *list->groupTableView();
    // Converted to window coordinates, the table must be 320 points wide inside the popover.
    const platform::Rect shown = table.convertRectTo(table.bounds(), nullptr);  // window coordinates
    ASSERT_EQ(shown.size.width, 320);

    // The group name, the rows and the badge lie inside the table's width.
    auto header = table.headerView(0);
    ASSERT_TRUE(header);
    for (const auto& v : header->subviews()) EXPECT_LE(v->frame().maxX(), table.bounds().width());
    auto beach = table.cellForRow({0, 1});
    ASSERT_TRUE(beach);
    std::shared_ptr<platform::ImageView> badge;
    for (const auto& v : beach->subviews())
        if (auto b = std::dynamic_pointer_cast<platform::ImageView>(v); b && v != beach->selectedBackgroundView())
            badge = b;
    ASSERT_TRUE(badge);
    const platform::Rect badgeShown = badge->convertRectTo(badge->bounds(), nullptr);
    // The badge ends flush with the table's right edge and the cell's bottom, within half a point.
    EXPECT_NEAR(badgeShown.maxX(), shown.maxX(), 0.5);
    EXPECT_NEAR(badgeShown.maxY(), beach->convertRectTo(beach->bounds(), nullptr).maxY(), 0.5);

    // As drawn: dark letters of "Nature" on the white section bar, the badge over the grey row.
    const std::string shot = home.path() + "/tablet-category-list.png";  // one per test run
    ASSERT_TRUE(driver.screenshot(shot));
    auto picture = platform::Image::fromFile(shot);
    ASSERT_TRUE(picture);
    // Points to pixels: screenshot width over screen width.
    const double scale = picture->pixelWidth() / platform::Screen::bounds().size.width;
    auto rgb = [&](double x, double y) {
        // Each pixel is 4 bytes; the bytes are read as blue, green, red and returned as r, g, b.
        const std::uint8_t* px = picture->data() + int(y * scale) * picture->stride() + 4 * int(x * scale);
        return std::vector<int>{px[2], px[1], px[0]};
    };
    const platform::Rect bar = header->convertRectTo(header->bounds(), nullptr);
    int dark = 0;
    // Samples every half point across the bar, skipping 5 points at top and bottom; a sample
    // counts as dark when all three channels are under 100, and more than 20 must be.
    for (double x = bar.minX(); x < bar.maxX(); x += 0.5)
        for (double y = bar.minY() + 5; y < bar.maxY() - 5; y += 0.5) {
            const auto c = rgb(x, y);
            dark += c[0] < 100 && c[1] < 100 && c[2] < 100;
        }
    EXPECT_GT(dark, 20) << "no group name on the section bar; see " << shot;
    const auto grey = HexaColor::colorWithHexString("d2d3d3");
    const auto underBadge = rgb(badgeShown.midX(), badgeShown.midY());
    // The badge's centre pixel must differ from the row's grey, taken as 0 to 255 values rounded
    // to the nearest integer.
    EXPECT_NE(underBadge, (std::vector<int>{int(grey.r * 255 + 0.5), int(grey.g * 255 + 0.5), int(grey.b * 255 + 0.5)}))
        << "no badge drawn; see " << shot;
}

}  // namespace
