#pragma once

#include "platform/ui/View.h"

namespace platform {

// Shows a picture, filling its bounds as its content mode says (scale to fill by default).
// Takes no touches unless told to.
class ImageView : public View {
public:
    explicit ImageView(Rect frame = {});
    explicit ImageView(ImagePtr image);

    std::string className() const override { return "ImageView"; }

    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr image);
    // Shown instead of image() while highlighted (when set).
    void setHighlightedImage(ImagePtr image);
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted_; }
    const ImagePtr& shownImage() const { return highlighted_ && highlightedImage_ ? highlightedImage_ : image_; }

    // The picture's size in points.
    void sizeToFit() override;
    void draw(Canvas& canvas) override;
    bool coversBoundsOpaquely() const override;

private:
    ImagePtr image_;
    ImagePtr highlightedImage_;
    bool highlighted_ = false;
};

// Draws `image` in `box` the way `mode` says (shared by the controls that show pictures).
void drawImageInMode(Canvas& canvas, const Image& image, Rect box, ContentMode mode, double alpha);

}  // namespace platform
