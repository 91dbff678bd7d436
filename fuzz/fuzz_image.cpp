// The picture decoder (JPEG and PNG, at full size and scaled to a size shown): any bytes give a
// picture within the pixel limit or nothing, never a crash or an exhausted machine.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/graphics/Image.h"

using platform::Image;

namespace {

void checkPicture(const Image& image)
{
    if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0 ||
        std::int64_t(image.pixelWidth()) * image.pixelHeight() > Image::kMaxPixels)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto full = Image::decode(bytes);
    if (full)
        checkPicture(*full);

    // As a thumbnail shown at a third of the width and a fifth of the height.
    const double w = full ? full->pixelWidth() / 3.0 : 40, h = full ? full->pixelHeight() / 5.0 : 30;
    auto scaled = Image::decode(bytes, 2, platform::Size{w, h});
    if (scaled) {
        checkPicture(*scaled);
        // Never smaller than asked for, never larger than the picture.
        if (full && (scaled->pixelWidth() < w || scaled->pixelHeight() < h ||
            scaled->pixelWidth() > full->pixelWidth() || scaled->pixelHeight() > full->pixelHeight()))
            std::abort();
    }
    return 0;
}
