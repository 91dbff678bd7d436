#pragma once

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"

namespace platform {

// A row of equally wide segments, each with a title or a picture; one (or none, -1) is selected.
// A tap on a segment selects it and sends ValueChanged; selecting from code sends nothing.
class SegmentedControl : public Control {
public:
    explicit SegmentedControl(Rect frame = {});
    explicit SegmentedControl(const std::vector<std::string>& titles);

    std::string className() const override { return "SegmentedControl"; }

    int numberOfSegments() const { return int(segments_.size()); }
    void insertSegment(const std::string& title, int index);
    void insertSegment(ImagePtr image, int index);
    void removeSegment(int index);
    void removeAllSegments();
    void setTitle(const std::string& title, int segment);
    std::string title(int segment) const;
    void setImage(ImagePtr image, int segment);
    ImagePtr image(int segment) const;

    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);

    void setBackgroundImage(ImagePtr image, ControlState state = ControlState::Normal);
    ImagePtr backgroundImage(ControlState state = ControlState::Normal) const;
    void setTintColor(const Color& c);

    // The segment under a point in the control's coordinates; -1 when none.
    int segmentAt(Point p) const;
    Rect rectForSegment(int segment) const;

    void draw(Canvas& canvas) override;

protected:
    void endTracking(const Touch& touch) override;

private:
    struct Segment {
        std::string title;
        ImagePtr image;
    };
    std::vector<Segment> segments_;
    int selected_ = -1;
    std::map<ControlState, ImagePtr> backgrounds_;
    Color tint_ = Color::rgba(0.0, 0.48, 1.0);
};

}  // namespace platform
