/*
 * Keeps an ordered list of segments, each holding either a title or an image, and a selected index
 * that is -1 when nothing is selected. The segments are drawn as equal-width slices of the bounds.
 * Inserting and removing segments shifts the selected index so it keeps pointing at the same
 * segment, and every mutator calls setNeedsDisplay so that draw repaints. A touch that ends over
 * an unselected segment selects it through endTracking and sends ValueChanged. Background images
 * are stored per control state, but draw uses only the Normal one.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>

#include "platform/graphics/Canvas.h"
#include "platform/ui/ImageView.h"

namespace platform {

SegmentedControl::SegmentedControl(Rect frame) : Control(frame) { setOpaque(false); }

// The delegating constructor starts with a zero-width frame. Once the segments are inserted, the
// width becomes 60 per title, so three titles give a 180 by 29 frame.
SegmentedControl::SegmentedControl(const std::vector<std::string>& titles) : SegmentedControl(Rect{0, 0, 0, 29})
{
    for (const auto& t : titles)
        insertSegment(t, numberOfSegments());
    setFrame({0, 0, 60.0 * double(titles.size()), 29});
}

void SegmentedControl::insertSegment(const std::string& title, int index)
{
    // An out-of-range index is clamped rather than rejected, so -5 inserts at the front and any
    // index past the end appends.
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, Segment{title, nullptr});
    // The selection follows its segment: with selected_ at 2, inserting at 1 moves it to 3. A
    // selected_ of -1 is never at or above a clamped index, so no selection stays none.
    if (selected_ >= index)
        ++selected_;
    setNeedsDisplay();
}

// Shifts the selection the same way as the title overload. The segment gets an empty title, so
// draw shows only its image.
void SegmentedControl::insertSegment(ImagePtr image, int index)
{
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, Segment{"", std::move(image)});
    if (selected_ >= index)
        ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeSegment(int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    segments_.erase(segments_.begin() + index);
    // Removing the selected segment clears the selection. Removing one before it shifts it down,
    // so selected 3 with segment 1 removed becomes 2.
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments()
{
    segments_.clear();
    selected_ = -1;
    setNeedsDisplay();
}

void SegmentedControl::setTitle(const std::string& title, int segment)
{
    if (segment < 0 || segment >= numberOfSegments())
        return;
    // Replacing the whole Segment drops any image the segment had, just as setImage drops the
    // title.
    segments_[std::size_t(segment)] = Segment{title, nullptr};
    setNeedsDisplay();
}

std::string SegmentedControl::title(int segment) const
{
    return segment >= 0 && segment < numberOfSegments() ? segments_[std::size_t(segment)].title : std::string();
}

void SegmentedControl::setImage(ImagePtr image, int segment)
{
    if (segment < 0 || segment >= numberOfSegments())
        return;
    segments_[std::size_t(segment)] = Segment{"", std::move(image)};
    setNeedsDisplay();
}

ImagePtr SegmentedControl::image(int segment) const
{
    return segment >= 0 && segment < numberOfSegments() ? segments_[std::size_t(segment)].image : nullptr;
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // Any index outside 0..count-1 becomes -1, and no action is sent either way.
    selected_ = index >= 0 && index < numberOfSegments() ? index : -1;
    setNeedsDisplay();
}

void SegmentedControl::setBackgroundImage(ImagePtr image, ControlState state)
{
    // A null image erases the entry for that state, so backgroundImage returns null for it again.
    if (image)
        backgrounds_[state] = std::move(image);
    else
        backgrounds_.erase(state);
    setNeedsDisplay();
}

ImagePtr SegmentedControl::backgroundImage(ControlState state) const
{
    auto it = backgrounds_.find(state);
    return it == backgrounds_.end() ? nullptr : it->second;
}

void SegmentedControl::setTintColor(const Color& c)
{
    tint_ = c;
    setNeedsDisplay();
}

Rect SegmentedControl::rectForSegment(int segment) const
{
    if (segment < 0 || segment >= numberOfSegments())
        return {};
    // The width is split evenly: 300 points across 3 segments gives 100 each, with segment 2
    // spanning x 200 to 300. The count is at least 1 here, because the range check above returns
    // early otherwise.
    double w = bounds().width() / numberOfSegments();
    return {w * segment, 0, w, bounds().height()};
}

int SegmentedControl::segmentAt(Point p) const
{
    for (int i = 0; i < numberOfSegments(); ++i)
        if (rectForSegment(i).contains(p))
            return i;
    return -1;
}

void SegmentedControl::endTracking(const Touch& touch)
{
    int seg = segmentAt(touch.locationIn(this));
    // A touch that ends outside every segment, or on the segment already selected, changes nothing
    // and sends no event.
    if (seg < 0 || seg == selected_)
        return;
    setSelectedSegmentIndex(seg);
    sendActions(ControlEvent::ValueChanged);
}

void SegmentedControl::draw(Canvas& canvas)
{
    if (auto bg = backgroundImage(ControlState::Normal))
        canvas.drawImage(*bg, bounds());
    for (int i = 0; i < numberOfSegments(); ++i) {
        Rect r = rectForSegment(i);
        const Segment& s = segments_[std::size_t(i)];
        // Image segments are stretched over their slice and get no fill, border or title, even
        // when selected.
        if (s.image) {
            drawImageInMode(canvas, *s.image, r, ContentMode::ScaleToFill, 1);
            continue;
        }
        bool on = i == selected_;
        if (on)
            canvas.fillRect(r, tint_);
        canvas.strokeBorder(r, 1, tint_);
        // The selected segment is filled with the tint and its title drawn in white; the others
        // get tint-coloured text over the background.
        TextStyle style{Font::systemFont(13), on ? Color::whiteColor() : tint_, TextAlignment::Center, 1, true};
        canvas.drawText(s.title, r, style);
    }
}

}  // namespace platform
