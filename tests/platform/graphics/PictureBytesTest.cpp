/*
 * Tests PictureBytes::keep, which holds bytes in memory up to kMemoryBudget and puts later ones on
 * disk. Bytes kept on disk leave the caches directory empty and read back whole.
 * Image::decodeInPlace decodes a picture kept on disk as it would from memory.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PictureBytes.h"
#include "tests/support/PaddedPictures.h"
#include "tests/support/TempHome.h"

using platform::PictureBytes;

namespace {

TEST(PictureBytesTest, BytesPastTheBudgetWaitOnDiskLeaveNoFileAndComeBackWhole)
{
    testing_support::TempHome home;
    // Baseline, since other kept bytes in the process may already count against the budget.
    const std::size_t held = PictureBytes::heldInMemory();
    // Two such strings take 2n = budget − 2 bytes, so the first two fit and the third goes to
    // disk.
    const std::size_t n = PictureBytes::kMemoryBudget / 2 - 1;
    std::vector<std::shared_ptr<const PictureBytes>> kept;
    for (char c : {'a', 'b', 'c'})
        kept.push_back(PictureBytes::keep(std::string(n, c)));
    EXPECT_FALSE(kept[0]->onDisk());
    EXPECT_FALSE(kept[1]->onDisk());
    EXPECT_TRUE(kept[2]->onDisk());
    EXPECT_EQ(PictureBytes::heldInMemory(), held + 2 * n);
    EXPECT_TRUE(std::filesystem::is_empty(platform::AppHome::cachesDirectory()));
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i]->read().bytes(), std::string(n, char('a' + i))) << i;

    // Releasing the first frees n bytes of the budget, so the next keep fits in memory again.
    kept.erase(kept.begin());  // room again
    EXPECT_FALSE(PictureBytes::keep(std::string(n, 'd'))->onDisk());
    kept.clear();
    EXPECT_EQ(PictureBytes::heldInMemory(), held);
}

TEST(PictureBytesTest, APictureOnDiskDecodesInPlaceAsFromMemory)
{
    testing_support::TempHome home;
    const std::string jpeg = platform::Image(40, 30, 1).jpegData();
    // Padded past the budget so keep must put it on disk.
    const std::string body = testing_support::paddedJpeg(jpeg, PictureBytes::kMemoryBudget + 1);
    auto kept = PictureBytes::keep(body);
    ASSERT_TRUE(kept->onDisk());
    // Asking for 20 × 15 from a 40 × 30 JPEG; the result is expected at exactly that size.
    auto picture = platform::Image::decodeInPlace(kept->read().bytes(), 1, platform::Size{20, 15});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 20);
    EXPECT_EQ(picture->pixelHeight(), 15);
}

}  // namespace
