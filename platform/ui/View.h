#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Transform.h"

namespace platform {

class Canvas;
class GestureRecognizer;
class ViewController;
class Window;
struct AnimationTransaction;

// How a view's content (a picture) fills its bounds.
enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center, TopLeft };

// Which edges and sizes follow the superview when its size changes.
enum AutoresizingMask : unsigned {
    AutoresizeNone = 0,
    AutoresizeFlexibleLeftMargin = 1 << 0,
    AutoresizeFlexibleWidth = 1 << 1,
    AutoresizeFlexibleRightMargin = 1 << 2,
    AutoresizeFlexibleTopMargin = 1 << 3,
    AutoresizeFlexibleHeight = 1 << 4,
    AutoresizeFlexibleBottomMargin = 1 << 5,
};

struct Shadow {
    Color color = Color::black();
    double opacity = 0;  // 0: no shadow
    double radius = 3;
    Size offset{0, -3};
    std::optional<Rect> path;  // in the view's bounds; none: the view's outline
    bool operator==(const Shadow&) const = default;
};

// The values the renderer shows: the model values, or where running animations have them now.
struct ViewPresentation {
    Point center;
    Rect bounds;
    Transform transform;
    double alpha = 1;
    Color backgroundColor;
    Rect frame() const;
};

// A crossfade running on a view: the renderer draws `snapshot` over the view, fading out.
struct ViewTransition {
    ImagePtr snapshot;  // may be null when nothing could take a snapshot
    double progress = 0;
};

// A rectangle of the screen with its subviews. Plain state: every behaviour is testable without a
// window. Subviews are owned by their superview; the superview link is plain.
class View : public Responder, public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // ---- Geometry ----
    // The frame is the bounds size around the centre, with the transform applied.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    const Transform& transform() const { return transform_; }
    void setTransform(const Transform& t);
    unsigned autoresizingMask() const { return autoresizing_; }
    void setAutoresizingMask(unsigned mask) { autoresizing_ = mask; }

    // ---- Appearance ----
    double alpha() const { return alpha_; }
    void setAlpha(double a);
    bool isHidden() const { return hidden_; }
    void setHidden(bool h);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool o) { opaque_ = o; }
    const Color& backgroundColor() const { return background_; }
    void setBackgroundColor(const Color& c);
    // A picture tiled as the background (a "pattern colour"); replaces the solid colour while set.
    const ImagePtr& backgroundPattern() const { return pattern_; }
    void setBackgroundPattern(ImagePtr image);
    bool clipsToBounds() const { return clips_; }
    void setClipsToBounds(bool c);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    const Color& borderColor() const { return borderColor_; }
    void setBorderColor(const Color& c);
    const Shadow& shadow() const { return shadow_; }
    void setShadow(const Shadow& s);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode m);

    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool isUserInteractionEnabled() const { return interaction_; }
    void setUserInteractionEnabled(bool on) { interaction_ = on; }

    // ---- Hierarchy ----
    View* superview() const { return superview_; }
    // Back to front.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // The window this view is in (the view itself when it is one); null when not in a window.
    Window* window() const;
    // Adds on top; a view already elsewhere moves here.
    void addSubview(std::shared_ptr<View> view);
    // At `index` of subviews() (clamped).
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    // Ends this view's animations (and its subviews') unfinished. The superview's reference goes,
    // which may end the view: do not touch `this` afterwards unless you hold it.
    void removeFromSuperview();
    void removeAllSubviews();
    bool isDescendantOf(const View* view) const;  // true for the view itself

    // The first view below this one (depth first, back to front; never this view) with `tag`
    // that is a T.
    template <class T = View>
    std::shared_ptr<T> viewWithTag(int tag) const
    {
        for (const auto& sub : subviews_) {
            if (sub->tag_ == tag)
                if (auto typed = std::dynamic_pointer_cast<T>(sub))
                    return typed;
            if (auto deeper = sub->template viewWithTag<T>(tag))
                return deeper;
        }
        return nullptr;
    }
    // Exact class (not a subclass).
    template <class T>
    bool isMemberOf() const
    {
        return typeid(*this) == typeid(T);
    }
    template <class T>
    bool isKindOf() const
    {
        if constexpr (std::is_base_of_v<T, View>)
            return true;
        else
            return dynamic_cast<const T*>(this) != nullptr;
    }
    // Short class name for finding views and for interface files ("View", "Label", ...).
    virtual std::string className() const { return "View"; }

    // The controller whose root view this is (set by the controller).
    ViewController* viewController() const { return controller_; }
    void setViewController(ViewController* c) { controller_ = c; }

    // ---- Coordinates ----
    // `p` in this view's bounds coordinates, converted into `to`'s (the window's for null).
    Point convertPointTo(Point p, const View* to) const;
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRectTo(const Rect& r, const View* to) const;

    // ---- Touches ----
    // The deepest view under `p` (bounds coordinates) that takes touches; null when none.
    virtual View* hitTest(Point p);
    virtual bool pointInside(Point p) const;
    // Whether touches can reach this view at all: shown, visible enough, interaction on, and not
    // blocked by a running animation.
    bool takesTouches() const;
    Responder* nextResponder() const override;

    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // ---- Layout and drawing ----
    virtual void sizeToFit() {}
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void layoutIfNeeded();
    // Draws the view's own content (not background, border or subviews) in bounds coordinates.
    virtual void draw(Canvas&) {}
    // Whether its background and content cover every point of its bounds with opaque colour, so
    // that what lies beneath it need not be drawn.
    virtual bool coversBoundsOpaquely() const;
    // Marks the screen as changed; the host redraws only after a change.
    void setNeedsDisplay();
    static void markDisplayChanged();
    // Grows with every visible change anywhere in the process.
    static std::uint64_t displayGeneration();

    // ---- Animation state (for the renderer) ----
    ViewPresentation presentation() const;
    bool hasAnimations() const { return !animations_.empty(); }
    // A crossfade of the view's look over `duration` s ("ripple" effects use it too); `done` is
    // called on a later turn with finished true, or false when the view left its superview first.
    void addCrossfadeTransition(double duration, std::function<void(bool finished)> done = {});
    std::optional<ViewTransition> transition() const;
    // Takes a picture of a view for crossfades; installed by the graphics layer.
    static void setSnapshotter(std::function<ImagePtr(const View&)> snapshotter);

protected:
    // Hooks for subclasses.
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void boundsSizeChanged(Size /*old*/) {}
    virtual void willRemoveSubview(View*) {}
    virtual void didAddSubview(View*) {}

private:
    friend class ViewAnimation;
    friend struct AnimationTransaction;

    enum class Property { Center, Bounds, Alpha, Transform, Background };
    using Value = std::array<double, 4>;
    struct Running {
        Property property;
        Value from, to;
        std::shared_ptr<AnimationTransaction> transaction;
    };
    struct Crossfade {
        ImagePtr snapshot;
        double start = 0, duration = 0;
        std::uint64_t timer = 0;
        std::function<void(bool)> done;
    };

    Value modelValue(Property p) const;
    Value presentationValue(Property p) const;
    // Records an animation when an animation block is open; `from` is what is shown now.
    void willChange(Property p, const Value& from);
    void didChange(Property p);
    // Ends running animations; `finished` tells their transactions how they ended.
    void endAnimations(bool finished, const AnimationTransaction* only = nullptr);
    void endAnimationsInTree();
    void detachFromSuperview();
    void propagateWindowChange();
    void resizeSubviews(Size old);

    Point center_;
    Rect bounds_;
    Transform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    bool opaque_ = true;
    Color background_ = Color::clear();
    ImagePtr pattern_;
    bool clips_ = false;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    Shadow shadow_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    int tag_ = 0;
    bool interaction_ = true;
    unsigned autoresizing_ = AutoresizeNone;
    bool needsLayout_ = false;

    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    ViewController* controller_ = nullptr;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::vector<Running> animations_;
    std::optional<Crossfade> crossfade_;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace platform
