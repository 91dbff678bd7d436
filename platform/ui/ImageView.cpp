/*
 * Displays one of two pictures, switching to the highlighted one while highlighted if that picture
 * is set. Also provides drawImageInMode(), which turns a ContentMode into canvas calls for this
 * view and other controls. Every setter asks for a redraw. sizeToFit() and the image constructor
 * size the frame to the picture, and coversBoundsOpaquely() tells when the drawn picture hides
 * everything within the bounds.
 */
#include "platform/ui/ImageView.h"

#include "platform/graphics/Canvas.h"

namespace platform {

ImageView::ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(ImagePtr image) : ImageView(Rect{}) {
    // A null picture leaves the frame empty.
    if (image)
        setFrame({0, 0, image->size().width, image->size().height});
    setImage(std::move(image));
}

void ImageView::setImage(ImagePtr image)
{
    image_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImagePtr image)
{
    highlightedImage_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool on)
{
    highlighted_ = on;
    setNeedsDisplay();
}

void ImageView::sizeToFit()
{
    // Without a picture, the frame is left unchanged.
    if (image_) {
        Rect f = frame();
        setFrame({f.x(), f.y(), image_->size().width, image_->size().height});
    }
}

// Draws `image` in `box` the way `mode` says; shared by the controls that show pictures.
void drawImageInMode(Canvas& canvas, const Image& image, Rect box, ContentMode mode, double alpha)
{
    switch (mode) {
    case ContentMode::ScaleToFill:
        canvas.drawImage(image, box, ImageScaling::ScaleToFill, alpha);
        break;
    case ContentMode::AspectFit:
        canvas.drawImage(image, box, ImageScaling::AspectFit, alpha);
        break;
    case ContentMode::AspectFill:
        // AspectFill overflows the box on one axis, so the drawing is clipped, and save/restore
        // keeps the clip from reaching later drawing.
        canvas.save();
        canvas.clipTo(box);
        canvas.drawImage(image, box, ImageScaling::AspectFill, alpha);
        canvas.restore();
        break;
    case ContentMode::Center: {
        // Center and TopLeft draw at natural size and may extend past the box.
        Size s = image.size();
        canvas.drawImage(image, {box.midX() - s.width / 2, box.midY() - s.height / 2, s.width, s.height},
                         ImageScaling::ScaleToFill, alpha);
        break;
    }
    case ContentMode::TopLeft: {
        Size s = image.size();
        canvas.drawImage(image, {box.x(), box.y(), s.width, s.height}, ImageScaling::ScaleToFill, alpha);
        break;
    }
    }
}

void ImageView::draw(Canvas& canvas)
{
    if (const auto& img = shownImage())
        drawImageInMode(canvas, *img, bounds(), contentMode(), 1);
}

bool ImageView::coversBoundsOpaquely() const
{
    if (View::coversBoundsOpaquely())
        return true;
    const ImagePtr& img = shownImage();
    // AspectFit, Center and TopLeft can leave parts of the bounds bare, and rounded corners or a
    // transparent picture let what lies beneath show, so any of these rules out full cover.
    const bool fills = contentMode() == ContentMode::ScaleToFill || contentMode() == ContentMode::AspectFill;
    return fills && img && cornerRadius() == 0 && img->isOpaque();
}

}  // namespace platform
