// One full frame of a thumbnail grid: a 320 x 568 point screen at scale 2 (640 x 1136 pixels)
// with nine pictures, rounded and bordered, over a tiled background, with a title bar.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

using namespace platform;

namespace {

ImagePtr picture(int seed)
{
    Image img(400, 400, 2);
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x) {
            std::uint32_t r = (x + seed * 40) & 0xFF, g = (y * 3 + seed * 17) & 0xFF;
            std::uint32_t b = static_cast<std::uint32_t>(128 + 127 * std::sin((x + y + seed) * 0.05));
            std::uint32_t v = 0xFF000000u | (r << 16) | (g << 8) | b;
            std::memcpy(img.mutableData() + y * img.stride() + x * 4, &v, 4);
        }
    // As the grid gets it: a JPEG decoded at the size shown.
    return Image::decode(img.jpegData(85), 2, Size{200, 200});
}

class PictureView : public View {
public:
    PictureView(Rect frame, ImagePtr image) : View(frame), image_(std::move(image)) {}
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
    std::memset(tile->mutableData(), 0x40, 8 * 8 * 4);
    window->setBackgroundPattern(tile);
    auto scroll = std::make_shared<View>(Rect{0, 44, 320, 524});
    scroll->setClipsToBounds(true);
    window->addSubview(scroll);
    for (int i = 0; i < 9; ++i) {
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
        canvas.clear(Color::black());
        Renderer::drawTree(*window, canvas);
        benchmark::DoNotOptimize(canvas.pixels());
    }
}
BENCHMARK(RenderGridFrame)->Unit(benchmark::kMillisecond);

}  // namespace
