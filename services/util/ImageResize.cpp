/*
 * Makes new pictures by drawing into a fresh image context at the main screen's scale. Both entry
 * points first turn away a missing source or a size that drawable refuses, then drawn paints the
 * whole source or a cropped piece stretched over the target rectangle.
 */
#include "services/util/ImageResize.h"

#include <cmath>

#include "platform/foundation/Screen.h"
#include "platform/graphics/ImageContext.h"

namespace {

bool drawable(platform::Size size, double scale)
{
    // The negated test also refuses NaN sides, not only zero and negative ones.
    if (!(size.width > 0 && size.height > 0))
        return false;
    // Pixel count with each side rounded up after scaling: 320 x 50 points at scale 2 is 640 x 100
    // = 64000 pixels, compared with Image::kMaxPixels.
    const double pixels = std::ceil(size.width * scale) * std::ceil(size.height * scale);
    return pixels <= static_cast<double>(platform::Image::kMaxPixels);
}

std::shared_ptr<platform::Image> drawn(const platform::Image* source, platform::Size size, double scale)
{
    // false makes the context non-opaque, so anything the source does not cover stays transparent;
    // the image is taken before end closes the context.
    platform::ImageContext::begin(size, false, scale);
    if (source)
        platform::ImageContext::current()->drawImage(*source, platform::Rect(0, 0, size.width, size.height));
    auto out = platform::ImageContext::image();
    platform::ImageContext::end();
    return out;
}

}  // namespace

std::shared_ptr<platform::Image> ImageResize::resizedImageWithSize(const std::shared_ptr<platform::Image>& image,
                                                                   platform::Size size)
{
    const double scale = platform::Screen::scale();
    if (!image || !drawable(size, scale))
        return nullptr;
    return drawn(image.get(), size, scale);
}

std::shared_ptr<platform::Image> ImageResize::cropImageFromFrame(const std::shared_ptr<platform::Image>& image,
                                                                 platform::Rect frame)
{
    // Screen::scale() is 1 on a screen that reports none.
    const double scale = platform::Screen::scale();
    if (!image || !drawable(frame.size, scale))
        return nullptr;
    // Frame points become bitmap pixels: (10, 20, 100, 50) at scale 2 crops (20, 40, 200, 100),
    // which drawn puts back into 100 x 50 points.
    const platform::Rect pixels(frame.x() * scale, frame.y() * scale, frame.width() * scale, frame.height() * scale);
    auto cut = image->cropped(pixels);
    return drawn(cut.get(), frame.size, scale);
}
