#include "platform/graphics/Canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/graphics/HalfSize.h"
#include "platform/graphics/ImageContext.h"

using namespace platform;

namespace {

std::uint32_t at(Canvas& c, int x, int y)
{
    std::uint32_t v;
    std::memcpy(&v, c.pixels() + static_cast<std::size_t>(y) * c.stride() + static_cast<std::size_t>(x) * 4, 4);
    return v;
}

std::uint32_t at(const Image& img, int x, int y)
{
    std::uint32_t v;
    std::memcpy(&v, img.data() + static_cast<std::size_t>(y) * img.stride() + static_cast<std::size_t>(x) * 4, 4);
    return v;
}

constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kClear = 0;

// A picture of `w` x `h` pixels: left half red, right half blue.
Image halves(int w, int h, double scale = 1)
{
    Image img(w, h, scale);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = x < w / 2 ? kRed : kBlue;
            std::memcpy(img.mutableData() + y * img.stride() + x * 4, &v, 4);
        }
    return img;
}

// The bounding box of pixels with any coverage, in pixels.
Rect inkBounds(Canvas& c)
{
    int x0 = c.pixelWidth(), y0 = c.pixelHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < c.pixelHeight(); ++y)
        for (int x = 0; x < c.pixelWidth(); ++x)
            if (at(c, x, y) >> 24) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return {};
    return {double(x0), double(y0), double(x1 - x0 + 1), double(y1 - y0 + 1)};
}

}  // namespace

TEST(TextMeasure, SizesFollowTextFontWrappingAndLineLimit)
{
    const Font f = Font::systemFont(17);
    const Size one = measureText("Hello", f);
    EXPECT_GT(one.width, 20);
    EXPECT_GT(one.height, 15);
    EXPECT_EQ(one.width, std::ceil(one.width));  // whole points
    EXPECT_EQ(measureText("", f), (Size{0, 0}));
    EXPECT_GT(measureText("Hello, world", f).width, one.width);
    EXPECT_GT(measureText("Hello", Font::boldSystemFont(17)).width, one.width);
    EXPECT_NEAR(measureText("Hello", Font::systemFont(34)).width, 2 * one.width, 2);
    // A family the machine lacks measures as the default face.
    EXPECT_EQ(measureText("Hello", Font::named("No Such Family", 17)), one);

    const std::string para = "the quick brown fox jumps over the lazy dog again and again";
    const Size line = measureText(para, f);
    const Size wrapped = measureText(para, f, 100);
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GE(wrapped.height, 4 * one.height - 4);
    const Size two = measureText(para, f, 100, 2);
    EXPECT_NEAR(two.height, 2 * line.height, 2);
    EXPECT_EQ(measureText(para, f, 0, 2), line);  // no width: one line whatever the limit
}

TEST(CanvasDraw, RectsClipsAndBordersLandOnPixelsAtTheScale)
{
    Canvas c({20, 10}, 2);
    ASSERT_EQ(c.pixelWidth(), 40);
    ASSERT_EQ(c.pixelHeight(), 20);
    c.fillRect({1, 1, 3, 2}, Color::rgba(1, 0, 0));
    EXPECT_EQ(inkBounds(c), Rect(2, 2, 6, 4));

    c.clear();
    c.save();
    c.clipTo({0, 0, 10, 10}, 4);
    c.fillRect({-5, -5, 50, 50}, Color::rgba(0, 0, 1));
    c.restore();
    EXPECT_EQ(at(c, 0, 0), kClear);   // rounded corner cut away
    EXPECT_EQ(at(c, 10, 10), kBlue);  // inside
    EXPECT_EQ(at(c, 25, 10), kClear); // outside the clip, restored afterwards
    c.fillRect({15, 0, 5, 10}, Color::rgba(1, 0, 0));
    EXPECT_EQ(at(c, 35, 10), kRed);

    Canvas b({10, 10}, 1);
    b.strokeBorder({0, 0, 10, 10}, 2, Color::rgba(1, 0, 0));
    EXPECT_EQ(at(b, 0, 0), kRed);  // inside the rect, not half outside
    EXPECT_EQ(at(b, 1, 5), kRed);
    EXPECT_EQ(at(b, 2, 5), kClear);
    EXPECT_EQ(inkBounds(b), Rect(0, 0, 10, 10));

    Canvas o({4, 4}, 1, true);
    EXPECT_EQ(at(o, 1, 1), 0xFF000000u);
}

TEST(CanvasDraw, TransformsAndGroupAlpha)
{
    Canvas c({20, 20}, 1);
    c.save();
    c.translate(10, 5);
    c.scaleBy(2, 3);
    c.fillRect({0, 0, 2, 2}, Color::rgba(1, 0, 0));
    c.restore();
    EXPECT_EQ(inkBounds(c), Rect(10, 5, 4, 6));

    // Overlapping fills inside a group are composited once.
    Canvas g({10, 4}, 1);
    ASSERT_TRUE(g.beginGroup({0, 0, 10, 4}));
    g.fillRect({0, 0, 6, 4}, Color::rgba(1, 0, 0));
    g.fillRect({4, 0, 6, 4}, Color::rgba(1, 0, 0));
    g.endGroup(0.5);
    EXPECT_EQ(at(g, 1, 1), at(g, 5, 1));
    EXPECT_NEAR(int(at(g, 5, 1) >> 24), 128, 1);
}

TEST(CanvasDraw, AGroupHoldsOnlyItsExtentsWithinTheClip)
{
    auto groupSize = [](Canvas& c) {
        cairo_surface_t* s = cairo_get_group_target(c.cairo());
        return Size{double(cairo_image_surface_get_width(s)), double(cairo_image_surface_get_height(s))};
    };
    Canvas c({100, 100}, 2);
    c.save();
    c.translate(10.25, 20);
    // Rounded out to whole pixels: x from 20.5 to 40.5, y from 40 to 50 at scale 2.
    ASSERT_TRUE(c.beginGroup({0, 0, 10, 5}));
    EXPECT_EQ(groupSize(c), (Size{21, 10}));
    c.fillRect({-5, -5, 30, 30}, Color::rgba(1, 0, 0));  // drawing past the extents shows nothing there
    c.endGroup(1);
    EXPECT_EQ(at(c, 21, 40), kRed);
    EXPECT_EQ(at(c, 19, 40), kClear);
    EXPECT_EQ(at(c, 21, 51), kClear);

    // Within a narrower clip, and none at all where the clip leaves nothing.
    c.clipTo({0, 0, 4, 4});
    ASSERT_TRUE(c.beginGroup({2, 2, 10, 10}));
    EXPECT_EQ(groupSize(c), (Size{5, 4}));
    c.endGroup(0.5);
    EXPECT_FALSE(c.beginGroup({5, 0, 10, 10}));
    c.restore();
    // The clip is whole again once a group ends.
    c.fillRect({0, 0, 100, 100}, Color::rgba(0, 0, 1));
    EXPECT_EQ(at(c, 199, 199), kBlue);
}

TEST(CanvasDraw, ImageScalingModes)
{
    const Image pic = halves(20, 10, 2);  // 10 x 5 points
    struct Case {
        ImageScaling mode;
        Rect ink;             // in pixels of a 40 x 40 pixel canvas at scale 2
        int redX, blueX;      // columns expected red / blue on the middle row
    } cases[] = {
        {ImageScaling::ScaleToFill, {0, 0, 40, 40}, 5, 35},
        {ImageScaling::AspectFit, {0, 10, 40, 20}, 5, 35},
        {ImageScaling::AspectFill, {0, 0, 40, 40}, 15, 25},  // 80 px wide, clipped to the middle
        {ImageScaling::Center, {10, 15, 20, 10}, 15, 25},     // natural 10 x 5 points
        {ImageScaling::TopLeft, {0, 0, 20, 10}, 5, 15},
    };
    for (const auto& k : cases) {
        Canvas c({20, 20}, 2);
        c.drawImage(pic, {0, 0, 20, 20}, k.mode);
        EXPECT_EQ(inkBounds(c), k.ink) << int(k.mode);
        const int row = int(k.ink.midY());
        EXPECT_EQ(at(c, k.redX, row), kRed) << int(k.mode);
        EXPECT_EQ(at(c, k.blueX, row), kBlue) << int(k.mode);
    }

    Canvas half({20, 20}, 1);
    half.drawImage(pic, {0, 0, 20, 20}, ImageScaling::ScaleToFill, 0.5);
    EXPECT_NEAR(int(at(half, 2, 2) >> 24), 128, 1);

    // Tiles repeat at the picture's size in points from the rect's corner.
    Canvas t({30, 5}, 2);
    t.fillRectWithPattern({5, 0, 25, 5}, pic);
    EXPECT_EQ(at(t, 2, 2), kClear);
    EXPECT_EQ(at(t, 12, 2), kRed);   // first tile, left half
    EXPECT_EQ(at(t, 22, 2), kBlue);  // first tile, right half
    EXPECT_EQ(at(t, 32, 2), kRed);   // second tile
}

TEST(CanvasDraw, TextStaysInItsRectAndFollowsAlignment)
{
    TextStyle style;
    style.font = Font::boldSystemFont(12);
    style.color = Color::rgba(0, 0, 0);
    Canvas left({200, 40}, 2);
    left.drawText("Wallpapers", {10, 0, 180, 40}, style);
    Rect l = inkBounds(left);
    ASSERT_FALSE(l.isEmpty());
    EXPECT_GE(l.minX(), 20);
    EXPECT_LT(l.maxX(), 200);
    EXPECT_LT(l.minY(), 12);  // from the top

    style.alignment = TextAlignment::Right;
    style.centerVertically = true;
    Canvas right({200, 40}, 2);
    right.drawText("Wallpapers", {10, 0, 180, 40}, style);
    Rect r = inkBounds(right);
    EXPECT_GT(r.minX(), 200);
    EXPECT_LE(r.maxX(), 380);
    EXPECT_NEAR(r.midY(), 40, 6);  // centred
    EXPECT_NEAR(r.width(), l.width(), 1);

    // A line limit keeps long text to that many lines.
    style.maxLines = 1;
    Canvas one({60, 100}, 1);
    one.drawText("one two three four five six seven", {0, 0, 60, 100}, style);
    EXPECT_LE(inkBounds(one).maxX(), 60);
    EXPECT_LT(inkBounds(one).height(), 20);
}

TEST(ImageContextTest, DrawsIntoANewPictureAtTheScreenScale)
{
    Image::setScreenScale(3);
    ImageContext::begin({4, 2}, false, 0);
    ImageContext::begin({1, 1}, true, 1);  // nested
    EXPECT_EQ(ImageContext::depth(), 2);
    ImageContext::end();
    ASSERT_TRUE(ImageContext::current());
    ImageContext::current()->drawImage(halves(2, 2), {0, 0, 4, 2});
    ImagePtr img = ImageContext::image();
    ImageContext::end();
    Image::setScreenScale(2);
    EXPECT_FALSE(ImageContext::current());
    EXPECT_FALSE(ImageContext::image());
    ASSERT_TRUE(img);
    EXPECT_EQ(img->scale(), 3);
    EXPECT_EQ(img->pixelWidth(), 12);
    EXPECT_EQ(img->pixelHeight(), 6);
    EXPECT_EQ(at(*img, 1, 3), kRed);
    EXPECT_EQ(at(*img, 10, 3), kBlue);

    // What is saved to PNG reads back as the same pixels.
    Canvas c({3, 3}, 1);
    c.fillRect({1, 1, 1, 1}, Color::rgba(0, 0, 1));
    const std::string path = (std::filesystem::temp_directory_path() / ("canvas-test-" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(c.writePng(path));
    ImagePtr back = Image::fromFile(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(at(*back, 1, 1), kBlue);
    EXPECT_EQ(at(*back, 0, 0), kClear);
}

// A frame shown at half its size: the same pixels as the bilinear scale a window would use.
TEST(HalfSizeTest, MatchesABilinearScaleByOneHalf)
{
    constexpr int w = 37, h = 23;
    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * w, 2 * h);
    std::uint32_t seed = 12345;
    cairo_surface_flush(src);
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t v = 0xFF000000u | (seed >> 8);
            std::memcpy(cairo_image_surface_get_data(src) + y * cairo_image_surface_get_stride(src) + 4 * x, &v, 4);
        }
    cairo_surface_mark_dirty(src);
    cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(scaled);
    cairo_scale(cr, 0.5, 0.5);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(scaled);
    std::vector<std::uint32_t> halved(w * h);
    platform::halveInto(cairo_image_surface_get_data(src), cairo_image_surface_get_stride(src),
                        reinterpret_cast<std::uint8_t*>(halved.data()), 4 * w, w, h);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t expected;
            std::memcpy(&expected, cairo_image_surface_get_data(scaled) + y * cairo_image_surface_get_stride(scaled) + 4 * x, 4);
            differing += (expected & 0xFFFFFFu) != (halved[y * w + x] & 0xFFFFFFu);
        }
    EXPECT_EQ(differing, 0);
    cairo_surface_destroy(scaled);
    cairo_surface_destroy(src);
}
