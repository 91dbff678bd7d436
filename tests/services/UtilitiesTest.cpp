/*
 * Tests three helpers: the connection check over reachability flags, a parser from hex text to a
 * colour, and image crop and resize that take sizes in points on a 2x screen. Reachability flags
 * are injected for each case and stdout is captured, since a failed flag read prints a message.
 * The image tests build a 200-pixel grid whose colour encodes each 20-pixel square. They then
 * compare output pixels with the source pixels they must come from.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/foundation/Device.h"
#include "platform/foundation/Reachability.h"
#include "services/util/HexaColor.h"
#include "services/util/ImageResize.h"
#include "services/util/InternetConnectionChecker.h"

using platform::Color;
using platform::Image;
using platform::Reachability;

TEST(InternetConnectionCheckerTest, ReachableWithoutAConnectionToSetUp)
{
    // Connected only when reachable with no connection required; the WWAN and transient flags make
    // no difference.
    constexpr auto R = Reachability::kReachable, C = Reachability::kConnectionRequired;
    const struct {
        std::optional<std::uint32_t> flags;
        bool connected;
    } cases[] = {
        {R, true},
        {R | Reachability::kIsWWAN | Reachability::kTransientConnection, true},
        {R | C, false},
        {R | C | Reachability::kIsWWAN, false},  // the network kind would count this one; this test does not
        {0, false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        // nullopt makes the flag read fail, which prints the error line checked below.
        Reachability::injectFlags(c.flags);
        testing::internal::CaptureStdout();
        // -1 marks the missing-flags case in the failure message.
        EXPECT_EQ(InternetConnectionChecker::connectedToNetwork(), c.connected) << (c.flags ? *c.flags : -1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.flags ? "" : "Error. Could not recover network reachability flags\n");
    }
    Reachability::clearInjectedFlags();
}

// Blanks around the text and a 0x or 0X prefix are stripped, and exactly six characters must then
// remain, else the result is gray. Each pair is read as hex up to its first non-hex character, so
// 1G2H3Z gives 1, 2 and 3.
TEST(HexaColorTest, SixDigitsWithOptionalPrefixAndBlanksElseGray)
{
    // Each byte of fea651 divided by 255, fully opaque.
    const Color fea651 = Color::rgba(0xfe / 255.0, 0xa6 / 255.0, 0x51 / 255.0, 1);
    const struct {
        const char* text;
        Color color;
    } cases[] = {
        {"fea651", fea651},
        {"FEA651", fea651},
        {" \t0xfea651\n ", fea651},
        {"0XFEA651", fea651},
        {"ffffff", Color::rgba(1, 1, 1, 1)},
        {"000000", Color::rgba(0, 0, 0, 1)},
        {"404856", Color::rgba(0x40 / 255.0, 0x48 / 255.0, 0x56 / 255.0, 1)},
        {"fea65", Color::gray()},
        {"#fea651", Color::gray()},
        {"0xfea65", Color::gray()},
        {"fea6511", Color::gray()},
        {"", Color::gray()},
        {"1G2H3Z", Color::rgba(1 / 255.0, 2 / 255.0, 3 / 255.0, 1)},  // leading digits of each pair
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexaColor::colorWithHexString(c.text), c.color) << '"' << c.text << '"';
}

namespace {

std::uint32_t pixel(const Image& img, int x, int y)
{
    std::uint32_t v;
    // Pixels are 4 bytes and rows lie stride bytes apart, so the row offset multiplies by the
    // stride rather than the width.
    std::memcpy(&v, img.data() + static_cast<std::size_t>(y) * img.stride() + static_cast<std::size_t>(x) * 4, 4);
    return v;
}

// 200 x 200 pixels: a distinct colour per 20-pixel square, so a cut shows where it came from.
std::shared_ptr<Image> grid()
{
    auto img = std::make_shared<Image>(200, 200, 2);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            // Red is x / 20 * 25 and green is y / 20 * 25, so pixel (70, 30) lies in square (3,
            // 1), with red 75, green 25 and full alpha.
            std::uint32_t v = 0xFF000000u | std::uint32_t(x / 20 * 25) << 16 | std::uint32_t(y / 20 * 25) << 8;
            std::memcpy(img->mutableData() + y * img->stride() + x * 4, &v, 4);
        }
    return img;
}

class ImageResizeTest : public ::testing::Test {
protected:
    ImageResizeTest() { platform::Device::select("phone-4"); }  // scale 2
    ~ImageResizeTest() override { platform::Device::reset(); }
};

}  // namespace

TEST_F(ImageResizeTest, CropOnA2xScreenCutsDoubledPixelsAndKeepsThePointSize)
{
    // The frame in points doubles to pixels: origin (20, 20), size 100 by 100.
    auto out = ImageResize::cropImageFromFrame(grid(), platform::Rect(10, 10, 50, 50));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), (platform::Size{50, 50}));
    EXPECT_EQ(out->pixelWidth(), 100);
    EXPECT_EQ(out->scale(), 2);
    // Source pixels (20, 20) and (119, 119) land at the corners, one to one.
    EXPECT_EQ(pixel(*out, 0, 0), pixel(*grid(), 20, 20));
    EXPECT_EQ(pixel(*out, 99, 99), pixel(*grid(), 119, 119));
    // Output pixel (50, 10) is source pixel (20 + 50, 20 + 10).
    EXPECT_EQ(pixel(*out, 50, 10), pixel(*grid(), 70, 30));

    // A frame wholly outside the image still yields an image, but a transparent one.
    auto outside = ImageResize::cropImageFromFrame(grid(), platform::Rect(500, 500, 10, 10));
    ASSERT_TRUE(outside);
    EXPECT_EQ(pixel(*outside, 5, 5), 0u) << "nothing to cut: transparent";
    // A zero width or a null image yields no image.
    EXPECT_FALSE(ImageResize::cropImageFromFrame(grid(), platform::Rect(0, 0, 0, 10)));
    EXPECT_FALSE(ImageResize::cropImageFromFrame(nullptr, platform::Rect(0, 0, 10, 10)));
}

TEST_F(ImageResizeTest, ResizeFillsTheNewSizeAtTheScreenScale)
{
    // 25 by 50 points at scale 2 is 50 by 100 pixels, so the 200-pixel source shrinks 4 times
    // across and 2 times down.
    auto out = ImageResize::resizedImageWithSize(grid(), platform::Size{25, 50});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), (platform::Size{25, 50}));
    EXPECT_EQ(out->pixelWidth(), 50);
    EXPECT_EQ(out->pixelHeight(), 100);
    // Scaling output pixel centres back gives (2.5 × 4, 2.5 × 2) = (10, 5) and (47.5 × 4, 97.5 ×
    // 2) = (190, 195).
    EXPECT_EQ(pixel(*out, 2, 2), pixel(*grid(), 10, 5));
    EXPECT_EQ(pixel(*out, 47, 97), pixel(*grid(), 190, 195));
    EXPECT_FALSE(ImageResize::resizedImageWithSize(grid(), platform::Size{0, 10}));
    // Both a zero size and a huge size give no image.
    EXPECT_FALSE(ImageResize::resizedImageWithSize(grid(), platform::Size{1e6, 1e6}));
}
