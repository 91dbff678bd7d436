/*
 * Checks the software renderer pixel by pixel on 40 by 40 point canvases. The fixture owns a white
 * root view; render draws that tree into a fresh canvas at a chosen scale and keeps drawTree's
 * result, which is true while an animation is still moving, and px reads the 32-bit pixel under a
 * point. Tests cover geometry, clipping, borders, alpha groups, skipping backgrounds hidden behind
 * opaque pictures, frames drawn over stale contents, content in bounds coordinates, patterns,
 * shadows, animations, snapshots and screenshots. Several tests compare whole frames byte for
 * byte, so any change to how drawing is done must leave every pixel the same.
 */
#include "platform/ui/Renderer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "tests/support/TestLoop.h"

using namespace platform;

namespace {

// Compared against whole native 32-bit words read from the canvas, with alpha in the top byte.
constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlack = 0xFF000000u,
                        kWhite = 0xFFFFFFFFu;

// Reads the pixel at row py, column px; fractional coordinates truncate, so 0.5 picks pixel 0, and
// memcpy reads the word without assuming the byte pointer is aligned.
std::uint32_t at(Canvas& c, double px, double py)
{
    std::uint32_t v;
    std::memcpy(&v, c.pixels() + static_cast<std::size_t>(py) * c.stride() + static_cast<std::size_t>(px) * 4, 4);
    return v;
}

std::shared_ptr<View> box(Rect frame, Color color)
{
    auto v = std::make_shared<View>(frame);
    v->setBackgroundColor(color);
    return v;
}

const Color red = Color::rgba(1, 0, 0), blue = Color::rgba(0, 0, 1), green = Color::rgba(0, 1, 0);

// Reads a pixel of a 1x frame of `root` at point (x, y).
class RendererTest : public testing_support::VirtualLoopTest {
protected:
    // White, so any pixel nothing else draws on reads kWhite.
    std::shared_ptr<View> root = box({0, 0, 40, 40}, Color::whiteColor());
    std::unique_ptr<Canvas> frame;
    bool moving = false;

    void render(double scale = 1)
    {
        frame = std::make_unique<Canvas>(Size{40, 40}, scale, true);
        moving = Renderer::drawTree(*root, *frame);
    }
    // Converts points to pixels: at scale 2, point (13, 13) reads pixel (26, 26).
    std::uint32_t px(double x, double y) { return at(*frame, x * frame->scale(), y * frame->scale()); }
};

// Records where it was asked to draw.
class Marker : public View {
public:
    using View::View;
    // Fills the point square from (1, 1) to (3, 3) in its own bounds coordinates.
    void draw(Canvas& c) override { c.fillRect({1, 1, 2, 2}, Color::rgba(0, 1, 0)); }
};

}  // namespace

TEST_F(RendererTest, FramesBoundsOriginsAndVisibility)
{
    auto parent = box({10, 10, 20, 20}, red);
    auto child = box({2, 2, 4, 4}, blue);
    parent->addSubview(child);
    auto hidden = box({0, 30, 10, 10}, blue);
    hidden->setHidden(true);
    auto invisible = box({30, 30, 10, 10}, blue);
    invisible->setAlpha(0);
    root->addSubview(parent);
    root->addSubview(hidden);
    root->addSubview(invisible);

    // At scale 2 the 40-point canvas is 80 pixels wide.
    render(2);
    EXPECT_EQ(frame->pixelWidth(), 80);
    EXPECT_EQ(px(5, 5), kWhite);
    EXPECT_EQ(px(11, 11), kRed);
    EXPECT_EQ(px(13, 13), kBlue);  // child at parent (10,10) + (2,2)
    // The child ends at 16, so 16.5 is back on the parent's red.
    EXPECT_EQ(px(16.5, 16.5), kRed);
    // The hidden view and the zero-alpha view both leave white.
    EXPECT_EQ(px(5, 35), kWhite);
    EXPECT_EQ(px(35, 35), kWhite);

    // A bounds origin scrolls the content, not the view's own background.
    parent->setBounds({-4, 0, 20, 20});
    render();
    EXPECT_EQ(px(13, 13), kRed);
    // The bounds origin of -4 shifts subviews right by 4: the child now covers 16 to 20, while 13
    // shows the parent's own red.
    EXPECT_EQ(px(17, 13), kBlue);
    EXPECT_FALSE(moving);
}

TEST_F(RendererTest, TransformScalesAboutTheCentreThenTranslates)
{
    auto v = box({10, 10, 10, 10}, red);
    v->setTransform({2, 2, 5, 0});
    root->addSubview(v);
    render();
    // Centre (15,15) + (5,0): a 20 x 20 square from (10,5) to (30,25).
    EXPECT_EQ(px(10.5, 5.5), kRed);
    EXPECT_EQ(px(29.5, 24.5), kRed);
    // Just left of the scaled square's left edge at 10.
    EXPECT_EQ(px(9.5, 15), kWhite);
    EXPECT_EQ(px(30.5, 15), kWhite);
}

TEST_F(RendererTest, ClippingCornersAndBorders)
{
    auto clip = box({0, 0, 20, 20}, red);
    clip->setClipsToBounds(true);
    clip->setCornerRadius(8);
    clip->setBorderWidth(2);
    clip->setBorderColor(Color::black());
    clip->addSubview(box({10, 8, 20, 20}, blue));  // spills past the clip's edge
    root->addSubview(clip);
    render();
    // The corner radius of 8 leaves the very corner pixel outside the curve.
    EXPECT_EQ(px(0.5, 0.5), kWhite);  // rounded corner
    EXPECT_EQ(px(12, 12), kBlue);
    EXPECT_EQ(px(25, 25), kWhite);    // clipped away
    // Inside the 2-point border on the right edge, where the blue subview also lies, so the border
    // is drawn over subviews.
    EXPECT_EQ(px(19.5, 10.5), kBlack);  // border above the subview
    EXPECT_EQ(px(5, 5), kRed);

    clip->setClipsToBounds(false);
    render();
    // Unclipped, the subview's far part, which reaches 30, shows at 25.
    EXPECT_EQ(px(25, 25), kBlue);
}

TEST_F(RendererTest, AlphaAppliesToTheViewAndItsSubviewsAsOne)
{
    auto half = box({0, 0, 20, 20}, red);
    half->setAlpha(0.5);
    half->addSubview(box({0, 0, 10, 20}, red));
    root->addSubview(half);
    render();
    // If alpha applied to parent and child separately, the overlap would be a stronger red than
    // the parent alone.
    EXPECT_EQ(px(5, 5), px(15, 5));  // overlap no darker than the parent alone
    EXPECT_NE(px(5, 5), kRed);
    EXPECT_NE(px(5, 5), kWhite);
}

// Notes the pixel size of the group it is drawn into.
class GroupProbe : public View {
public:
    using View::View;
    // Pixel size of the group surface cairo was drawing into when draw ran.
    Size group;
    void draw(Canvas& c) override
    {
        cairo_surface_t* s = cairo_get_group_target(c.cairo());
        group = {double(cairo_image_surface_get_width(s)), double(cairo_image_surface_get_height(s))};
    }
};

TEST_F(RendererTest, ATranslucentViewsGroupCoversOnlyWhatItDraws)
{
    // Spans x 10.25 to 16.25; the blue child below reaches 20.25.
    auto half = box({10.25, 5, 6, 4}, red);
    half->setAlpha(0.5);
    auto probe = std::make_shared<GroupProbe>(Rect{1, 1, 2, 2});
    half->addSubview(probe);
    half->addSubview(box({4, 2, 6, 1}, blue));  // past its right edge: the group reaches that far
    root->addSubview(half);
    render(2);
    // x from 20.5 to 40.5 pixels, y from 10 to 18, rounded out.
    EXPECT_EQ(probe->group, (Size{21, 8}));
    // Past the view's right edge at 16.25 but inside the child, which shows through.
    EXPECT_NE(px(18.5, 7.5), kWhite);
    half->setClipsToBounds(true);
    render(2);
    // Clipped to x 10.25 to 16.25, that is 20.5 to 32.5 pixels, rounded out to 20 to 33: 13 wide.
    EXPECT_EQ(probe->group, (Size{13, 8}));
    EXPECT_EQ(px(18.5, 7.5), kWhite);
}

// The picture of a translucent view is its opaque picture composited once with its alpha, what
// ever part of the screen its group covers.
TEST_F(RendererTest, TranslucentViewsLookAsTheirOpaquePicturesFaded)
{
    struct Case {
        const char* what;
        std::function<void(View&)> dress;
    };
    // Returns a dressing step that adds one child with the given frame and colour.
    auto withChild = [](Rect frame, Color c) { return [=](View& v) { v.addSubview(box(frame, c)); }; };
    const Case cases[] = {
        {"a child within it", withChild({1, 1, 3, 3}, blue)},
        {"a child past its edges", withChild({-3.3, 6.7, 14, 2.2}, blue)},
        {"a child cut by its bounds",
         [](View& v) {
             v.setClipsToBounds(true);
             v.setCornerRadius(2);
             v.addSubview(box({-3, -3, 20, 5}, blue));
         }},
        {"a soft shadow",
         [](View& v) {
             Shadow sh;
             sh.opacity = 0.8;
             sh.radius = 3;
             sh.offset = {2.5, 4};
             v.setShadow(sh);
         }},
        {"scaled and moved",
         [](View& v) {
             v.setTransform({-0.5, 1.7, 3.3, -2.1});  // flipped, stretched, moved
             v.addSubview(box({6, 6, 6, 6}, green));
         }},
        {"a translucent child",
         [](View& v) {
             auto inner = box({2, 2, 12, 3}, green);
             inner->setAlpha(0.4);
             inner->addSubview(box({8, -4, 9, 9}, blue));
             v.addSubview(inner);
         }},
    };
    for (const Case& c : cases) {
        auto make = [&](double alpha) {
            // The fractional frame puts every edge between pixels at scale 2.
            auto v = box({9.3, 7.6, 10.5, 8.25}, red);
            v->setBorderWidth(1);
            v->setBorderColor(green);
            c.dress(*v);
            v->setAlpha(alpha);
            return v;
        };
        root->removeAllSubviews();
        // The blue band ends at 12.5, so the translucent view lies over both blue and white.
        root->addSubview(box({0, 0, 40, 12.5}, blue));
        root->addSubview(make(0.6));
        render(2);
        const ImagePtr shown = frame->makeImage();

        // Without the view, then its picture at full strength over it with the alpha.
        root->subviews().back()->removeFromSuperview();
        render(2);
        auto alone = std::make_shared<View>(Rect{0, 0, 40, 40});
        alone->addSubview(make(1));
        Canvas picture({40, 40}, 2);
        // The same view at full strength, drawn alone on an empty canvas.
        Renderer::drawTree(*alone, picture);
        // Composited once at 0.6 over the frame without the view; the result must match the
        // directly drawn frame byte for byte.
        frame->drawImage(*picture.makeImage(), {0, 0, 40, 40}, ImageScaling::ScaleToFill, 0.6);
        const ImagePtr expected = frame->makeImage();
        // Compares stride times height bytes, the whole buffer.
        EXPECT_EQ(std::memcmp(shown->data(), expected->data(), static_cast<std::size_t>(shown->stride()) * shown->pixelHeight()),
                  0)
            << c.what;
    }
}

// A picture view that can deny covering its bounds, so nothing beneath it is left out.
class Cover : public ImageView {
public:
    using ImageView::ImageView;
    bool claim = true;
    // Can only turn the claim off, never claim more than the image view does.
    bool coversBoundsOpaquely() const override { return claim && ImageView::coversBoundsOpaquely(); }
};

// What a picture hides of its view's background is not drawn, and the frame is the same to the
// pixel, wherever the edges fall.
TEST_F(RendererTest, BackgroundsBeneathOpaquePicturesLookTheSame)
{
    Image stripes(7, 5, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // Every pixel is opaque, with colour bits that vary with x and y so a misplaced sample
            // would show.
            const std::uint32_t v = 0xFF000000u | (x * 0x230000u) | (y * 0x3300u) | ((x + y) % 3 * 0x40u);
            std::memcpy(stripes.mutableData() + y * stripes.stride() + x * 4, &v, 4);
        }
    const auto picture = std::make_shared<Image>(stripes);
    auto tile = std::make_shared<Image>(stripes);
    tile->mutableData()[3] = 0x80;  // one translucent pixel: drawn over what is beneath
    struct Case {
        const char* what;
        Rect cell;
        Rect cover;  // the picture, in the cell
        double scale;
        std::function<void(View& cell, Cover& cover)> dress;
    };
    // A case that needs no extra setup.
    const auto none = [](View&, Cover&) {};
    const Case cases[] = {
        {"on whole pixels", {4, 4, 20, 10}, {0, 0, 20, 10}, 2, none},
        {"between pixels", {4.3, 3.7, 19.45, 10.2}, {0, 0, 19.45, 10.2}, 2, none},
        {"at scale 3, larger than its view", {5.1, 6.6, 12.3, 9.9}, {-1.2, -0.4, 15, 11}, 3, none},
        {"in a view that clips and casts a shadow", {4.5, 2.25, 17, 11}, {-2, -2, 30, 30}, 2,
         [](View& cell, Cover&) {
             cell.setClipsToBounds(true);
             Shadow sh;
             sh.opacity = 1;
             sh.radius = 2;
             sh.offset = {1.5, 2};
             cell.setShadow(sh);
         }},
        {"in a view that clips it on its own edges", {4.5, 2.25, 17, 11}, {0, 0, 17, 11}, 2,
         [](View& cell, Cover&) { cell.setClipsToBounds(true); }},
        {"on a patterned background", {3.25, 4.5, 20, 12}, {0, 0, 20, 12}, 2,
         [&](View& cell, Cover&) { cell.setBackgroundPattern(tile); }},
        {"moved by its transform", {4, 4, 20, 10}, {0, 0, 20, 10}, 2,
         [](View&, Cover& cover) { cover.setTransform(Transform::translation(0.3, -0.6)); }},
        {"held by a clear view", {4.3, 4, 20, 10}, {-0.5, 0, 21, 12}, 2,
         [](View& cell, Cover& cover) {
             auto holder = std::make_shared<View>(Rect{0.25, -1, 20, 12});
             holder->setClipsToBounds(true);
             holder->addSubview(std::static_pointer_cast<View>(cover.shared_from_this()));
             cell.addSubview(holder);
         }},
        {"beside another, with gaps, in a view that scrolls", {4.3, 3.7, 20, 10.5}, {0.4, 0.3, 9.1, 9.5}, 2,
         [&](View& cell, Cover& cover) {
             auto scroller = std::make_shared<View>(Rect{0.25, 0.5, 19.5, 9.6});
             scroller->setClipsToBounds(true);
             scroller->setBounds({0, 2.35, 19.5, 9.6});
             scroller->addSubview(std::static_pointer_cast<View>(cover.shared_from_this()));
             auto next = std::make_shared<Cover>(Rect{10.2, 0.3, 9.5, 11.4});
             next->setImage(picture);
             next->claim = cover.claim;
             scroller->addSubview(next);
             cell.addSubview(scroller);
         }},
        {"aspect-filled", {4.6, 4, 20, 10}, {0, 0, 20, 10}, 2,
         [](View&, Cover& cover) { cover.setContentMode(ContentMode::AspectFill); }},
        {"not covering: a picture with a translucent pixel", {4, 4, 20, 10}, {0, 0, 20, 10}, 2,
         [&](View&, Cover& cover) { cover.setImage(tile); }},
        {"not covering: fitted", {4, 4, 20, 10}, {0, 0, 20, 10}, 2,
         [](View&, Cover& cover) { cover.setContentMode(ContentMode::AspectFit); }},
    };
    for (const Case& c : cases) {
        // Builds the same scene with the claim on or off; off makes the renderer draw the
        // background under the picture, and the two frames must match exactly.
        auto shot = [&](bool claim) {
            auto cell = box(c.cell, green);
            auto cover = std::make_shared<Cover>(c.cover);
            cover->setImage(picture);
            cover->claim = claim;
            cell->addSubview(cover);
            c.dress(*cell, *cover);
            root->removeAllSubviews();
            root->addSubview(cell);
            render(c.scale);
            return frame->makeImage();
        };
        const ImagePtr left = shot(true), drawn = shot(false);
        EXPECT_EQ(std::memcmp(left->data(), drawn->data(), static_cast<std::size_t>(left->stride()) * left->pixelHeight()), 0)
            << c.what;
    }
}

// A new frame over the last one: black wherever the window's views leave anything uncovered,
// and no black needed where an opaque view covers all of it.
TEST_F(RendererTest, AFrameDrawnOverTheLastShowsNothingOfIt)
{
    struct Case {
        const char* what;
        std::function<void(View& screen)> change;
    };
    const Case cases[] = {
        {"an opaque screen", [](View&) {}},
        {"a screen between pixels", [](View& screen) { screen.setFrame({0.25, 0, 40, 40}); }},
        {"a smaller screen", [](View& screen) { screen.setFrame({0, 0, 40, 39}); }},
        {"a translucent screen", [](View& screen) { screen.setAlpha(0.5); }},
        {"a screen with a see-through colour", [](View& screen) { screen.setBackgroundColor(Color::rgba(0, 0, 1, 0.5)); }},
        {"a hidden screen", [](View& screen) { screen.setHidden(true); }},
        {"a clear screen with a grid that scrolls",
         [](View& screen) {
             screen.setBackgroundColor(Color::clear());
             auto grid = std::make_shared<View>(Rect{0, 3, 40, 33.5});
             grid->setClipsToBounds(true);
             grid->setBounds({0, 7.3, 40, 33.5});
             // Two columns at x 1.5 and 20.75 and three rows from y 2.0 in steps of 15.2, scrolled
             // up by the bounds origin of 7.3 and clipped to the grid.
             for (int i = 0; i < 6; ++i)
                 grid->addSubview(box({1.5 + (i % 2) * 19.25, 2.0 + (i / 2) * 15.2, 17.5, 14.6}, green));
             screen.addSubview(grid);
         }},
        {"a screen whose colour is fading in",
         [](View& screen) {
             screen.setBackgroundColor(Color::clear());
             ViewAnimation::begin("fade");
             ViewAnimation::setDuration(1);
             screen.setBackgroundColor(blue);
             ViewAnimation::commit();
         }},
    };
    for (const Case& c : cases) {
        auto window = std::make_shared<View>(Rect{0, 0, 40, 40});
        auto screen = box({0, 0, 40, 40}, blue);
        screen->addSubview(box({5, 5, 10, 10}, green));
        window->addSubview(screen);
        c.change(*screen);
        runUntilIdle();
        // Half way through the one-second fade, so that case is drawn mid-animation.
        advance(0.5);
        Canvas fresh({40, 40}, 2, true);
        Renderer::drawFrame(*window, fresh);
        Canvas reused({40, 40}, 2, true);
        // Filled red to stand for a stale frame; drawing must cover all of it so the result equals
        // the fresh canvas.
        reused.clear(red);
        Renderer::drawFrame(*window, reused);
        EXPECT_EQ(std::memcmp(fresh.pixels(), reused.pixels(), static_cast<std::size_t>(fresh.stride()) * fresh.pixelHeight()), 0)
            << c.what;
    }
}

TEST_F(RendererTest, ContentIsDrawnInBoundsCoordinatesUnderSubviews)
{
    auto m = std::make_shared<Marker>(Rect{10, 10, 10, 10});
    m->setBounds({1, 1, 10, 10});  // content shifts up-left by one point
    root->addSubview(m);
    render();
    // The marker's fill at 1 to 3 in bounds coordinates becomes 0 to 2 in the view, window 10 to
    // 12, so 10.5 and 11.5 are green and 12.5 is not.
    EXPECT_EQ(px(10.5, 10.5), kGreen);
    EXPECT_EQ(px(11.5, 11.5), kGreen);
    EXPECT_EQ(px(12.5, 12.5), kWhite);
    // At bounds 0 to 3 this lands on window 9 to 12, over the marker's fill, so draw's output is
    // beneath subviews.
    m->addSubview(box({0, 0, 3, 3}, blue));
    render();
    EXPECT_EQ(px(10.5, 10.5), kBlue);
}

TEST_F(RendererTest, PatternBackgroundsAndShadows)
{
    // A 2 by 1 tile, red then blue, repeated so even pixel columns are red and odd ones blue: 8.5
    // reads column 8, red.
    Image tile(2, 1, 1);
    const std::uint32_t px0 = kRed, px1 = kBlue;
    std::memcpy(tile.mutableData(), &px0, 4);
    std::memcpy(tile.mutableData() + 4, &px1, 4);
    auto patterned = std::make_shared<View>(Rect{0, 0, 10, 5});
    patterned->setBackgroundPattern(std::make_shared<Image>(tile));
    root->addSubview(patterned);

    auto shadowed = box({20, 20, 10, 10}, blue);
    Shadow s;
    s.opacity = 1;
    s.radius = 0;
    // A hard shadow offset by 3 covers 23 to 33, past the view's corner at 30.
    s.offset = {3, 3};
    shadowed->setShadow(s);
    root->addSubview(shadowed);
    render();
    EXPECT_EQ(px(0.5, 2), kRed);
    EXPECT_EQ(px(1.5, 2), kBlue);
    EXPECT_EQ(px(8.5, 2), kRed);
    EXPECT_EQ(px(31.5, 31.5), kBlack);  // shadow past the bottom-right corner
    EXPECT_EQ(px(25, 25), kBlue);       // the view above its shadow

    // With clipping on, the shadow is not drawn.
    shadowed->setClipsToBounds(true);
    render();
    EXPECT_EQ(px(31.5, 31.5), kWhite);
}

TEST_F(RendererTest, AnimationsAreDrawnWhereTheyAreNow)
{
    auto v = box({0, 0, 10, 10}, red);
    root->addSubview(v);
    ViewAnimation::begin("move");
    ViewAnimation::setDuration(1);
    ViewAnimation::setCurve(AnimationCurve::Linear);
    v->setFrame({20, 0, 10, 10});
    ViewAnimation::commit();
    runUntilIdle();
    advance(0.5);
    render();
    EXPECT_TRUE(moving);
    // Linear and half way, the view spans 10 to 20, so 12 is red and both the start and end
    // positions are white.
    EXPECT_EQ(px(12, 5), kRed);  // half way: x from 10 to 20
    EXPECT_EQ(px(5, 5), kWhite);
    EXPECT_EQ(px(25, 5), kWhite);
    // Past the end, so nothing is moving and the view rests at 20 to 30.
    advance(1);
    render();
    EXPECT_FALSE(moving);
    EXPECT_EQ(px(25, 5), kRed);
}

TEST_F(RendererTest, SnapshotsAndScreenshots)
{
    auto v = box({10, 10, 4, 2}, red);
    v->setTransform(Transform::scale(3, 3));
    v->setAlpha(0.5);
    v->addSubview(box({2, 0, 2, 2}, blue));
    // The view's own picture ignores where and how it is placed.
    ImagePtr pic = Renderer::snapshot(*v, 2);
    ASSERT_TRUE(pic);
    // The 4 by 2 point view at scale 2 is 8 by 4 pixels; its transform is ignored.
    EXPECT_EQ(pic->pixelWidth(), 8);
    EXPECT_EQ(pic->pixelHeight(), 4);
    std::uint32_t left, right;
    // Pixel 1 lies in the red part, points 0 to 2; pixel 6 in the blue child, points 2 to 4; both
    // read fully opaque although the view's alpha is 0.5.
    std::memcpy(&left, pic->data() + 4 * 1, 4);
    std::memcpy(&right, pic->data() + 4 * 6, 4);
    EXPECT_EQ(left, kRed);
    EXPECT_EQ(right, kBlue);

    root->addSubview(box({0, 0, 5, 5}, blue));
    const std::string path = (std::filesystem::temp_directory_path() / "renderer-shot.png").string();
    ASSERT_TRUE(Renderer::writeScreenshot(*root, 2, path));
    ImagePtr shot = Image::fromFile(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(shot);
    // The 40-point root at scale 2 is 80 pixels wide, and its first pixel lies in the blue box.
    EXPECT_EQ(shot->pixelWidth(), 80);
    std::uint32_t corner;
    std::memcpy(&corner, shot->data(), 4);
    EXPECT_EQ(corner, kBlue);
}
