#pragma once

#include <memory>

#include "platform/foundation/Geometry.h"
#include "platform/graphics/Image.h"

// Scaling and cropping of pictures, drawn at the main screen's scale.
class ImageResize {
public:
    // A new picture of `size` points with the source stretched to fill it; null for no source or
    // an empty or too large size.
    static std::shared_ptr<platform::Image> resizedImageWithSize(const std::shared_ptr<platform::Image>& image,
                                                                 platform::Size size);
    // The bitmap pixels inside `frame` times the screen's scale, as a picture of the frame's size in
    // points. A frame reaching past the source keeps the part inside it, stretched; one wholly
    // outside gives a transparent picture. Null for no source or an empty or too large frame.
    static std::shared_ptr<platform::Image> cropImageFromFrame(const std::shared_ptr<platform::Image>& image,
                                                               platform::Rect frame);
};
