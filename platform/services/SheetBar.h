#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

// The bar at the top of the stand-in sheets: a title with a text button on each side.
class SheetBar : public View {
public:
    static constexpr double kHeight = 44;

    SheetBar(double width, const std::string& title, const std::string& left, const std::string& right);

    std::string className() const override { return "SheetBar"; }

    const std::shared_ptr<Label>& titleLabel() const { return title_; }
    const std::shared_ptr<Button>& leftButton() const { return left_; }
    // Null when the bar has no right button.
    const std::shared_ptr<Button>& rightButton() const { return right_; }

private:
    std::shared_ptr<Label> title_;
    std::shared_ptr<Button> left_;
    std::shared_ptr<Button> right_;
};

}  // namespace platform
