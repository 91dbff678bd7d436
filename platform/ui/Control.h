#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

enum class ControlEvent { TouchDown, TouchUpInside, TouchUpOutside, ValueChanged };

// A view that tracks its own touches and sends actions for control events. It keeps the touches
// it gets: they do not go on up the responder chain.
class Control : public View {
public:
    using Action = std::function<void(View* sender)>;

    explicit Control(Rect frame = {});

    std::string className() const override { return "Control"; }

    void addAction(ControlEvent event, Action action);
    void removeAllActions();
    // Calls the actions of `event` in the order they were added.
    void sendActions(ControlEvent event);
    bool hasActions(ControlEvent event) const;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isSelected() const { return selected_; }
    void setSelected(bool on);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    bool isTracking() const { return tracking_; }

    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;

protected:
    // A finger that strays this far outside still counts as inside (as fingers are wide).
    static constexpr double kTouchSlop = 70;
    bool touchInside(const Touch& touch) const;
    virtual void stateChanged() { setNeedsDisplay(); }
    // The touch was lifted inside; the base sends TouchUpInside.
    virtual void endTracking(const Touch& touch);

private:
    std::map<ControlEvent, std::vector<Action>> actions_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
};

}  // namespace platform
