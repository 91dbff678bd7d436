/*
 * Tests the thumbnail grid's controls by launching it on a phone or tablet profile, answering its
 * fake list and thumbnail requests, then driving it by calling its handlers directly or by tapping
 * through a TestDriver. Results are read back from the order buttons' selection, the grid's image
 * list, the recorded event labels, visible alerts, presented controllers, scroll offsets and
 * stored user defaults. The areas covered are ordering and favourites mode, category choice by
 * list or popover, scroll reset on each new list, opening the viewer, the daily rate prompt,
 * analytics hits, featured apps, the share sheet, side screens, bar layout, Japanese title sizes
 * and tablet interstitial renewal. Most tests snapshot a count first and compare against it,
 * because launching alone records events and requests.
 */
#include <gmock/gmock.h>

#include "platform/foundation/Dates.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TestDriver.h"
#include "promotion/MoreAppsViewController.h"
#include "screens/CategoryController.h"
#include "screens/SinglePageViewController.h"
#include "screens/SinglePageViewController_iPad.h"
#include "services/util/HexaColor.h"
#include "tests/screens/GridFixture.h"

using testing::ElementsAre;

namespace {

// Adds helpers that turn grid and database state into plain values that the tests can compare.
class GridControlsTest : public GridFixture {
protected:
    // Sets the favourite flag to "1" for each id in the shared database; ids become strings
    // because that is the key type, and a repeated id only sets the flag again. It must run before
    // the grid reads favourites, for example before favsButtonPressed or viewDidAppear.
    void markFavourites(std::initializer_list<int> idsToMark)
    {
        for (int id : idsToMark) RUVuzivezivDB::database()->updateFavsStatus_withType(std::to_string(id), "1");
    }
    // Appends the name of each selected order button in a fixed order, so "" means none is
    // selected and two selected would read, for example, "PopularFavs"; this makes a failure of
    // mutual exclusion show up as an unexpected string.
    std::string selectedOrder() const
    {
        std::string out;
        if (grid->popularButton()->isSelected()) out += "Popular";
        if (grid->recentButton()->isSelected()) out += "Recent";
        if (grid->randomButton()->isSelected()) out += "Random";
        if (grid->favsButton()->isSelected()) out += "Favs";
        return out;
    }
    // Counts how often a label appears among all events recorded since launch; because labels
    // accumulate, callers mostly compare against a count taken earlier.
    std::size_t labelCount(const std::string& label) const
    {
        const auto labels = eventLabels();
        return static_cast<std::size_t>(std::count(labels.begin(), labels.end(), label));
    }
};

// Launch leaves Random selected, so pressing Random again must log nothing, send no second list
// request and keep the nine thumbnails that the first page shows for twelve records.
TEST_F(GridControlsTest, PressingTheSelectedOrderDoesNothing)
{
    launch("phone-4");
    replyList(records(12));
    const auto events = eventLabels().size();
    grid->randomButtonPressed(nullptr);
    EXPECT_EQ(eventLabels().size(), events);
    EXPECT_EQ(listRequestCount(), 1u);
    EXPECT_THAT(thumbnailTags(), testing::SizeIs(9));
}

TEST_F(GridControlsTest, FavouritesModeFromEntryToLeaving)
{
    launch("phone-4");
    replyList(records(30));

    // None yet: the event, an alert, and the grid as it was.
    grid->favsButtonPressed(nullptr);
    // The event is logged even though no favourites exist yet.
    EXPECT_EQ(labelCount("Favourite_Button_Pressed"), 1u);
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->title(), platform::Bundle::main().localizedString("NoFavsTitle"));
    platform::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    runUntilIdle();
    EXPECT_EQ(selectedOrder(), "Random");
    EXPECT_EQ(grid->imageList().size(), 30u);

    // Three favourites: shown unsorted, in store order; the category stays.
    markFavourites({4, 9, 17});
    grid->favsButtonPressed(nullptr);
    EXPECT_EQ(selectedOrder(), "Favs");
    // The order is the store's order 4, 9, 17, not an order derived from the list.
    EXPECT_EQ(ids(grid->imageList()), (std::vector<std::string>{"4", "9", "17"}));
    EXPECT_EQ(grid->selectedCategoryId(), "0");

    // Pressed again: only the event.
    grid->favsButtonPressed(nullptr);
    // Three presses so far (at entry, at the switch and now) give three events, so the event is
    // logged whether or not the mode changes.
    EXPECT_EQ(labelCount("Favourite_Button_Pressed"), 3u);
    EXPECT_EQ(grid->imageList().size(), 3u);

    // One removed in the viewer: the fresh favourites on return.
    RUVuzivezivDB::database()->updateFavsStatus_withType("9", "0");
    // Returning from the viewer re-reads favourites, so a flag cleared while the viewer was open
    // shows up here.
    grid->viewDidAppear(false);
    EXPECT_EQ(selectedOrder(), "Favs");
    EXPECT_EQ(ids(grid->imageList()), (std::vector<std::string>{"4", "17"}));

    // The last ones removed: the category in Popular order.
    RUVuzivezivDB::database()->updateFavsStatus_withType("4", "0");
    RUVuzivezivDB::database()->updateFavsStatus_withType("17", "0");
    grid->viewDidAppear(false);
    // With no favourites left the grid falls back to Popular, not to Random as it does at launch.
    EXPECT_EQ(selectedOrder(), "Popular");
    EXPECT_EQ(grid->imageList().size(), 30u);
}

TEST_F(GridControlsTest, ChoosingACategoryKeepsTheOrderOrOpensRandomFromFavourites)
{
    launch("phone-4");
    replyList(records(12));

    grid->recentButtonPressed(nullptr);
    // Snapshot taken after the press, so the expected +1 below comes from choosing the category
    // alone.
    const auto recentEvents = labelCount("Recent_Button_Pressed");
    grid->categorySelectWithId_withLockStatus_viewController("5", false, nullptr);
    EXPECT_EQ(grid->selectedCategoryId(), "5");
    EXPECT_EQ(selectedOrder(), "Recent");
    // Choosing a category logs the current order's button event again while keeping that order.
    EXPECT_EQ(labelCount("Recent_Button_Pressed"), recentEvents + 1);
    replyList(records(12, 100));
    // Checks that the grid shows the reply to the new category's request in the Recent order.
    EXPECT_EQ(grid->imageList()[0].value("id", ""), "111");

    markFavourites({100});
    grid->favsButtonPressed(nullptr);
    // From Favs, choosing a category switches to Random and logs a Random event, and a new list
    // request is left pending.
    const auto randomEvents = labelCount("Random_Button_Pressed");
    grid->categorySelectWithId_withLockStatus_viewController("6", false, nullptr);
    EXPECT_EQ(selectedOrder(), "Random");
    EXPECT_EQ(labelCount("Random_Button_Pressed"), randomEvents + 1);
    EXPECT_NE(pendingListRequest(), testing_support::FakeUrlLoader::npos);

    // The category shown, chosen again: nothing.
    replyList(records(3, 300));
    // Choosing the category already shown must not send another request.
    const auto requests = listRequestCount();
    grid->categorySelectWithId_withLockStatus_viewController("6", false, nullptr);
    EXPECT_EQ(listRequestCount(), requests);
}

TEST_F(GridControlsTest, EveryNewListStartsOnItsFirstPage)
{
    launch("phone-4");
    replyList(records(60));
    answerThumbnails();
    platform::TestDriver driver(window.get());
    auto& scroll = *grid->thumbnailScrollView();
    // One page equals one screen height; three page drags are asserted to end at 3 * H.
    const double H = screenHeight();
    // Each pass drags from 80% to 10% of the height, advances two seconds so the deceleration
    // settles on a page, then answers the thumbnail requests that the new page started.
    auto dragDown = [&](int pages) {
        for (int i = 0; i < pages; ++i) {
            driver.drag({160, H * 0.8}, {160, H * 0.1}, 0.2, 10);
            driver.advance(2);
            answerThumbnails();
        }
    };
    // A selected down arrow means the bars are hidden; tapping it brings them back so the bar
    // buttons can be tapped.
    auto showBars = [&] {
        if (grid->downArrowButton()->isSelected())
            driver.tap(*grid->downArrowButton());
        driver.advance(1);
    };
    // Thumbnails with a picture inside the part of the content on screen.
    auto tagsOnScreen = [&] {
        std::vector<int> tags;
        // Only thumbnails whose frame meets the visible bounds and that hold a loaded image count;
        // the tags are sorted because subview order need not follow tag order.
        for (const auto& v : scroll.subviews())
            if (auto* t = dynamic_cast<ThumbnailImageDownloader*>(v.get());
                t && t->frame().intersects(scroll.bounds()))
                for (const auto& sub : t->subviews())
                    if (auto image = std::dynamic_pointer_cast<platform::ImageView>(sub); image && image->image()) {
                        tags.push_back(t->tag());
                        break;
                    }
        std::sort(tags.begin(), tags.end());
        return tags;
    };

    // A category of 30 wallpapers arriving while a throw still runs: at its first page at once.
    driver.drag({160, H * 0.8}, {160, H * 0.2}, 0.1, 5);
    // A fast drag of 0.1 s in 5 steps leaves the scroll view still decelerating, which is the
    // state this case needs.
    ASSERT_TRUE(scroll.isDecelerating());
    grid->categorySelectWithId_withLockStatus_viewController("6", false, nullptr);
    replyList(records(30, 200));
    // The arriving list must stop the throw as well as reset the offset; otherwise the
    // deceleration would carry it away from 0.
    EXPECT_FALSE(scroll.isDecelerating());
    EXPECT_EQ(scroll.contentOffset().y, 0);
    answerThumbnails();

    dragDown(3);
    ASSERT_EQ(scroll.contentOffset().y, 3 * H);

    // A category of 25 wallpapers (three pages) from the list.
    showBars();
    driver.tap(*grid->categoryButton());
    driver.advance(1);
    auto list = std::dynamic_pointer_cast<CategoryController>(navigation->presentedViewController());
    ASSERT_TRUE(list);
    // Row 1 of section 0 is the row that selects category "5" in the popover test below.
    driver.tap(*list->groupTableView()->cellForRow({0, 1}));
    driver.advance(1);
    replyList(records(25, 100));
    answerThumbnails();
    EXPECT_EQ(scroll.contentOffset().y, 0);
    EXPECT_EQ(tagsOnScreen(), range(0, 9));

    // Favourites, five of them, from the category's last page.
    dragDown(2);
    ASSERT_EQ(scroll.contentOffset().y, 2 * H);
    markFavourites({100, 101, 102, 103, 104});
    showBars();
    driver.tap(*grid->favsButton());
    answerThumbnails();
    EXPECT_EQ(selectedOrder(), "Favs");
    EXPECT_EQ(scroll.contentOffset().y, 0);
    // Only the five favourites are shown, starting from the first page.
    EXPECT_EQ(tagsOnScreen(), range(0, 5));
}

TEST_F(GridControlsTest, CategoryAfterAFailedListStillLoads)
{
    launch("phone-4");
    fake->fail(pendingListRequest());
    runUntilIdle();
    // After a failed first list, no order button is selected.
    ASSERT_EQ(selectedOrder(), "");
    grid->categorySelectWithId_withLockStatus_viewController("5", false, nullptr);
    // A category chosen from that state still selects Random and sends a request.
    EXPECT_EQ(selectedOrder(), "Random");
    EXPECT_NE(pendingListRequest(), testing_support::FakeUrlLoader::npos);
}

TEST_F(GridControlsTest, CategoryListIsModalOnThePhoneAndAPopoverOnTheTablet)
{
    for (const char* device : {"phone-4", "tablet"}) {
        SCOPED_TRACE(device);
        launch(device);
        replyList(records(12));
        // The launch profile decides isPad, which picks the popover or the modal branch below.
        const bool tablet = platform::Device::isPad();
        auto sender = grid->categoryButton();
        grid->categoryButtonPressed(sender.get());
        runUntilIdle();
        std::shared_ptr<CategoryController> list;
        if (tablet) {
            ASSERT_TRUE(grid->categoryPopOverController());
            EXPECT_TRUE(grid->categoryPopOverController()->isVisible());
            // On the tablet the list is shown in a 320 by 480 popover.
            EXPECT_EQ(grid->categoryPopOverController()->contentSize(), (platform::Size{320, 480}));
            list = std::dynamic_pointer_cast<CategoryController>(grid->categoryPopOverController()->contentViewController());
        } else {
            list = std::dynamic_pointer_cast<CategoryController>(navigation->presentedViewController());
        }
        ASSERT_TRUE(list);
        EXPECT_EQ(list->delegate().get(), static_cast<CategorySelectDelegate*>(grid.get()));
        // Only the tablet's list gets a cancel delegate.
        EXPECT_EQ(list->cancelDelegate() != nullptr, tablet);

        // Home on a fresh start: no new load, but the list closes.
        const auto requests = listRequestCount();
        list->homeButtonPressed(nullptr);
        runUntilIdle();
        EXPECT_EQ(listRequestCount(), requests);
        EXPECT_EQ(grid->categoryPopOverController(), nullptr);
        EXPECT_EQ(navigation->presentedViewController(), nullptr);

        // A row: the list closes and the grid loads that category.
        grid->categoryButtonPressed(sender.get());
        runUntilIdle();
        list = tablet ? std::dynamic_pointer_cast<CategoryController>(grid->categoryPopOverController()->contentViewController())
                      : std::dynamic_pointer_cast<CategoryController>(navigation->presentedViewController());
        ASSERT_TRUE(list && list->groupTableView());
        // Calls the table's selection handler directly, as a tap on the row would.
        list->tableView_didSelectRowAtIndexPath(*list->groupTableView(), {0, 1});
        runUntilIdle();
        EXPECT_EQ(grid->selectedCategoryId(), "5");
        EXPECT_EQ(grid->categoryPopOverController(), nullptr);
        EXPECT_EQ(navigation->presentedViewController(), nullptr);
        EXPECT_NE(pendingListRequest(), testing_support::FakeUrlLoader::npos);
        // Answers the pending request before the next device is launched.
        replyList(records(3));
    }
}

// A tap outside the popover closes it without telling the grid, which still holds it: the list in
// it must not hold the grid in turn.
TEST_F(GridControlsTest, TheTabletGridGoesWithItsPopoverAndListAfterATapOutside)
{
    launch("tablet");
    replyList(records(12));
    answerThumbnails();
    platform::TestDriver driver(window.get());
    driver.tap(*grid->categoryButton());
    // Weak references keep the test itself from holding the popover and the list alive.
    std::weak_ptr<platform::PopoverController> popover = grid->categoryPopOverController();
    ASSERT_TRUE(popover.lock() && popover.lock()->isVisible());
    std::weak_ptr<platform::ViewController> list = popover.lock()->contentViewController();
    ASSERT_TRUE(list.lock());
    // A tap at (384, 1000) lands outside the popover on the tablet screen.
    driver.tap({384, 1000});
    driver.advance(1);
    ASSERT_FALSE(popover.lock() && popover.lock()->isVisible());

    // Drops every strong reference that the window and fixture hold; if any of grid, popover or
    // list then stays alive, a reference cycle among them keeps it.
    std::weak_ptr<ThumbnailGridController> gridGone = grid;
    window->setRootViewController(nullptr);
    navigation = nullptr;
    grid = nullptr;
    pad = nullptr;
    EXPECT_TRUE(gridGone.expired());
    EXPECT_TRUE(popover.expired());
    EXPECT_TRUE(list.expired());
}

TEST_F(GridControlsTest, TappedThumbnailOpensTheViewerOnACopyOfTheList)
{
    for (const char* device : {"phone-4", "tablet"}) {
        SCOPED_TRACE(device);
        launch(device);
        // The banner lifts by 90 points on the tablet and by 50 on the phone when the bars are
        // hidden.
        const double lift = platform::Device::isPad() ? 90 : 50;
        replyList(records(20));
        answerThumbnails();
        // Installs a fresh shared banner at y = 300 so that its moves can be measured on each
        // device.
        sharedBannerAd() = std::make_shared<BannerAdController>();
        sharedBannerAd()->setFrame({0, 300, 100, 50});

        // With the bars shown the banner stays.
        platform::TestDriver driver(window.get());
        auto cell = grid->thumbnailScrollView()->viewWithTag<ThumbnailImageDownloader>(4);
        ASSERT_TRUE(cell);
        driver.tap(*cell);
        // The tap pushes the viewer on top of the grid, so the stack holds two controllers.
        ASSERT_EQ(navigation->viewControllers().size(), 2u);
        EXPECT_EQ(sharedBannerAd()->frame().origin.y, 300);
        json list;
        int index = -1;
        // The viewer's class differs per device; if neither cast matches, index stays -1 and the
        // check below fails.
        if (auto viewer = std::dynamic_pointer_cast<SinglePageViewController>(navigation->topViewController())) {
            list = viewer->imageList();
            index = viewer->currentImage();
        } else if (auto viewerPad = std::dynamic_pointer_cast<SinglePageViewController_iPad>(navigation->topViewController())) {
            list = viewerPad->imageList();
            index = viewerPad->currentImage();
        }
        EXPECT_EQ(index, 4);
        // The viewer holds a list with the same ids as the grid's list.
        EXPECT_EQ(ids(list), ids(grid->imageList()));
        EXPECT_EQ(grid->singlePageViewController(), navigation->topViewController());
        navigation->popViewController(false);
        runUntilIdle();
        EXPECT_EQ(grid->singlePageViewController(), nullptr);  // Back ends the viewer

        // With the bars hidden it is lifted.
        grid->downArrowButtonPressed(nullptr);
        grid->goToSinglePage(7);
        // On the phone, for example, 300 - 50 gives y = 250.
        EXPECT_EQ(sharedBannerAd()->frame().origin.y, 300 - lift);
        navigation->popViewController(false);
        runUntilIdle();
        // and set above the grid's bottom on return.
        EXPECT_EQ(sharedBannerAd()->frame().origin.y, grid->view()->frame().size.height - lift);
    }
}

TEST_F(GridControlsTest, RateCheckOnceADay)
{
    // One day in seconds; the cases straddle it to show that exactly one day is already old
    // enough.
    const double day = 86400;
    const struct {
        const char* name;
        bool rated, cancelled, remind;
        double storeDateAge;  // < 0: no date yet
        int prompts;
    } cases[] = {
        {"first appearance only stamps", false, false, false, -1, 0},
        {"less than a day", false, false, false, day - 1, 0},
        {"a day later", false, false, false, day, 1},
        {"rated", true, false, false, 10 * day, 0},
        {"cancelled without remind", false, true, false, 10 * day, 0},
        {"cancelled with remind", false, true, true, 10 * day, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& d = platform::UserDefaults::standard();
        // Defaults outlive each launch, so all four keys are cleared before each case sets its
        // own.
        for (const char* key : {"APPRATED", "APPRATERCANCEL", "APPRATERATERREMIND", "storeDate"}) d.removeObjectForKey(key);
        if (c.rated) d.setBool("APPRATED", true);
        d.setBool("APPRATERCANCEL", c.cancelled);
        d.setBool("APPRATERATERREMIND", c.remind);
        // storeDate is set that many seconds in the past; with a negative age no date is stored.
        if (c.storeDateAge >= 0)
            d.setDate("storeDate", platform::Dates::now() - c.storeDateAge);
        launch("phone-4");
        EXPECT_EQ(ratePrompts(), c.prompts);
        // Shown, not only asked for: the grid appears as its window becomes key at launch.
        const auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), std::size_t(c.prompts));
        // Button 0 is the remind-later choice; dismissing it keeps the next case free of stray
        // alerts.
        for (const auto& alert : alerts) {
            EXPECT_EQ(alert->buttonTitle(0), platform::Bundle::main().localizedString("RATEREMINDLATERTEXT"));
            alert->dismissWithClickedButtonIndex(0, false);
        }
        // With no date, the first appearance only stores storeDate and leaves the cancel flag
        // false.
        if (c.storeDateAge < 0) {
            EXPECT_TRUE(d.dateForKey("storeDate"));
            EXPECT_FALSE(d.boolForKey("APPRATERCANCEL"));
        }
    }
}

TEST_F(GridControlsTest, EventsCarryTheScreenNameWhichIsClearedAfterwards)
{
    for (const auto& [device, screen] : {std::pair{"phone-4", "Thumbnail_View_Controller_iPhone"},
                                         std::pair{"tablet", "Thumbnail_View_Controller_iPad"}}) {
        SCOPED_TRACE(device);
        launch(device);
        EXPECT_EQ(tracker->screenName(), std::optional<std::string>(screen));  // the screen view keeps it
        grid->buttonPressedGAEvent("Legal_Button_Pressed");
        // Sending an event clears the tracker's screen name.
        EXPECT_EQ(tracker->screenName(), std::nullopt);
        const auto hits = platform::AnalyticsTracker::recordedHits();
        ASSERT_FALSE(hits.empty());
        const auto& hit = hits.back();
        EXPECT_EQ(hit.value("category", ""), "UX");
        EXPECT_EQ(hit.value("action", ""), "touch");
        EXPECT_EQ(hit.value("label", ""), "Legal_Button_Pressed");
        // The hit still carries the screen name in its "&cd" field, so the name is read into the
        // hit before it is cleared.
        EXPECT_EQ(hit["fields"].value("&cd", ""), screen);
        // Button events are sent without a value field.
        EXPECT_FALSE(hit.contains("value"));
    }
}

TEST_F(GridControlsTest, FeaturedAppsPlaysTheVideoAndFallsBackToAFullScreenAd)
{
    const struct {
        const char* name;
        int homeNLock;  // -1: not set
        int zoneStatus;
        std::size_t plays;
        int ads;
    } cases[] = {{"no settings reply yet", -1, 3, 0, 1},
                 {"switch off", 0, 3, 0, 1},
                 {"active zone", 1, 3, 1, 0},
                 {"loading zone", 1, 2, 1, 1},
                 {"unknown zone", 1, 0, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the ad client and, when the status is 0, leaves it unconfigured so the zone is
        // unknown to it.
        platform::AdColonyClient::reset();
        platform::Bundle::main().setInfoValue("AdColony_zoneIDs_1", "vz-test");
        // As the table shows, with the switch on a play is always requested, and only an active
        // zone (3) avoids the full-screen ad; with no reply or the switch off there is only the
        // ad.
        if (c.zoneStatus != 0) {
            platform::AdColonyClient::configure("app", {"vz-test"}, {}, false);
            platform::AdColonyClient::setZoneStatus("vz-test", c.zoneStatus);
        }
        auto& d = platform::UserDefaults::standard();
        if (c.homeNLock < 0)
            d.removeObjectForKey("homeNLockScreenStatusKey");
        else
            d.setBool("homeNLockScreenStatusKey", c.homeNLock == 1);
        launch("phone-4");
        // Full-screen ads are counted as a difference, because launch may already have shown some.
        const auto ads = fullScreenAds();
        grid->featuredAppsButtonPressed(grid->featuredButton().get());
        EXPECT_EQ(platform::AdColonyClient::playRequests().size(), c.plays);
        EXPECT_EQ(fullScreenAds() - ads, c.ads);
        // The button must be interactive again after the press.
        EXPECT_TRUE(grid->featuredButton()->isUserInteractionEnabled());
        EXPECT_EQ(eventLabels().back(), "Featured_Apps_Button_Pressed");
    }
}

TEST_F(GridControlsTest, ShareSheetChoicesAndTheirLabels)
{
    const struct {
        const char* device;
        const char* button;
        int choice;  // -1: none
        const char* label;
    } cases[] = {{"phone-4", "Facebook", 0, "Facebook_App_Sharing_Button_Pressed"},
                 {"phone-4", "Email", 2, "Email_App_Sharing_Button_Pressed"},
                 {"phone-4", "Cancel", -1, nullptr},
                 {"tablet", "Twitter", 1, "Twitter_App_Share_Button_Pressed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " " << c.button);
        launch(c.device);
        replyList(records(3));
        const auto events = eventLabels().size();
        grid->shareButtonPressedHome(grid->shareButton().get());
        runUntilIdle();
        platform::TestDriver driver(window.get());
        // Exactly one share sheet may be on screen after the press.
        auto sheets = driver.findByClassName("ActionSheet", true);
        ASSERT_EQ(sheets.size(), 1u);
        auto* sheet = dynamic_cast<platform::ActionSheet*>(sheets[0]);
        ASSERT_TRUE(sheet);
        // The tag lets the grid tell the share sheet apart from other sheets when a button is
        // chosen.
        EXPECT_EQ(sheet->tag(), ThumbnailGridController::kShareSheetTag);
        EXPECT_EQ(sheet->style(), platform::Device::isPad() ? platform::ActionSheetStyle::BlackOpaque
                                                            : platform::ActionSheetStyle::BlackTranslucent);
        // Buttons are found by their localized titles, so the test follows the app's strings.
        ASSERT_TRUE(driver.tapButton(platform::Bundle::main().localizedString(c.button)));
        runUntilIdle();
        // Cancel records no share and no event.
        if (c.choice < 0) {
            EXPECT_TRUE(shares().empty());
            EXPECT_EQ(eventLabels().size(), events);
        } else {
            // The recorded share is the chosen button's index, and the event label depends on that
            // choice.
            EXPECT_THAT(shares(), ElementsAre(c.choice));
            EXPECT_EQ(eventLabels().back(), c.label);
        }
    }
    // The tablet sheet has no cancel button.
    launch("tablet");
    replyList(records(3));
    grid->shareButtonPressedHome(grid->shareButton().get());
    runUntilIdle();
    platform::TestDriver driver(window.get());
    EXPECT_EQ(driver.findText(platform::Bundle::main().localizedString("Cancel")), nullptr);
}

TEST_F(GridControlsTest, SideActionsOpenTheirScreensPerDevice)
{
    for (const char* device : {"phone-4", "tablet"}) {
        SCOPED_TRACE(device);
        launch(device);
        replyList(records(3));
        const bool tablet = platform::Device::isPad();

        // More apps: modal on the phone; on the tablet a popover the grid does not hold, pointing
        // down at (379, 930, 10, 40).
        grid->moreAppsButtonPressed(grid->moreAppsButton().get());
        runUntilIdle();
        EXPECT_EQ(eventLabels().back(), "More_Apps_Button_Pressed");
        if (tablet) {
            // On the tablet the grid presents nothing; the popover lives in the window instead.
            EXPECT_EQ(grid->presentedViewController(), nullptr);
            // The last window subview is taken to be the popover backdrop, holding the panel and
            // its arrow.
            const auto& backdrop = window->subviews().back();
            ASSERT_EQ(backdrop->subviews().size(), 2u);  // the panel and its arrow, tip on the rect's top
            const double arrow = platform::PopoverController::kArrowSize;
            // The rect (379, 930, 10, 40) is centred at x = 384, so the 320-wide panel starts at x
            // = 224 and ends one arrow's height above y = 930.
            EXPECT_EQ(backdrop->subviews()[0]->frame(), (platform::Rect{384 - 160, 930 - arrow - 480, 320, 480}));
            // The arrow is twice its size wide, centred at x = 384, with its tip at y = 930.
            EXPECT_EQ(backdrop->subviews()[1]->frame(), (platform::Rect{384 - arrow, 930 - arrow, 2 * arrow, arrow}));
            platform::TestDriver(window.get()).tap({10, 10});  // outside closes it
            runUntilIdle();
        } else {
            EXPECT_TRUE(std::dynamic_pointer_cast<MoreAppsViewController>(grid->presentedViewController()));
            grid->dismissViewController(false);
        }

        // Legal pages: the class of the device, modal.
        grid->legalButtonPressed(grid->disclaimerButton().get());
        runUntilIdle();
        EXPECT_EQ(eventLabels().back(), "Legal_Button_Pressed");
        ASSERT_TRUE(grid->presentedViewController());
        EXPECT_EQ(grid->presentedViewController()->className(), tablet ? "MoreViewController_iPad" : "MoreViewController");
        grid->dismissViewController(false);
        runUntilIdle();

        // The store page for the given id (the tablet tells analytics first); Done closes it.
        const auto events = eventLabels().size();
        // Opens the store page for the given id, which must reach the page's item identifier
        // unchanged.
        grid->appRaterOpenWithAppId("123456789");
        auto page = std::dynamic_pointer_cast<platform::StoreProductViewController>(grid->presentedViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->itemIdentifier(), "123456789");
        // Only the tablet logs an event when opening the store page.
        EXPECT_EQ(eventLabels().size(), events + (tablet ? 1 : 0));
        if (tablet) {
            EXPECT_EQ(eventLabels().back(), "App_Rater_Page_Pressed");
        }
        // Done on the page must remove it from the grid.
        page->done();
        runUntilIdle();
        EXPECT_EQ(grid->presentedViewController(), nullptr);
    }
}

TEST_F(GridControlsTest, PhoneBarButtonsArePlacedByScreenWidth)
{
    // The scale is 1 on a 320-point-wide phone and 375 / 320 on the 4.7-inch profile.
    for (const auto& [device, s] : {std::pair{"phone-4", 1.0}, std::pair{"phone-4.7", 375 / 320.0}}) {
        SCOPED_TRACE(device);
        launch(device);
        const double recent = grid->recentButton()->frame().origin.x;
        const double W = grid->view()->frame().size.width;
        // Recent is centred in the view; all other buttons are placed by scaled offsets from
        // Recent or from More apps.
        EXPECT_DOUBLE_EQ(recent, (W - grid->recentButton()->frame().size.width) / 2);
        EXPECT_DOUBLE_EQ(grid->randomButton()->frame().origin.x - recent, 50 * s);
        EXPECT_DOUBLE_EQ(recent - grid->categoryButton()->frame().origin.x, 127 * s);
        EXPECT_DOUBLE_EQ(recent - grid->popularButton()->frame().origin.x, 50 * s);
        const double more = grid->moreAppsButton()->frame().origin.x;
        EXPECT_DOUBLE_EQ(more - grid->favsButton()->frame().origin.x, 127 * s);
        EXPECT_DOUBLE_EQ(more - grid->featuredButton()->frame().origin.x, 63 * s);
        EXPECT_DOUBLE_EQ(grid->shareButton()->frame().origin.x - more, 63 * s);
        EXPECT_DOUBLE_EQ(grid->disclaimerButton()->frame().origin.x - more, 127 * s);
        // Both rows' buttons sit at y = 6 regardless of width.
        for (const auto& b : {grid->recentButton(), grid->disclaimerButton()}) EXPECT_EQ(b->frame().origin.y, 6);
    }
    // Worked values of the scaled offsets: 58.59375 and 148.828125 are exact in double precision,
    // so EXPECT_DOUBLE_EQ matches them.
    EXPECT_DOUBLE_EQ(50 * 375 / 320.0, 58.59375);
    EXPECT_DOUBLE_EQ(127 * 375 / 320.0, 148.828125);
}

TEST_F(GridControlsTest, OrderButtonLooksAndJapaneseTitleSizes)
{
    const struct {
        const char* device;
        const char* language;
        std::array<double, 3> sizes;  // 0: the interface file's
    } cases[] = {{"phone-4", "ja", {7, 8, 8}}, {"tablet", "ja", {14, 15, 15}}, {"phone-4", "ja-JP", {0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " " << c.language);
        // The first entry of AppleLanguages decides the language at launch.
        platform::UserDefaults::standard().setObject("AppleLanguages", json::array({c.language, "en"}));
        launch(c.device);
        const std::shared_ptr<platform::Button> buttons[] = {grid->popularButton(), grid->recentButton(), grid->randomButton()};
        const char* keys[] = {"PopularButton", "RecentButton", "RandomButton"};
        for (int i = 0; i < 3; ++i) {
            const auto& b = *buttons[i];
            EXPECT_EQ(b.title(platform::ControlState::Selected), platform::Bundle::main().localizedString(keys[i]));
            // All three order buttons share one selected background and the title colour "0BB5FF".
            EXPECT_EQ(b.backgroundImage(platform::ControlState::Selected), platform::Image::named("thumbnail-1.png"));
            EXPECT_EQ(b.titleColor(platform::ControlState::Selected), HexaColor::colorWithHexString("0BB5FF"));
            if (c.sizes[i] > 0)
                EXPECT_EQ(b.titleFont().pointSize, c.sizes[i]);
            else
                EXPECT_GT(b.titleFont().pointSize, 8);
        }
    }
}

TEST_F(GridControlsTest, TabletInterstitialIsRenewedWhenItFailsOrUnloads)
{
    launch("tablet");
    auto first = sharedInterstitialAd();
    ASSERT_TRUE(first);
    // The tablet's first interstitial reports to the tablet controller.
    EXPECT_EQ(first->delegate().get(), static_cast<platform::InterstitialAdDelegate*>(pad));
    first->fail("no fill");
    EXPECT_EQ(sharedInterstitialAd(), first);  // the network answers on a later turn
    runUntilIdle();
    auto second = sharedInterstitialAd();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The replaced ad no longer points at the tablet controller, while the new one does.
    EXPECT_EQ(first->delegate(), nullptr);
    EXPECT_EQ(second->delegate().get(), static_cast<platform::InterstitialAdDelegate*>(pad));
    second->unload();
    runUntilIdle();
    // Unloading renews the ad on a later turn, just as failing does.
    EXPECT_NE(sharedInterstitialAd(), second);
}

}  // namespace
