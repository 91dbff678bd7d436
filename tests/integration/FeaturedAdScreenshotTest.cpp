// The featured-app ad as the stand-in's settings reply makes it, on a tablet and on a phone: the
// picture downloaded for the device, shown full screen, and read by its pixels in a screenshot
// (kept in the build's tests folder to look at).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "ads/FeatureAd.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "services/EndpointSettings.h"
#include "services/Zovuru.h"
#include "services/util/ReadNWrite.h"
#include "tests/support/BuildDirectory.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"
#include "tools/endpoint-server/EndpointStandIn.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "7A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D";

class FeaturedAdScreenshot : public testing_support::VirtualLoopTest {
protected:
    FeaturedAdScreenshot() : standIn(fs::path(home.path()) / "stand-in", kKey)
    {
        platform::Bundle::main().overrideSettings(standIn.settingsFile().string());
        EndpointSettings::apply();
    }
    ~FeaturedAdScreenshot() override
    {
        standIn.stop();
        platform::Application::reset();
        platform::UrlLoader::setTrustedCaFile("");
        platform::Bundle::main().reload();
        platform::Device::reset();
    }

    testing_support::TempHome home;
    endpoint::EndpointStandIn standIn;
};

}  // namespace

TEST_F(FeaturedAdScreenshot, ThePictureHasTheDevicesShapeAndShowsItsCloseMarkInTheCloseArea)
{
    // A device name and the pixel size that the downloaded picture must have for it.
    struct Case {
        const char* device;
        int pixelWidth, pixelHeight;
    };
    // The tablet's picture is 1536 x 2048 pixels and the phone-4's is 640 x 1136, so each case
    // checks that the download matches the selected device.
    for (const Case& c : {Case{"tablet", 1536, 2048}, Case{"phone-4", 640, 1136}}) {
        SCOPED_TRACE(c.device);
        platform::Device::select(c.device);
        // The image scale follows the selected device before anything is loaded, so the decoded
        // picture reports that device's pixel size.
        platform::Image::setScreenScale(platform::Device::current().scale);
        const std::string picturePath = ReadNWrite::cacheFilePath("featureAppImage");
        // The cached picture is deleted so that the wait below can only succeed on this case's
        // download, not the previous case's file.
        platform::files::removeFile(picturePath);
        Zovuru::startWithApplicationId(platform::Bundle::main().infoString("APP id"));
        // The wait needs both the ad list and a picture that decodes. A file that exists but is
        // only partly written does not count.
        ASSERT_TRUE(advanceUntil([&] {
            return platform::files::exists(ReadNWrite::cacheFilePath("featureAdList")) &&
                   platform::Image::fromFile(picturePath);
        }, 60));
        auto picture = platform::Image::fromFile(picturePath);
        EXPECT_EQ(picture->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(picture->pixelHeight(), c.pixelHeight);

        auto window = std::make_shared<platform::Window>();
        auto screen = std::make_shared<platform::ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        auto ad = std::make_shared<FeatureAd>();
        ad->setController(screen);
        // Configuring starts the slide-in, and the two advanced seconds let it finish before
        // frames are read.
        ad->featureAdViewADConfigure();
        advance(2);  // slid in
        // The ad must be a direct child of the window, covering the whole screen rather than only
        // the root screen's view.
        ASSERT_EQ(ad->superview(), window.get());
        const platform::Rect close = ad->cancelButton()->frame();
        // The close button must touch the top edge and the right edge, so it sits in the top-right
        // corner.
        ASSERT_EQ(close.minY(), 0);
        ASSERT_EQ(close.maxX(), platform::Screen::bounds().size.width);  // "right" in the sample reply

        const fs::path dir = testing_support::buildDirectory() / "tests";
        fs::create_directories(dir);
        const fs::path path = dir / ("looks-featured-ad-" + std::string(c.device) + ".png");
        ASSERT_TRUE(platform::TestDriver(window.get()).screenshot(path.string()));
        auto shot = platform::Image::fromFile(path.string());
        ASSERT_TRUE(shot);
        // Screenshot pixels per point. For example, a 640-pixel-wide shot of a 320-point-wide
        // screen gives a scale of 2.
        const double scale = shot->pixelWidth() / platform::Screen::bounds().size.width;
        auto rgb = [&](double x, double y) {
            // Points are scaled and truncated, then used as a row times stride plus 4 bytes per
            // pixel. At scale 2, the point (10, 5) is row 10, byte 40 of that row.
            const std::uint8_t* px = shot->data() + int(y * scale) * shot->stride() + 4 * int(x * scale);
            // The bytes are stored blue first, so they are reversed into red, green, blue.
            return std::array<int, 3>{px[2], px[1], px[0]};
        };
        // Loose thresholds, so that anti-aliased edges still count as white or as dark.
        auto white = [](std::array<int, 3> p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; };
        auto dark = [](std::array<int, 3> p) { return p[0] < 110 && p[1] < 110 && p[2] < 110; };
        // A white cross on a dark disc in the middle of the close area.
        EXPECT_TRUE(white(rgb(close.midX(), close.midY()))) << "no cross at the close area's middle";
        // 8 points along the diagonal is still on an arm of the cross.
        EXPECT_TRUE(white(rgb(close.midX() + 8, close.midY() + 8)));
        // 18 points straight left, right, up or down falls between the diagonal arms, on the disc
        // itself.
        for (double dx : {-18.0, 18.0}) {
            EXPECT_TRUE(dark(rgb(close.midX() + dx, close.midY()))) << "no disc behind the cross";
            EXPECT_TRUE(dark(rgb(close.midX(), close.midY() + dx)));
        }
        // The ad is dismissed and the window emptied, so the next device case builds its own
        // window from scratch.
        ad->cancelButtonPressed();
        window->setRootViewController(nullptr);
    }
}
