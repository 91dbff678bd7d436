#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace platform {

// A single one-finger tap: recognised when the finger lifts within kMaxMovement points of where it
// went down, no later than kMaxDuration seconds after.
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    static constexpr double kMaxMovement = 10;
    static constexpr double kMaxDuration = 0.75;

protected:
    void began(const TouchSet& touches) override;
    void moved(const TouchSet& touches) override;
    void ended(const TouchSet& touches) override;

private:
    Point start_;
    double startTime_ = 0;
};

}  // namespace platform
