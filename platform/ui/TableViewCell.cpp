/*
 * A row view with a content view that autoresizes with it, plus text, detail and image views that
 * are made on first request and framed by layoutLabels. The background and selected-background
 * views sit behind the content. placeBackgrounds reorders and shows or hides them whenever the
 * selected or highlighted state changes. Touches highlight the cell only while its superview is a
 * TableView, and a touch that ends inside the bounds reports the tap to that table.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace platform {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier))
{
    setBackgroundColor(Color::whiteColor());
    // The content view starts at the 320 by 44 default size and then follows the cell's size
    // through its autoresizing mask.
    content_ = std::make_shared<View>(bounds());
    content_->setAutoresizingMask(AutoresizeFlexibleWidth | AutoresizeFlexibleHeight);
    addSubview(content_);
}

std::shared_ptr<Label> TableViewCell::textLabel()
{
    if (!text_) {
        text_ = std::make_shared<Label>();
        text_->setFont(Font::boldSystemFont(18));
        content_->addSubview(text_);
        // Each lazy creation re-runs layoutLabels so the new view gets a frame that fits around
        // the views already there.
        layoutLabels();
    }
    return text_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel()
{
    // Default-style cells never get a detail label; every call returns null.
    if (style_ != TableViewCellStyle::Subtitle)
        return nullptr;
    if (!detail_) {
        detail_ = std::make_shared<Label>();
        detail_->setFont(Font::systemFont(14));
        detail_->setTextColor(Color::gray());
        content_->addSubview(detail_);
        layoutLabels();
    }
    return detail_;
}

std::shared_ptr<ImageView> TableViewCell::imageView()
{
    if (!image_) {
        image_ = std::make_shared<ImageView>();
        content_->addSubview(image_);
        layoutLabels();
    }
    return image_;
}

void TableViewCell::layoutLabels()
{
    Rect b = bounds();
    double x = 10;
    // The image view takes space only once it holds an image, at the image's own size and centred
    // vertically. A 30-wide image in a 320-wide cell starts text at x 50 with width 260.
    if (image_ && image_->image()) {
        Size s = image_->image()->size();
        image_->setFrame({x, (b.height() - s.height) / 2, s.width, s.height});
        x += s.width + 10;
    }
    double w = std::max(0.0, b.width() - x - 10);
    // With a detail label, the title takes 55% of the height from y 2 and the detail takes the 40%
    // below it. In a 44-high cell the title is 24.2 high and the detail starts at 24.2, 17.6 high.
    if (detail_) {
        if (text_)
            text_->setFrame({x, 2, w, b.height() * 0.55});
        detail_->setFrame({x, b.height() * 0.55, w, b.height() * 0.4});
    } else if (text_) {
        text_->setFrame({x, 0, w, b.height()});
    }
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    // The old view is detached before it is replaced; passing null just removes it.
    if (background_)
        background_->removeFromSuperview();
    background_ = std::move(view);
    placeBackgrounds();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    if (selectedBackground_)
        selectedBackground_->removeFromSuperview();
    selectedBackground_ = std::move(view);
    placeBackgrounds();
}

void TableViewCell::placeBackgrounds()
{
    // Order from the back: background, selected background, content, then the cell's own
    // subviews.
    if (selectedBackground_) {
        selectedBackground_->setFrame(bounds());
        // Both views are inserted at index 0, selected background first, so the plain background
        // ends up at the back with the selected one above it.
        insertSubview(selectedBackground_, 0);
        selectedBackground_->setHidden(!(selected_ || highlighted_));
    }
    if (background_) {
        background_->setFrame(bounds());
        insertSubview(background_, 0);
        // The plain background hides only when a selected background exists to replace it; without
        // one, it stays visible while the cell is selected.
        background_->setHidden(selectedBackground_ && (selected_ || highlighted_));
    }
}

void TableViewCell::setSelected(bool on)
{
    selected_ = on;
    placeBackgrounds();
}

void TableViewCell::setHighlighted(bool on)
{
    highlighted_ = on;
    placeBackgrounds();
}

// Backgrounds have no autoresizing mask set here, so they are refit by hand, and the labels are
// re-laid out for the new size.
void TableViewCell::boundsSizeChanged(Size)
{
    if (background_)
        background_->setFrame(bounds());
    if (selectedBackground_)
        selectedBackground_->setFrame(bounds());
    layoutLabels();
}

// Only a direct TableView superview counts; anywhere else the cell neither highlights nor reports
// taps.
TableView* TableViewCell::table() const { return dynamic_cast<TableView*>(superview()); }

void TableViewCell::touchesBegan(const TouchSet&)
{
    if (table())
        setHighlighted(true);
}

void TableViewCell::touchesEnded(const TouchSet& touches)
{
    setHighlighted(false);
    TableView* t = table();
    // Only the first touch in the set is checked. A touch lifted outside the cell removes the
    // highlight without selecting the row.
    if (t && !touches.empty() && bounds().contains(touches.front()->locationIn(this)))
        t->cellWasTapped(this);
}

void TableViewCell::touchesCancelled(const TouchSet&) { setHighlighted(false); }

}  // namespace platform
