#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/ui/Control.h"

namespace platform {

enum class ControlState { Normal, Highlighted, Selected, Disabled };

// A custom button: a background picture stretched over it, a picture and a title centred on it,
// each chosen by state (highlighted, then selected, then disabled, then normal as fallback).
class Button : public Control {
public:
    explicit Button(Rect frame = {});

    std::string className() const override { return "Button"; }

    void setImage(ImagePtr image, ControlState state = ControlState::Normal);
    void setBackgroundImage(ImagePtr image, ControlState state = ControlState::Normal);
    void setTitle(const std::string& title, ControlState state = ControlState::Normal);
    void setTitleColor(const Color& color, ControlState state = ControlState::Normal);
    ImagePtr image(ControlState state) const;
    ImagePtr backgroundImage(ControlState state) const;
    std::string title(ControlState state) const;
    Color titleColor(ControlState state) const;

    // What the button shows in its present state.
    ControlState state() const;
    ImagePtr currentImage() const;
    ImagePtr currentBackgroundImage() const;
    std::string currentTitle() const;
    Color currentTitleColor() const;

    const Font& titleFont() const { return font_; }
    void setTitleFont(const Font& font);
    // Custom buttons dim their picture while pressed.
    bool adjustsImageWhenHighlighted() const { return dims_; }
    void setAdjustsImageWhenHighlighted(bool on) { dims_ = on; }

    void sizeToFit() override;
    void draw(Canvas& canvas) override;

private:
    template <class T>
    std::optional<T> pick(const std::map<ControlState, T>& values) const;

    std::map<ControlState, ImagePtr> images_;
    std::map<ControlState, ImagePtr> backgrounds_;
    std::map<ControlState, std::string> titles_;
    std::map<ControlState, Color> titleColors_;
    Font font_ = Font::boldSystemFont(15);
    bool dims_ = true;
};

}  // namespace platform
