// One full frame of a thumbnail grid. RenderGridFrame: a 320 x 568 point screen at scale 2
// (640 x 1136 pixels) with nine pictures, rounded and bordered, over a tiled background, with a
// title bar. RenderTabletGridFrame: the tablet grid as a drag shows it, 768 x 1024 points at scale
// 2, its content between pixels: twelve thumbnails (JPEG pictures stretched over a placeholder
// pattern), translucent bars with buttons, an opaque banner, and a button fading in.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

using namespace platform;

namespace {

// Fills every pixel with an opaque gradient that depends on `seed`, so no two cells share a
// picture, then passes it through JPEG at quality 85.
ImagePtr picture(int seed, int width = 400, int height = 400, Size shown = {200, 200})
{
    Image img(width, height, 2);
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x) {
            // Red follows x and green follows y, both shifted by the seed and wrapped to 0..255 by
            // the mask; for seed 1 at x 10, r is 50.
            std::uint32_t r = (x + seed * 40) & 0xFF, g = (y * 3 + seed * 17) & 0xFF;
            // Blue runs as a sine along the diagonals, and 128 + 127 * sin stays within 1..255, so
            // the cast never sees a negative value.
            std::uint32_t b = static_cast<std::uint32_t>(128 + 127 * std::sin((x + y + seed) * 0.05));
            std::uint32_t v = 0xFF000000u | (r << 16) | (g << 8) | b;
            // Rows are addressed through the stride rather than width times four, so padded rows
            // still line up.
            std::memcpy(img.mutableData() + y * img.stride() + x * 4, &v, 4);
        }
    // As the grid gets it: a JPEG decoded at the size shown.
    return Image::decode(img.jpegData(85), 2, shown);
}

class PictureView : public View {
public:
    PictureView(Rect frame, ImagePtr image) : View(frame), image_(std::move(image)) {}
    // Aspect fill covers the whole cell: a 200 x 200 picture in a 100 x 165 cell scales to 165 x
    // 165, and the cell's clipping cuts 32.5 points from each side.
    void draw(Canvas& c) override { c.drawImage(*image_, bounds(), ImageScaling::AspectFill); }

private:
    ImagePtr image_;
};

class TitleView : public View {
public:
    using View::View;
    void draw(Canvas& c) override
    {
        TextStyle s;
        s.font = Font::boldSystemFont(20);
        s.color = Color::whiteColor();
        s.alignment = TextAlignment::Center;
        s.centerVertically = true;
        c.drawText("Wallpapers", bounds(), s);
    }
};

void RenderGridFrame(benchmark::State& state)
{
    auto window = std::make_shared<View>(Rect{0, 0, 320, 568});
    auto tile = std::make_shared<Image>(8, 8, 2);
    // Sets every byte of the tile's 8 x 8 pixels to 0x40.
    std::memset(tile->mutableData(), 0x40, 8 * 8 * 4);
    window->setBackgroundPattern(tile);
    // Sits under the 44-point bar and clips the cells to the area below it.
    auto scroll = std::make_shared<View>(Rect{0, 44, 320, 524});
    scroll->setClipsToBounds(true);
    window->addSubview(scroll);
    for (int i = 0; i < 9; ++i) {
        // Column is i % 3 and row is i / 3, with cells 105 points apart across and 170 down; cell
        // 5 lands at (215, 175).
        auto cell = std::make_shared<PictureView>(Rect{5.0 + (i % 3) * 105, 5.0 + (i / 3) * 170, 100, 165}, picture(i));
        cell->setClipsToBounds(true);
        cell->setCornerRadius(4);
        cell->setBorderWidth(1);
        cell->setBorderColor(Color::whiteColor());
        scroll->addSubview(cell);
    }
    auto bar = std::make_shared<TitleView>(Rect{0, 0, 320, 44});
    bar->setBackgroundColor(Color::rgba(0.1, 0.1, 0.1, 0.9));
    window->addSubview(bar);

    Canvas canvas({320, 568}, 2, true);
    for (auto _ : state) {
        // Clearing the canvas first means every iteration draws onto the same starting pixels.
        canvas.clear(Color::black());
        Renderer::drawTree(*window, canvas);
        benchmark::DoNotOptimize(canvas.pixels());
    }
}
BENCHMARK(RenderGridFrame)->Unit(benchmark::kMillisecond);

// Builds a translucent strip with `buttons` round labels starting at x 180, `spacing` apart; four
// at 100 sit at 180, 280, 380 and 480.
std::shared_ptr<View> bar(Rect frame, int buttons, double spacing)
{
    auto v = std::make_shared<View>(frame);
    v->setBackgroundColor(Color::rgba(0.106, 0.122, 0.149, 0.9));
    for (int i = 0; i < buttons; ++i) {
        auto b = std::make_shared<Label>(Rect{180 + i * spacing, 8, 60, 48});
        b->setBackgroundColor(Color::rgba(0.2, 0.2, 0.2, 0.8));
        b->setCornerRadius(24);
        b->setText("Go");
        b->setTextColor(Color::whiteColor());
        v->addSubview(b);
    }
    return v;
}

void RenderTabletGridFrame(benchmark::State& state)
{
    auto window = std::make_shared<View>(Rect{0, 0, 768, 1024});
    window->setBackgroundColor(Color::black());
    auto scroll = std::make_shared<View>(Rect{0, 0, 768, 1024});
    scroll->setClipsToBounds(true);
    // The view shows content from y 1324.37 to 2348.37. At scale 2 that is 2648.74 pixels, so
    // every edge falls between pixels.
    scroll->setBounds({0, 1024 + 300.37, 768, 1024});  // mid-drag, between pixels
    window->addSubview(scroll);
    Image placeholder(80, 80, 2);
    // The pixel values cycle through seven neighbouring values, so the pattern is not uniform.
    for (int i = 0; i < 80 * 80; ++i) {
        const std::uint32_t v = 0xFF2050C0u + static_cast<std::uint32_t>(i % 7);
        std::memcpy(placeholder.mutableData() + i * 4, &v, 4);
    }
    const auto pattern = std::make_shared<Image>(placeholder);
    // Page 1's rows start at 1026, 1367 and 1708, and page 2's first row starts at 2050. The
    // visible span cuts into the first and last of these four rows, which gives the twelve cells
    // on screen.
    for (int page = 1; page <= 2; ++page)
        for (int i = 0; i < 9; ++i) {
            const Rect frame{6.0 + (i % 3) * 253, page * 1024.0 + 2 + (i / 3) * 341, 248, 337};
            auto cell = std::make_shared<View>(frame);
            cell->setBackgroundPattern(pattern);
            cell->addSubview(std::make_shared<ImageView>(picture(page * 9 + i, 200, 355, {200, 355})));
            // Stretches the 200 x 355 picture to the 248 x 337 cell, so its aspect changes.
            cell->subviews().back()->setFrame({0, 0, 248, 337});
            scroll->addSubview(cell);
        }
    // The top strip is 64 points tall with four buttons; the bottom strip fills the last 100
    // points with five buttons 90 apart.
    window->addSubview(bar({0, 0, 768, 64}, 4, 100));
    window->addSubview(bar({0, 924, 768, 100}, 5, 90));
    auto banner = std::make_shared<Label>(Rect{0, 834, 768, 90});
    banner->setBackgroundColor(Color::rgba(0.2, 0.45, 0.85));
    banner->setText("Banner");
    banner->setTextColor(Color::whiteColor());
    window->addSubview(banner);
    auto arrow = std::make_shared<Label>(Rect{712, 4, 56, 56});
    arrow->setBackgroundColor(Color::rgba(0.1, 0.1, 0.1, 0.8));
    arrow->setCornerRadius(28);
    arrow->setText("v");
    arrow->setAlpha(0.5);
    window->addSubview(arrow);

    Canvas canvas({768, 1024}, 2, true);
    for (auto _ : state) {
        Renderer::drawFrame(*window, canvas);
        benchmark::DoNotOptimize(canvas.pixels());
    }
}
BENCHMARK(RenderTabletGridFrame)->Unit(benchmark::kMillisecond);

}  // namespace
