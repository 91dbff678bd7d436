#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

class ProgressHUD;

class ProgressHUDDelegate {
public:
    virtual ~ProgressHUDDelegate() = default;
    // The overlay has hidden and left its superview.
    virtual void hudWasHidden(ProgressHUD&) {}
};

enum class ProgressHUDMode { Indeterminate, Determinate, CustomView };

// A notice over a screen: a dark rounded box in the middle of its superview with a circular
// progress indicator (or a custom view) above a label. Shown and hidden with a fade; once hidden it
// leaves its superview by itself. A running task or a pending hide holds the overlay only weakly,
// so nothing ever touches an overlay that has gone.
class ProgressHUD : public View {
public:
    static constexpr double kFadeDuration = 0.3;

    // Covers `superview`'s bounds (add it there yourself).
    explicit ProgressHUD(const View& superview);
    ~ProgressHUD() override;

    std::string className() const override { return "ProgressHUD"; }

    ProgressHUDMode mode() const { return mode_; }
    void setMode(ProgressHUDMode mode);
    const std::string& labelText() const { return label_->text(); }
    void setLabelText(const std::string& text);
    // 0 to 1, for the determinate mode.
    float progress() const { return progress_; }
    void setProgress(float progress);
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view);
    void setDelegate(std::weak_ptr<ProgressHUDDelegate> delegate) { delegate_ = std::move(delegate); }
    void setRemoveFromSuperViewOnHide(bool on) { removeOnHide_ = on; }

    void show(bool animated);
    void hide(bool animated);
    void hide_afterDelay(bool animated, double delay);
    // One step of a task run while the overlay shows: the seconds until the next step, or nullopt
    // when the task is done.
    using TaskStep = std::function<std::optional<double>()>;
    // Shows the overlay and runs the task's steps on the main loop, the first on the next turn;
    // hides (animated like the show) when the task is done.
    void showWhileExecuting(TaskStep step, bool animated);

    bool isShowing() const { return showing_; }
    void layoutSubviews() override;
    void draw(Canvas& canvas) override;

private:
    Rect boxRect() const;
    void runStep(bool animated);
    void finishHide();

    ProgressHUDMode mode_ = ProgressHUDMode::Indeterminate;
    float progress_ = 0;
    std::shared_ptr<Label> label_;
    std::shared_ptr<View> customView_;
    std::weak_ptr<ProgressHUDDelegate> delegate_;
    TaskStep task_;
    bool removeOnHide_ = true;
    bool showing_ = false;
};

}  // namespace platform
