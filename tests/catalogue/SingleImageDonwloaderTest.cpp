/*
 * Tests the full-screen page that downloads one picture through the fake URL loader. On each
 * outcome it tells its delegate once, then replaces its spinner with either the picture or an
 * error picture. Each test builds pages with make(), answers the fake's requests and runs the loop
 * until idle. It then checks the page's loading state, its subviews and the indices the Viewer
 * recorded. The fixture selects phone-4 for every test and resets the device afterwards, because
 * the screen size and error-picture name depend on it.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/SingleImageDonwloader.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "tests/support/FakeUrlLoader.h"
#include "tests/support/HostilePictures.h"

using platform::UrlError;
using testing_support::FakeUrlLoaderTest;

namespace {

// Records every index a page reports, in arrival order, so tests can check that each page reports
// exactly once and with its own tag.
class Viewer : public SingleImageDownloaderDelegate {
public:
    void nextImageDonwload(int index) override { told.push_back(index); }
    std::vector<int> told;
};

// Returns the first ImageView among the page's direct subviews, or nullptr when there is none, as
// while only the spinner is up.
std::shared_ptr<platform::ImageView> shownPicture(const SingleImageDonwloader& page)
{
    for (const auto& sub : page.subviews())
        if (auto image = std::dynamic_pointer_cast<platform::ImageView>(sub))
            return image;
    return nullptr;
}

class PageTest : public FakeUrlLoaderTest {
protected:
    // The spinner centre of 160,284 checked below is half of this device's 320 by 568 point
    // screen.
    PageTest() { platform::Device::select("phone-4"); }
    ~PageTest() override { platform::Device::reset(); }

    // The x origin is index times the screen width, so index 3 on a 320-wide screen starts at 960,
    // like one slot of a horizontal strip. The tag is what the delegate reports back, and the URL
    // ends in the index so each request can be matched to its page. Adding the page to holder
    // gives it a superview; tests that drop a page remove it from there too.
    std::shared_ptr<SingleImageDonwloader> make(int index)
    {
        const platform::Size screen = platform::Screen::bounds().size;
        auto page = std::make_shared<SingleImageDonwloader>(platform::Rect{index * screen.width, 0, screen.width, screen.height});
        page->setDelegate(viewer);
        page->setTag(index);
        page->loadImageFromURL("http://img.example/l/" + std::to_string(index) + ".jpg");
        holder->addSubview(page);
        return page;
    }

    std::shared_ptr<Viewer> viewer = std::make_shared<Viewer>();
    // At 3200 points wide, holder has room for ten 320-point pages side by side.
    std::shared_ptr<platform::View> holder = std::make_shared<platform::View>(platform::Rect{0, 0, 3200, 568});
};

// Before any reply, the page is already loading, with exactly one request for its own URL and a
// sixty-second timeout.
TEST_F(PageTest, LoadingShowsASpinnerOnBlack)
{
    auto page = make(3);
    EXPECT_EQ(page->imageLoadingType(), SingleImageDonwloader::kLoading);
    EXPECT_EQ(page->backgroundColor(), platform::Color::black());
    auto spinner = page->viewWithTag<platform::ActivityIndicator>(0);
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    // The centre is in the page's own coordinates, so it stays 160 even though index 3 places the
    // page at x 960 in holder.
    EXPECT_EQ(spinner->center(), (platform::Point{160, 284}));
    ASSERT_EQ(fake->count(), 1u);
    EXPECT_EQ(fake->request(0).url, "http://img.example/l/3.jpg");
    EXPECT_EQ(fake->request(0).timeout, 60.0);
}

enum class Reply { Picture, NotFound, Transport, NotAPicture };

TEST_F(PageTest, EveryEndTellsTheViewerOnceAndOnlyAPictureCountsAsLoaded)
{
    struct Case {
        Reply reply;
        int state;
    };
    const std::vector<Case> cases = {
        {Reply::Picture, SingleImageDonwloader::kLoaded},
        {Reply::NotFound, SingleImageDonwloader::kFailed},
        {Reply::Transport, SingleImageDonwloader::kFailed},
        {Reply::NotAPicture, SingleImageDonwloader::kFailed},
    };
    // A wide picture on a tall page: stretched, not letter-boxed.
    const std::string picture = platform::Image(900, 300, 1).jpegData();
    // Each case gets a fresh page whose index equals i, so the fake's request i belongs to it and
    // told should hold only i.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        viewer->told.clear();
        auto page = make(int(i));
        switch (cases[i].reply) {
        case Reply::Picture: fake->respond(i, 200, picture, 1000); break;
        case Reply::NotFound: fake->respond(i, 404, "<html>gone</html>"); break;
        case Reply::Transport: fake->fail(i, UrlError::Code::Timeout); break;
        case Reply::NotAPicture: fake->respond(i, 200, "<html>not a picture</html>"); break;
        }
        runUntilIdle();
        EXPECT_EQ(page->imageLoadingType(), cases[i].state);
        // Whatever the end, there is exactly one report, carrying the tag that make set.
        EXPECT_EQ(viewer->told, std::vector<int>{int(i)});
        EXPECT_FALSE(page->viewWithTag<platform::ActivityIndicator>(0));
        EXPECT_FALSE(page->connection());
        auto shown = shownPicture(*page);
        ASSERT_TRUE(shown);
        // Even on failure, an image view fills the page and stretches its content, so the 900 by
        // 300 picture is squeezed into 320 by 568.
        EXPECT_EQ(shown->frame(), page->bounds());
        EXPECT_EQ(shown->contentMode(), platform::ContentMode::ScaleToFill);
        const bool failed = cases[i].state == SingleImageDonwloader::kFailed;
        // Only failed pages show the error picture, whose name for phone-4 matches the one
        // ErrorPictureFollowsTheDevice expects.
        EXPECT_EQ(shown->image() == platform::Image::named("loding-error-iphone.png"), failed);
        EXPECT_EQ(page->isUserInteractionEnabled(), !failed);
    }
    // All four requests were answered, so none is left waiting.
    EXPECT_EQ(fake->pendingCount(), 0u);
}

TEST_F(PageTest, APictureLargerThanTheScreenIsDecodedAtTheScreensPixelSizeKeepingItsProportions)
{
    struct Case {
        const char* device;
        int width, height;    // the wallpaper
        int maxW, maxH;       // the screen's pixels
        int shownW, shownH;   // the page's picture
    };
    // Traced with scale = min(maxW/width, maxH/height): 1200x1800 gives min(0.533, 0.631), so
    // 640x960. 640x1136 on 640x960 gives 0.845, so 540.8 rounds to 541 by 960. 1536x2048 gives
    // 0.417, so 640 by 853.3, which becomes 853.
    const std::vector<Case> cases = {
        {"phone-4", 1200, 1800, 640, 1136, 640, 960},
        // A 4-inch wallpaper on a 3.5-inch screen: shrunk to the height, not squashed.
        {"phone-3.5", 640, 1136, 640, 960, 541, 960},
        // A tablet's wallpaper (a list cached while the app ran as a tablet) on the smallest phone.
        {"phone-3.5", 1536, 2048, 640, 960, 640, 853},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.device);
        // The device is selected before make, so the page's frame and decode limit follow that
        // screen; pages from earlier cases stay in holder.
        platform::Device::select(c.device);
        auto page = make(int(i));
        fake->respond(i, 200, platform::Image(c.width, c.height, 1).jpegData());
        runUntilIdle();
        auto shown = shownPicture(*page);
        ASSERT_TRUE(shown && shown->image());
        EXPECT_EQ(page->imageLoadingType(), SingleImageDonwloader::kLoaded);
        EXPECT_EQ(shown->image()->pixelWidth(), c.shownW);
        EXPECT_EQ(shown->image()->pixelHeight(), c.shownH);
        EXPECT_EQ(shown->frame(), page->bounds());
    }
}

// Neither picture is reported as loaded, yet each still produces its single delegate report.
TEST_F(PageTest, PicturesCostingFarMoreThanTheScreenNeedsFailThePage)
{
    const std::string pictures[] = {
        testing_support::flatPng(6000, 6000, false),
        testing_support::pngBomb(50u << 20),  // declares 1 x 1
    };
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        auto page = make(int(i));
        fake->respond(i, 200, pictures[i]);
        runUntilIdle();
        EXPECT_EQ(page->imageLoadingType(), SingleImageDonwloader::kFailed) << i;
    }
    EXPECT_EQ(viewer->told, (std::vector<int>{0, 1}));
}

// Removing the page and releasing the test's pointer must cancel its request, and a reply
// delivered afterwards must reach nobody.
TEST_F(PageTest, APageDroppedWhileLoadingCancelsItsDownloadAndTellsNobody)
{
    auto page = make(2);
    page->removeFromSuperview();
    page.reset();
    EXPECT_TRUE(fake->requests()[0].cancelled);
    fake->respond(0, 200, platform::Image(10, 10, 1).jpegData());
    runUntilIdle();
    EXPECT_TRUE(viewer->told.empty());
}

TEST_F(PageTest, APageDroppedWhileItsPictureDecodesTellsNobody)
{
    auto page = make(2);
    fake->respond(0, 200, platform::Image(640, 1136, 1).jpegData());
    // Only work that is already ready runs, so the reply is handled but the decode is still
    // pending and the page still reports kLoading.
    loop().runReady();  // the reply is in; the decode is not
    EXPECT_EQ(page->imageLoadingType(), SingleImageDonwloader::kLoading);
    page->removeFromSuperview();
    page.reset();
    runUntilIdle();
    EXPECT_TRUE(viewer->told.empty());
}

// This is a static lookup needing no page: only phone-4 uses the plain iphone picture, the tablet
// uses the ipad one, and every other phone uses iphone5.
TEST_F(PageTest, ErrorPictureFollowsTheDevice)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"phone-3.5", "loding-error-iphone5.png"}, {"phone-4", "loding-error-iphone.png"},
        {"phone-4.7", "loding-error-iphone5.png"}, {"phone-5.5", "loding-error-iphone5.png"},
        {"tablet", "loding-error-ipad.png"},
    };
    for (const auto& [device, picture] : cases) {
        platform::Device::select(device);
        EXPECT_EQ(SingleImageDonwloader::loadingErrorPictureName(), picture) << device;
    }
}

}  // namespace
