#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {

class PopoverController;

enum PopoverArrowDirection : unsigned {
    PopoverArrowUp = 1 << 0,
    PopoverArrowDown = 1 << 1,
    PopoverArrowLeft = 1 << 2,
    PopoverArrowRight = 1 << 3,
    PopoverArrowAny = 15,
};

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
};

// A tablet panel that shows a controller's view next to a rect, with an arrow pointing at it.
// While shown its window keeps it alive; a tap anywhere outside it closes it without telling anyone
// and goes no further.
class PopoverController : public std::enable_shared_from_this<PopoverController> {
public:
    static constexpr double kArrowSize = 13;
    static constexpr double kMargin = 10;

    explicit PopoverController(std::shared_ptr<ViewController> content);
    ~PopoverController();

    const std::shared_ptr<ViewController>& contentViewController() const { return content_; }
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size, bool animated = false);
    void setDelegate(std::weak_ptr<PopoverControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<PopoverControllerDelegate> delegate() const { return delegate_.lock(); }

    // `rect` is in `view`'s coordinates; the first allowed arrow direction that fits is used.
    void presentFromRect(const Rect& rect, View* view, unsigned arrows, bool animated);
    void dismiss(bool animated);
    bool isVisible() const { return visible_; }
    PopoverArrowDirection arrowDirection() const { return arrow_; }
    // The panel holding the content (null when not shown).
    std::shared_ptr<View> panel() const { return panel_; }

private:
    class Backdrop;
    class Arrow;
    static Rect arrowFrame(Rect anchor, Rect panel, PopoverArrowDirection direction);
    std::shared_ptr<ViewController> content_;
    Size contentSize_{320, 480};
    std::weak_ptr<PopoverControllerDelegate> delegate_;
    std::weak_ptr<View> backdrop_;
    std::shared_ptr<View> panel_;
    std::shared_ptr<View> arrowView_;
    PopoverArrowDirection arrow_ = PopoverArrowUp;
    bool visible_ = false;
};

}  // namespace platform
