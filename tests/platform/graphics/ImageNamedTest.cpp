/*
 * Tests Image::named choosing a file from a resource directory. The fixture writes plain, @2x,
 * @3x-only, JPEG and undecodable files into a fresh temporary folder and points Bundle at it. Each
 * table row sets the screen scale, then checks which file is picked through its pixel width, the
 * picture's scale, and that its width in points is pixels divided by scale.
 */
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/Bundle.h"

using platform::Bundle;
using platform::Image;

namespace {

class ImageNamed : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "image-named-test";

    void SetUp() override
    {
        // Cleared first so files from an earlier run cannot be found as variants.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        write("icon.png", Image(10, 10, 1).pngData());
        write("icon@2x.png", Image(20, 20, 1).pngData());
        write("bg.jpg", Image(8, 4, 1).jpegData());
        write("only@3x.png", Image(30, 30, 1).pngData());
        // A name that resolves to a file that does not decode; the table expects null for it.
        write("broken.png", "not a picture");
        Bundle::setResourceDirectory(dir.string());
    }
    void TearDown() override
    {
        // The table changes a process-wide screen scale; this puts it back to 2 for other tests.
        Image::setScreenScale(2);
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
};

}  // namespace

TEST_F(ImageNamed, PicksTheVariantForTheScreenScale)
{
    struct Case {
        double screen;
        std::string name;
        int pixels;    // width; 0: none
        double scale;  // of the picture
    } cases[] = {
        {2, "icon", 20, 2},        {2, "icon.png", 20, 2}, {1, "icon", 10, 1},
        {3, "icon", 20, 2},        // no @3x: the next sharper-or-plainer one
        {2, "bg.jpg", 8, 1},       {2, "bg", 8, 1},        // extension found when not given
        {2, "only", 30, 3},        {1, "only.png", 30, 3},
        {2, "icon@2x.png", 20, 2}, {1, "icon@2x", 20, 2},  // a name with its scale is taken as is
        {2, "missing", 0, 0},      {2, "icon.gif", 0, 0},  {2, "broken", 0, 0}, {2, "", 0, 0},
    };
    for (const auto& c : cases) {
        Image::setScreenScale(c.screen);
        auto img = Image::named(c.name);
        if (c.pixels == 0) {
            EXPECT_FALSE(img) << c.name;
            continue;
        }
        ASSERT_TRUE(img) << c.name << " @" << c.screen;
        EXPECT_EQ(img->pixelWidth(), c.pixels) << c.name << " @" << c.screen;
        EXPECT_EQ(img->scale(), c.scale) << c.name << " @" << c.screen;
        // For example, icon at screen 2 picks the 20-pixel file at scale 2, which is 10 points
        // wide.
        EXPECT_EQ(img->size().width, c.pixels / c.scale) << c.name;
    }
}
