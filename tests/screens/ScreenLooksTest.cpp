// Screenshots of the viewer read by their pixels: what a glance at the screen must tell. Each
// screenshot is kept in the build's tests folder to look at.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Device.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/TestDriver.h"
#include "screens/SinglePageViewController.h"
#include "screens/SinglePageViewController_iPad.h"
#include "tests/screens/GridFixture.h"
#include "tests/screens/ViewerFixture.h"
#include "tests/support/BuildDirectory.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
    bool red() const { return r > 200 && g < 130 && b < 160; }
    bool white() const { return r > 225 && g > 225 && b > 225; }
};

// A picture read in points of the screen it shows.
class Shot {
public:
    explicit Shot(std::shared_ptr<platform::Image> picture) : picture_(std::move(picture)) {}
    bool loaded() const { return picture_ != nullptr; }
    double scale() const { return picture_->pixelWidth() / platform::Screen::bounds().size.width; }
    Rgb at(double x, double y) const
    {
        const std::uint8_t* px = picture_->data() + int(y * scale()) * picture_->stride() + 4 * int(x * scale());
        return {px[2], px[1], px[0]};
    }
    // How many of the points of a rectangle, one per point, pass the test.
    template <class Test>
    int count(platform::Rect r, Test test) const
    {
        int n = 0;
        for (double y = r.origin.y; y < r.origin.y + r.size.height; ++y)
            for (double x = r.origin.x; x < r.origin.x + r.size.width; ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    }

private:
    std::shared_ptr<platform::Image> picture_;
};

Shot screenshot(platform::Window& window, const std::string& name)
{
    const fs::path dir = testing_support::buildDirectory() / "tests";
    fs::create_directories(dir);
    const fs::path path = dir / name;
    platform::TestDriver driver(&window);
    if (!driver.screenshot(path.string()))
        return Shot(nullptr);
    return Shot(platform::Image::fromFile(path.string()));
}

json wallpapers(int count, int firstId)
{
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", std::to_string(firstId + i)}, {"small_link", "http://img.example/s/" + std::to_string(i) + ".jpg"},
                        {"large_link", "http://img.example/l/" + std::to_string(i) + ".jpg"}, {"category_id", "7"},
                        {"isfavs", "0"}, {"no_of_View", "0"}, {"no_of_download", "0"}});
    return list;
}

// A wallpaper of one mid blue, so neither red nor white comes from the page.
std::string blueWallpaper()
{
    platform::Image picture(64, 96, 1);
    for (int i = 0; i < 64 * 96; ++i) {
        std::uint8_t* px = picture.mutableData() + 4 * i;
        px[0] = 0xc0, px[1] = 0x60, px[2] = 0x30, px[3] = 0xff;  // B, G, R, A
    }
    return picture.pngData();
}

class ScreenLooks : public testing_support::ViewerFixture {
protected:
    std::shared_ptr<SinglePageViewer> openOn(const std::string& device)
    {
        platform::Device::select(device);
        makeWindow();
        // Wallpapers of their own, in the store so that a favourite can be stored.
        const json list = wallpapers(2, nextId_);
        nextId_ += 2;
        RUVuzivezivDB::database()->insertCategoryImage(list);
        return device == "tablet" ? open<SinglePageViewController_iPad>(list, 0) : open(list, 0);
    }
    void answerPage(int status, const std::string& body = "")
    {
        fake->respond(fake->find("http://img.example/l/0.jpg"), status, body);
        runUntilIdle();
    }

private:
    int nextId_ = 300;
};

TEST_F(ScreenLooks, TheViewersHeartIsAnOutlineUntilTheWallpaperIsAFavouriteThenFilledRed)
{
    for (const std::string device : {"phone-4", "tablet"}) {
        SCOPED_TRACE(device);
        auto viewer = openOn(device);
        answerPage(200, blueWallpaper());
        ASSERT_EQ(viewer->iamgeLoadingStatus(), 1);
        // The middle of the heart, in window coordinates.
        const platform::Rect button = viewer->favsButton()->frame();
        const platform::Rect middle{button.midX() - 4, button.midY() - 3, 8, 8};

        Shot normal = screenshot(*window, "looks-heart-" + device + "-normal.png");
        ASSERT_TRUE(normal.loaded());
        EXPECT_EQ(normal.count(middle, [](Rgb c) { return c.red(); }), 0) << "a filled heart before it is a favourite";
        EXPECT_GT(normal.count(button, [](Rgb c) { return c.white(); }), 10) << "no outline drawn";

        viewer->favsButtonPressed(nullptr);
        runUntilIdle();
        ASSERT_TRUE(viewer->favsButton()->isSelected());
        Shot selected = screenshot(*window, "looks-heart-" + device + "-selected.png");
        ASSERT_TRUE(selected.loaded());
        EXPECT_EQ(selected.count(middle, [](Rgb c) { return c.red(); }), 64) << "the favourite's heart is not filled red";
    }
}

// On the 3.5-inch phone the banner covers the screen from 100 points above its bottom edge; the
// failure picture's words must lie above it (the bars keep the top 44 and bottom 50 points).
TEST_F(ScreenLooks, TheFailurePictureKeepsItsWordsAboveTheBannerOnTheSmallPhone)
{
    auto viewer = openOn("phone-3.5");
    answerPage(404);
    ASSERT_EQ(viewer->iamgeLoadingStatus(), 2);
    const double w = platform::Screen::bounds().size.width, h = platform::Screen::bounds().size.height;
    ASSERT_EQ(h, 480);
    Shot shot = screenshot(*window, "looks-page-error-phone-3.5.png");
    ASSERT_TRUE(shot.loaded());
    auto wordRows = [&](const Shot& s) {
        std::vector<double> rows;
        for (double y = 44; y < h - 50; ++y)
            if (s.count({0, y, w, 1}, [](Rgb c) { return c.white(); }) > 0)
                rows.push_back(y);
        return rows;
    };
    auto rows = wordRows(shot);
    ASSERT_FALSE(rows.empty()) << "no words drawn";
    EXPECT_LT(rows.back(), h - 100) << "words under the banner";

    // The grid's picture for an empty list on this phone, stretched to its 480-point screen.
    auto grid = platform::Image::named("loding-error-iphone.png");
    ASSERT_TRUE(grid);
    platform::Canvas canvas({w, h}, 2, true);
    canvas.drawImage(*grid, {0, 0, w, h});
    rows = wordRows(Shot(canvas.makeImage()));
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.back(), h - 100);
}

// The tablet's bar is twice the phone's height; its shading runs from its top to its bottom with
// no step where a shorter pattern would start again.
TEST_F(ScreenLooks, TheTabletViewersBarShadesWithoutABand)
{
    auto viewer = openOn("tablet");
    answerPage(200, blueWallpaper());
    Shot shot = screenshot(*window, "looks-viewer-bar-tablet.png");
    ASSERT_TRUE(shot.loaded());
    const platform::Rect bar = viewer->buttonHoldrView()->frame();
    ASSERT_EQ(bar.height(), 100);
    const double x = 120;  // between the back and the slideshow buttons
    int steepest = 0;
    for (double y = bar.minY() + 1; y + 1 < bar.maxY(); ++y)
        steepest = std::max(steepest, std::abs(shot.at(x, y + 1).g - shot.at(x, y).g));
    EXPECT_LE(steepest, 3);
}

class GridLooks : public GridFixture {};

// The favourites button draws its picture over its whole frame: on the tablet it must come out the
// size of the pictures its neighbours show.
TEST_F(GridLooks, TheTabletsFavouritesButtonIsTheSizeOfItsNeighbours)
{
    launch("tablet");
    for (const auto& neighbour : {grid->featuredButton(), grid->moreAppsButton(), grid->shareButton(), grid->disclaimerButton()}) {
        auto picture = neighbour->image(platform::ControlState::Normal);
        ASSERT_TRUE(picture);
        EXPECT_EQ(grid->favsButton()->frame().size, picture->size());
        EXPECT_EQ(grid->favsButton()->frame().midY(), neighbour->frame().midY());
    }
}

}  // namespace
