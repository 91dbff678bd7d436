// The legal page on both devices: bar, title, close button, and the text wrapped at the page's
// width with 20 points of room below it.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "promotion/MoreViewController.h"
#include "promotion/MoreViewController_iPad.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using namespace platform;

namespace {

// Reloads the bundle and uses a temporary home, and resets the selected device afterwards so the
// next test starts on the default device.
class LegalPageTest : public testing_support::VirtualLoopTest {
protected:
    LegalPageTest() { Bundle::main().reload(); }
    ~LegalPageTest() override { Device::reset(); }

    testing_support::TempHome home;
};

std::size_t codePoints(const std::string& s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

TEST_F(LegalPageTest, PhoneTextWrapsAt305Of320AndScrollsItsHeightPlus20)
{
    for (const char* device : {"phone-3.5", "phone-4", "phone-4.7", "phone-5.5"}) {
        Device::select(device);
        const Rect s = Screen::bounds();
        MoreViewController page;
        page.view();
        ASSERT_TRUE(page.interfaceLoaded()) << page.interfaceError();
        auto label = page.textLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->superview(), page.textScroller().get());
        // The inset and wrap width scale with the screen. On the 375-point phone the inset is 5 *
        // 375 / 320 = 5.859375, and the width is at most ceil(357.42) = 358.
        EXPECT_DOUBLE_EQ(label->frame().x(), 5 * s.width() / 320) << device;
        EXPECT_LE(label->frame().width(), std::ceil(305 * s.width() / 320)) << device;
        EXPECT_GT(label->frame().width(), 250 * s.width() / 320) << device;
        // The label holds the whole wrapped text.
        Size needed = label->sizeThatFits({305 * s.width() / 320, 1e6});
        EXPECT_NEAR(label->frame().height(), needed.height, 0.5) << device;
        EXPECT_GT(label->frame().height(), 500);
        // The content is the scroller's width by the label's height plus 20, which is the room
        // below the text.
        EXPECT_EQ(page.textScroller()->contentSize(),
                  (Size{page.textScroller()->bounds().width(), label->frame().height() + 20}));
        // The scroller fills the screen below the top bar.
        EXPECT_EQ(page.textScroller()->frame().height(), s.height() - page.topbarView()->frame().height());
        EXPECT_EQ(page.textScroller()->frame().width(), s.width());
        EXPECT_EQ(label->numberOfLines(), 0);
        EXPECT_FALSE(label->isUserInteractionEnabled());

        // The close button sits 5 points from the top and right edges on every phone.
        Rect button = page.cancelButton()->frame();
        EXPECT_EQ(button.y(), 5);
        EXPECT_EQ(button.maxX(), s.width() - 5);
        EXPECT_EQ(page.designLabel()->text(), "Example Wallpaper Studio");
        EXPECT_EQ(page.designLabel()->frame().width(), s.width());
        EXPECT_EQ(page.topbarView()->frame().width(), s.width());
    }
}

TEST_F(LegalPageTest, TabletTextWrapsAtThePageWidthAndKeepsTheFilesButtonHeight)
{
    Device::select("tablet");
    MoreViewController_iPad page;
    page.view();
    ASSERT_TRUE(page.interfaceLoaded()) << page.interfaceError();
    auto label = page.textLabel();
    // The tablet page is 768 wide with an 8-point inset on each side, so the text wraps at 768 -
    // 16 = 752.
    const double pageWidth = page.textScroller()->bounds().width();
    EXPECT_EQ(pageWidth, 768);
    EXPECT_EQ(label->frame().x(), 8);
    EXPECT_LE(label->frame().maxX(), pageWidth - 8 + 0.01);
    EXPECT_GT(label->frame().width(), pageWidth / 2) << "wrapped at the page, not at a zero width";
    EXPECT_NEAR(label->frame().height(), label->sizeThatFits({pageWidth - 16, 1e6}).height, 0.5);
    EXPECT_EQ(page.textScroller()->contentSize().height, label->frame().height() + 20);
    EXPECT_EQ(page.cancelButton()->frame().y(), 12) << "as in the interface file";
    EXPECT_EQ(page.cancelButton()->frame().maxX(), 768 - 5);
}

TEST_F(LegalPageTest, TextIsTheFixedDisclaimer)
{
    const std::string& text = MoreViewController::legalText();
    // The text is 1393 code points long and starts with the heading; rfind(..., 0) returning 0
    // means a prefix match.
    EXPECT_EQ(codePoints(text), 1393u);
    EXPECT_EQ(text.rfind("\nLegal Disclaimer:\n\n", 0), 0u);
    std::size_t bullets = 0;
    // Searching again from at + 1 finds every bullet with its tab, without counting the same one
    // twice.
    for (auto at = text.find("\u2022\t"); at != std::string::npos; at = text.find("\u2022\t", at + 1))
        ++bullets;
    EXPECT_EQ(bullets, 5u);
}

TEST_F(LegalPageTest, EachOpeningShowsTheTextAndCloseDismisses)
{
    auto window = std::make_shared<Window>();
    auto grid = std::make_shared<ViewController>();
    window->setRootViewController(grid);
    window->makeKeyAndVisible();
    runUntilIdle();
    for (int opening = 0; opening < 2; ++opening) {
        auto page = std::make_shared<MoreViewController>();
        std::weak_ptr<MoreViewController> weak = page;
        grid->presentViewController(page, true);
        // After this reset, only the presentation keeps the page alive. Expiry after dismissal
        // shows that nothing else holds it, and the second pass checks that a fresh page shows the
        // text again.
        page.reset();
        advance(1);
        TestDriver driver;
        EXPECT_NE(driver.findText(MoreViewController::legalText()), nullptr) << opening;
        driver.tap(*weak.lock()->cancelButton());
        advance(1);
        EXPECT_EQ(grid->presentedViewController(), nullptr);
        EXPECT_TRUE(weak.expired()) << "the page goes after its dismissal";
    }
}

TEST_F(LegalPageTest, AViewLoadedAgainAfterAMemoryWarningShowsTheTextAgain)
{
    auto page = std::make_shared<MoreViewController>();
    page->view();
    // The view is unloaded here, so the next view() call must rebuild the label inside the
    // scroller with the text and the 20-point room.
    page->receiveMemoryWarning();  // not in a window: the view goes
    ASSERT_FALSE(page->isViewLoaded());
    page->view();
    auto label = page->textLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->superview(), page->textScroller().get());
    EXPECT_EQ(label->text(), MoreViewController::legalText());
    EXPECT_EQ(page->textScroller()->contentSize().height, label->frame().height() + 20);
}
