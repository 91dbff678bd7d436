#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace platform {

// Shows a part of a larger content area; the content offset is the bounds origin. Drags scroll
// it, a thrown drag decelerates (to a page boundary when paging, a page being the frame size),
// and everything moves on the run loop's clock. Its subviews are only the views added to it.
class ScrollView : public View {
public:
    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;

    std::string className() const override { return "ScrollView"; }

    Size contentSize() const { return contentSize_; }
    // A smaller content pulls the offset back to its end (reporting DidScroll).
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    // Without animation the offset changes at once and only DidScroll is reported (a running
    // scroll animation or deceleration stops silently). Animated, it moves there and reports
    // DidEndScrollingAnimation on the turn it arrives; nothing when it is there already.
    void setContentOffset(Point offset, bool animated = false);
    // Scrolls as little as needed to show `rect` (content coordinates).
    void scrollRectToVisible(const Rect& rect, bool animated);
    // The largest offset the content allows (never negative).
    Point maximumOffset() const;

    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceV_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceV_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceH_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceH_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool showsHorizontalScrollIndicator() const { return showsH_; }
    void setShowsHorizontalScrollIndicator(bool on) { showsH_ = on; }
    bool showsVerticalScrollIndicator() const { return showsV_; }
    void setShowsVerticalScrollIndicator(bool on) { showsV_ = on; }

    // Not kept alive by the scroll view.
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return motion_ == Motion::Decelerating; }
    bool isScrollAnimating() const { return motion_ == Motion::Animating; }
    PanGestureRecognizer& panGestureRecognizer() { return *pan_; }

    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kPagingDuration = 0.3;
    static constexpr double kFrameInterval = 1.0 / 60;

protected:
    // The offset moved (any way); subclasses lay out what became visible.
    virtual void offsetChanged() {}

private:
    class DragRecognizer;
    enum class Motion { None, Animating, Decelerating };

    bool canScrollX() const;
    bool canScrollY() const;
    void moveTo(Point offset);
    void startMotion(Point target, double duration, Motion kind);
    void stopMotion();
    void step();
    void dragChanged();
    void dragEnded(bool cancelled);
    void touchWentDown();
    void touchLiftedWithoutDrag();
    Point settleTarget(Point velocity) const;

    Size contentSize_;
    bool paging_ = false;
    bool bounces_ = true;
    bool alwaysBounceV_ = false;
    bool alwaysBounceH_ = false;
    bool scrollEnabled_ = true;
    bool showsH_ = true;
    bool showsV_ = true;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<PanGestureRecognizer> pan_;

    bool dragging_ = false;
    bool stoppedByTouch_ = false;
    Point dragStart_;
    Motion motion_ = Motion::None;
    Point from_, to_;
    double motionStart_ = 0, motionDuration_ = 0;
    std::uint64_t timer_ = 0;
};

}  // namespace platform
