// The daily rate prompt: when it comes, what each answer stores, and the store page it opens.
#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "services/ZovuruRater.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using namespace platform;

namespace {

// A plain view controller that is also the rater's delegate; its open callback does nothing, so
// tests watch the presented store page and the recorded URLs instead.
struct Grid : ViewController, ZovuruRaterDelegate {
    void appRaterOpenWithAppId(const std::string&) override {}
};

// Each test starts with a reloaded main bundle, a visible window whose root is the grid, and a URL
// opener that records each URL in opened instead of opening it.
class ZovuruRaterTest : public testing_support::VirtualLoopTest {
protected:
    ZovuruRaterTest()
    {
        Bundle::main().reload();
        window = std::make_shared<Window>();
        grid = std::make_shared<Grid>();
        window->setRootViewController(grid);
        window->makeKeyAndVisible();
        Application::shared().setURLOpener([this](const std::string& url) { opened.push_back(url); });
        runUntilIdle();
    }
    // Restores store-page availability and Application state, so a test that turns the store page
    // off leaks nothing into the next one.
    ~ZovuruRaterTest() override
    {
        StoreProductViewController::setAvailable(true);
        Application::reset();
    }

    // What a grid does: a new rater per check, kept by nobody.
    std::weak_ptr<ZovuruRater> check()
    {
        auto rater = std::make_shared<ZovuruRater>();
        rater->setDelegate(grid);
        rater->setController(grid);
        rater->showRateView();
        runUntilIdle();
        // The local shared_ptr dies on return, so expired() afterwards tells whether the alert or
        // the store page took ownership of the rater.
        return rater;
    }
    // The most recently shown alert, or null when none is visible; any visible alert counts as the
    // prompt.
    std::shared_ptr<AlertView> prompt()
    {
        auto alerts = AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    UserDefaults& defaults() { return UserDefaults::standard(); }

    // Declared before window and grid, so it is constructed before them and destroyed after them.
    testing_support::TempHome home;
    std::shared_ptr<Window> window;
    std::shared_ptr<Grid> grid;
    std::vector<std::string> opened;
};

}  // namespace

TEST_F(ZovuruRaterTest, FirstCheckOnlyStartsTheWaitAndThePromptComesAtAFullDay)
{
    const double start = clock().now();
    EXPECT_TRUE(check().expired()) << "nothing to show: nothing keeps the rater";
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_EQ(defaults().dateForKey("storeDate"), start);
    // The cancel flag is written as an explicit false, not left absent.
    EXPECT_TRUE(defaults().hasKey("APPRATERCANCEL"));
    EXPECT_FALSE(defaults().boolForKey("APPRATERCANCEL"));
    EXPECT_FALSE(defaults().boolForKey("APPRATERATERREMIND"));
    // Reloading the defaults from storage shows the values were persisted, not only held in
    // memory.
    UserDefaults::resetStandard();
    EXPECT_EQ(defaults().dateForKey("storeDate"), start) << "written to storage at once";

    advance(86399);
    check();
    EXPECT_EQ(prompt(), nullptr) << "one second short of a day";
    // At exactly 86400 s the prompt shows, so a wait of one full day counts as due.
    advance(1);
    auto rater = check();
    auto alert = prompt();
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(rater.expired()) << "the alert keeps its rater";
    EXPECT_EQ(alert->title(), "Rate HD Wallpapers");
    EXPECT_EQ(alert->message(), Bundle::main().localizedString("RATEBODY"));
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitle(0), "Remind Me Later");
    EXPECT_EQ(alert->buttonTitle(1), "Rate It Now");
}

TEST_F(ZovuruRaterTest, AStartOfTheWaitAheadOfTheClockIsDue)
{
    // Stamped while the clock was set a year ahead: the prompt must not wait for that year.
    defaults().setDate("storeDate", clock().now() + 365 * 86400.0);
    check();
    EXPECT_NE(prompt(), nullptr);
}

TEST_F(ZovuruRaterTest, LaterWaitsAnotherDayFromTheAnswer)
{
    check();
    advance(86400 * 3);
    auto rater = check();
    advance(5000);  // the user answers a while later
    const double answered = clock().now();
    ASSERT_TRUE(TestDriver().tapButton("Remind Me Later"));
    advance(1);
    EXPECT_EQ(prompt(), nullptr);
    // Later restamps the wait from the answer, 5000 s after the alert appeared, not from when the
    // alert showed.
    EXPECT_EQ(defaults().dateForKey("storeDate"), answered);
    EXPECT_FALSE(defaults().boolForKey("APPRATED"));
    EXPECT_TRUE(rater.expired()) << "the answered alert lets its rater go";

    advance(86398);  // 86399 s after the answer
    check();
    EXPECT_EQ(prompt(), nullptr);
    advance(1);
    check();
    EXPECT_NE(prompt(), nullptr);
}

TEST_F(ZovuruRaterTest, RateNowShowsTheStorePageOnceAndNeverPromptsAgain)
{
    check();
    advance(86400);
    auto rater = check();
    ASSERT_TRUE(TestDriver().tapButton("Rate It Now"));
    UserDefaults::resetStandard();
    EXPECT_TRUE(defaults().boolForKey("APPRATED")) << "stored before the page opens";

    // With the store page available, Rate It Now presents it over the grid instead of opening a
    // URL.
    auto page = std::dynamic_pointer_cast<StoreProductViewController>(grid->presentedViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->itemIdentifier(), Bundle::main().infoString("APP id"));
    EXPECT_TRUE(page->isLoaded());
    EXPECT_EQ(rater.lock()->appId(), Bundle::main().infoString("APP id"));
    EXPECT_FALSE(rater.expired()) << "the page keeps its delegate";
    // done() dismisses the page; once the test drops its own reference, nothing owns the rater.
    page->done();
    advance(1);
    EXPECT_EQ(grid->presentedViewController(), nullptr);
    page.reset();
    EXPECT_TRUE(rater.expired());

    // Three more daily checks show that APPRATED keeps the prompt away from then on.
    for (int day = 1; day <= 3; ++day) {
        advance(86400);
        check();
        EXPECT_EQ(prompt(), nullptr) << day;
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(ZovuruRaterTest, WithoutTheStorePageRateNowOpensTheReviewPage)
{
    // With no store page, Rate It Now falls back to the URL opener.
    StoreProductViewController::setAvailable(false);
    check();
    advance(86400);
    check();
    ASSERT_TRUE(TestDriver().tapButton("Rate It Now"));
    advance(1);
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_EQ(grid->presentedViewController(), nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"itms-apps://itunes.apple.com/WebObjects/MZStore.woa/wa/"
                                               "viewContentsUserReviews?type=Purple+Software&id=1000000001"});
    EXPECT_TRUE(defaults().boolForKey("APPRATED"));
}

TEST_F(ZovuruRaterTest, RatedOrCancelledWithoutRemindBlocksThePrompt)
{
    struct Case {
        bool rated, cancel, remind, prompts;
    };
    // Rated blocks the prompt; cancel blocks it unless remind is also set; remind alone lets it
    // show.
    for (Case c : {Case{true, false, false, false}, Case{false, true, false, false}, Case{false, true, true, true},
                   Case{false, false, true, true}}) {
        testing_support::TempHome fresh;
        // A wait start a full day back makes the wait due, so only the flags decide.
        defaults().setDate("storeDate", clock().now() - 86400);
        defaults().setBool("APPRATED", c.rated);
        defaults().setBool("APPRATERCANCEL", c.cancel);
        defaults().setBool("APPRATERATERREMIND", c.remind);
        // The static ratingDue must agree with whether check() actually shows the alert.
        EXPECT_EQ(ZovuruRater::ratingDue(), c.prompts) << c.rated << c.cancel << c.remind;
        check();
        EXPECT_EQ(prompt() != nullptr, c.prompts);
        if (auto alert = prompt())
            alert->dismissWithClickedButtonIndex(-1, false);
        runUntilIdle();
    }
}
