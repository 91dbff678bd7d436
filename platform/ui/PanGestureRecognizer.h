#pragma once

#include <deque>

#include "platform/ui/GestureRecognizer.h"

namespace platform {

// A one-finger drag. Begins once the finger has moved kThreshold points; reports the translation
// since the finger went down and the release velocity.
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    static constexpr double kThreshold = 10;

    bool isDiscrete() const override { return false; }
    int minimumTouches() const { return min_; }
    void setMinimumTouches(int n) { min_ = n; }
    int maximumTouches() const { return max_; }
    void setMaximumTouches(int n) { max_ = n; }

    // Movement since the finger went down, in `view`'s coordinate scale (window scale for null).
    Point translationIn(const View* view) const;
    void setTranslation(Point t, const View* view);
    // Points per second over the last moments of the drag.
    Point velocityIn(const View* view) const;

protected:
    void began(const TouchSet& touches) override;
    void moved(const TouchSet& touches) override;
    void ended(const TouchSet& touches) override;
    void reset() override;

private:
    struct Sample {
        Point p;
        double t;
    };
    Point current() const;
    Point toViewScale(Point windowDelta, const View* view) const;

    int min_ = 1;
    int max_ = 1 << 20;
    Point start_;  // window coordinates
    std::deque<Sample> samples_;
};

}  // namespace platform
