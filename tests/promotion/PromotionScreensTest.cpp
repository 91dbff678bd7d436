// The more-apps list and the legal page as the user meets them: opened from a bottom bar, icons
// arriving over the (scripted) network, drawn, and closed again. The screenshots are left in the
// test's working folder.
#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "promotion/MoreAppsViewController.h"
#include "promotion/MoreViewController.h"
#include "promotion/MoreViewController_iPad.h"
#include "services/util/ReadNWrite.h"
#include "tests/support/FakeUrlLoader.h"
#include "tests/support/TempHome.h"

using namespace platform;

namespace {

// A screen with a bottom bar that opens the two pages the way the grids do.
class BottomBarScreen : public ViewController {
public:
    void viewDidLoad() override
    {
        // Two 50x40 buttons sit 44 points above the bottom, either side of the centre: More at
        // centre - 60 and Legal at centre + 10. The tests find them by title.
        auto v = view();
        v->setBackgroundColor(Color::black());
        const Rect s = v->bounds();
        auto more = std::make_shared<Button>(Rect{s.width() / 2 - 60, s.height() - 44, 50, 40});
        more->setTitle("More");
        more->addAction(ControlEvent::TouchUpInside, [this](View*) { openMoreApps(); });
        auto legal = std::make_shared<Button>(Rect{s.width() / 2 + 10, s.height() - 44, 50, 40});
        legal->setTitle("Legal");
        legal->addAction(ControlEvent::TouchUpInside, [this](View*) {
            std::shared_ptr<ViewController> page;
            if (Device::isPad())
                page = std::make_shared<MoreViewController_iPad>();
            else
                page = std::make_shared<MoreViewController>();
            presentViewController(page, true);
        });
        v->addSubview(more);
        v->addSubview(legal);
    }
    void openMoreApps()
    {
        // Phones present the list modally. On the tablet the view is sized to 320x480 before it is
        // wrapped in a popover anchored above the bar with its arrow pointing down.
        auto list = std::make_shared<MoreAppsViewController>();
        if (!Device::isPad()) {
            presentViewController(list, true);
            return;
        }
        list->view()->setFrame({0, 0, 320, 480});
        auto popover = std::make_shared<PopoverController>(list);
        popover->setContentSize({320, 480});
        popover->presentFromRect({379, 930, 10, 40}, view().get(), PopoverArrowDown, true);
    }
};

struct Rgb {
    int r, g, b;
};

Rgb pixel(const Image& image, double x, double y)
{
    // Converts points to pixels through the image scale, reading 4 bytes per pixel. Bytes 2, 1 and
    // 0 are returned as r, g and b, so the stored order is blue, green, red. For example, at scale
    // 2 the point x 25.5 becomes pixel 51.
    const int px = int(x * image.scale()), py = int(y * image.scale());
    const std::uint8_t* p = image.data() + py * image.stride() + px * 4;
    return {p[2], p[1], p[0]};
}

class PromotionScreensTest : public testing_support::FakeUrlLoaderTest {
protected:
    PromotionScreensTest()
    {
        Bundle::main().reload();
        Application::shared().setURLOpener([](const std::string&) {});
        ReadNWrite::folderCreateOnDocumentDirecotoryWithName(Bundle::main().infoString("CFBundleDisplayName"));
        // Four apps with the same unopenable scheme and store id, so every row shows the same
        // button kind. The opener ignores whatever it is given.
        json apps = json::array();
        for (const char* name : {"Puzzle Pix", "Night Skies", "Ocean Waves", "City Lights"})
            apps.push_back({{"name", name}, {"appIcon", std::string("https://icons.example.org/") + name + ".png"},
                            {"urlSchemes", "noscheme"}, {"appId", "1000000100"},
                            {"actionUrl", "https://apps.example.org/x"}});
        ReadNWrite::writeToDucumentDirectory("moreAppsDataList", apps);
    }
    ~PromotionScreensTest() override
    {
        Application::reset();
        Device::reset();
    }
    void start(const char* device)
    {
        // The device is selected before the window is built, so the screen bounds and the bar
        // layout come from that device.
        Device::select(device);
        window = std::make_shared<Window>();
        screen = std::make_shared<BottomBarScreen>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        runUntilIdle();
    }
    // Every icon arrives as a solid orange picture.
    void answerIcons()
    {
        // A 90x90 image at scale 2 is 45 points, the size of the icon views. Read back through
        // pixel(), each pixel gives red 0xF0, green 0x80 and blue 0x20.
        Image icon(90, 90, 2);
        for (int i = 0; i < 90 * 90; ++i) {
            std::uint8_t* p = icon.mutableData() + i * 4;
            p[0] = 0x20, p[1] = 0x80, p[2] = 0xF0, p[3] = 0xFF;
        }
        const std::string png = icon.pngData();
        // Answers every request made so far with the same PNG, then lets the icons draw.
        for (std::size_t i = 0; i < fake->count(); ++i)
            fake->respond(i, 200, png);
        runUntilIdle();
    }

    testing_support::TempHome home;
    std::shared_ptr<Window> window;
    std::shared_ptr<BottomBarScreen> screen;
};

}  // namespace

TEST_F(PromotionScreensTest, PhoneMoreAppsListShowsTheAppsWithTheirIconsAndCloses)
{
    start("phone-4");
    TestDriver driver;
    ASSERT_TRUE(driver.tapButton("More"));
    driver.advance(1);
    auto list = std::dynamic_pointer_cast<MoreAppsViewController>(screen->presentedViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(fake->count(), 4u);
    answerIcons();
    // The company name appears alongside the four app names.
    for (const char* name : {"Puzzle Pix", "Night Skies", "Ocean Waves", "City Lights", "Example Wallpaper Studio"})
        EXPECT_NE(driver.findText(name), nullptr) << name;

    ASSERT_TRUE(Renderer::writeScreenshot(*window, 2, "promotion-more-apps-phone.png"));
    auto shot = Renderer::snapshot(*window, 2, true);
    for (int row = 0; row < 4; ++row) {
        // Samples each icon's centre. Rows are 80 points tall below the 44-point bar, and the icon
        // sits at {3, 17, 45, 45}; for row 1 this is y 44 + 80 + 39.5 = 163.5. High red and low
        // blue mean the answered icon was drawn.
        Rgb icon = pixel(*shot, 3 + 22.5, 44 + row * 80 + 17 + 22.5);
        EXPECT_GT(icon.r, 200) << row;
        EXPECT_LT(icon.b, 80) << row;
        // Samples half a point above the bottom of the row, where the separator line is drawn.
        Rgb line = pixel(*shot, 160, 44 + row * 80 + 79.5);
        EXPECT_EQ(line.r, 0x40) << "the row's bottom line " << row;
    }
    Rgb bar = pixel(*shot, 20, 20);
    EXPECT_EQ(bar.r, 0xd2);

    driver.tap(*list->cancelButton());
    driver.advance(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(PromotionScreensTest, TabletMoreAppsPopoverShowsTheAppsAndAnOutsideTapClosesIt)
{
    start("tablet");
    TestDriver driver;
    ASSERT_TRUE(driver.tapButton("More"));
    driver.advance(1);
    answerIcons();
    EXPECT_NE(driver.findText("City Lights"), nullptr);
    ASSERT_TRUE(Renderer::writeScreenshot(*window, 1, "promotion-more-apps-tablet.png"));
    // Taps away from the popover, which must close it so the app names are no longer on screen.
    driver.tap(Point{100, 100});
    driver.advance(1);
    EXPECT_EQ(driver.findText("City Lights"), nullptr);
}

TEST_F(PromotionScreensTest, LegalPageOpensFromTheBarAndCloses)
{
    for (const char* device : {"phone-4", "tablet"}) {
        // start() replaces the window and the screen on each pass, so the tablet pass does not see
        // the phone's state.
        start(device);
        TestDriver driver;
        ASSERT_TRUE(driver.tapButton("Legal"));
        driver.advance(1);
        // The cast to MoreViewController must succeed on both devices; className then tells the
        // iPad subclass apart.
        auto page = std::dynamic_pointer_cast<MoreViewController>(screen->presentedViewController());
        ASSERT_NE(page, nullptr) << device;
        EXPECT_EQ(page->className(), Device::isPad() ? "MoreViewController_iPad" : "MoreViewController");
        EXPECT_NE(driver.findText(MoreViewController::legalText()), nullptr);
        EXPECT_NE(driver.findText("Example Wallpaper Studio"), nullptr);
        ASSERT_TRUE(Renderer::writeScreenshot(*window, 1, std::string("promotion-legal-") + device + ".png"));
        driver.tap(*page->cancelButton());
        driver.advance(1);
        EXPECT_EQ(screen->presentedViewController(), nullptr) << device;
    }
}
