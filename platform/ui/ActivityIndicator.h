#pragma once

#include <cstdint>

#include "platform/ui/View.h"

namespace platform {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

// A spinning wheel. Its size comes from its style: 37x37 for the large one, 20x20 otherwise.
// Hidden whenever it is stopped, unless hidesWhenStopped is off.
class ActivityIndicator : public View {
public:
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    ~ActivityIndicator() override;

    std::string className() const override { return "ActivityIndicator"; }

    static Size sizeFor(ActivityIndicatorStyle style);
    ActivityIndicatorStyle style() const { return style_; }
    // Changes the style and with it the size (around the same centre).
    void setStyle(ActivityIndicatorStyle style);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool on);

    void draw(Canvas& canvas) override;

private:
    static constexpr double kStepSeconds = 1.0 / 12;  // one spoke of twelve per step

    ActivityIndicatorStyle style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    std::uint64_t timer_ = 0;
    int step_ = 0;
};

}  // namespace platform
