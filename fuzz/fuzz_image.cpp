// The picture decoder (JPEG and PNG) as the app uses it: a viewer page at full size within the
// screen's budget, and a thumbnail scaled to its cell within the thumbnail budget. Any bytes give
// a picture within the budget or nothing, never a crash or an exhausted machine.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/graphics/Image.h"

using platform::Image;

namespace {

void checkPicture(const Image& image, std::int64_t limit)
{
    if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0 ||
        std::int64_t(image.pixelWidth()) * image.pixelHeight() > limit)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::int64_t pageLimit = Image::screenPixelLimit();
    auto full = Image::decode(bytes, 1, std::nullopt, pageLimit);
    if (full)
        checkPicture(*full, pageLimit);

    // As a thumbnail shown at a third of the width and a fifth of the height.
    const std::int64_t cellLimit = Image::thumbnailPixelLimit();
    const double w = full ? full->pixelWidth() / 3.0 : 40, h = full ? full->pixelHeight() / 5.0 : 30;
    auto scaled = Image::decode(bytes, 2, platform::Size{w, h}, cellLimit);
    if (scaled) {
        checkPicture(*scaled, cellLimit);
        // Never smaller than asked for, never larger than the picture.
        if (full && (scaled->pixelWidth() < w || scaled->pixelHeight() < h ||
            scaled->pixelWidth() > full->pixelWidth() || scaled->pixelHeight() > full->pixelHeight()))
            std::abort();
    }
    return 0;
}
