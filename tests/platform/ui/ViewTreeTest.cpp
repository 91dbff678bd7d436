/*
 * Tests View's geometry and tree handling without touches or an event loop. It covers how frame,
 * centre, bounds and transform relate, subview order and moves between parents, tag search,
 * converting points between coordinate spaces, autoresizing, and the display generation counter
 * that visible changes raise. Views are built directly or in a Window and checked through their
 * accessors.
 */
#include <gtest/gtest.h>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
// A subclass that adds nothing, used only for typed tag search and exact-type checks.
class Special : public View {
public:
    using View::View;
};
}  // namespace

TEST(ViewTree, FrameFollowsCentreBoundsAndTransform)
{
    View v({10, 20, 100, 50});
    // The centre is the origin plus half the size: (10 + 50, 20 + 25).
    EXPECT_EQ(v.center(), (Point{60, 45}));
    EXPECT_EQ(v.bounds(), (Rect{0, 0, 100, 50}));

    v.setTransform(Transform::scale(2, 2).then(Transform::translation(5, -5)));
    // Scaling by 2 about the centre (60, 45) gives 200x100 at (-40, -5); the translation then
    // moves it by (5, -5) to (-35, -10).
    EXPECT_EQ(v.frame(), (Rect{-35, -10, 200, 100}));
    EXPECT_EQ(v.bounds(), (Rect{0, 0, 100, 50}));  // the transform leaves the bounds alone

    // A frame set under a transform keeps the transform and changes centre and bounds.
    v.setFrame({0, 0, 40, 40});
    EXPECT_EQ(v.frame(), (Rect{0, 0, 40, 40}));
    EXPECT_EQ(v.bounds().size, (Size{20, 20}));
    v.setTransform(Transform::identity());
    EXPECT_EQ(v.frame(), (Rect{5, 15, 20, 20}));
}

TEST(ViewTree, SubviewOrderAndMoves)
{
    auto parent = std::make_shared<View>();
    auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
    parent->addSubview(a);
    parent->addSubview(b);
    // Index 0 puts c behind the others.
    parent->insertSubview(c, 0);
    EXPECT_EQ(parent->subviews(), (std::vector<ViewPtr>{c, a, b}));
    parent->bringSubviewToFront(c.get());
    EXPECT_EQ(parent->subviews(), (std::vector<ViewPtr>{a, b, c}));
    parent->sendSubviewToBack(b.get());
    EXPECT_EQ(parent->subviews(), (std::vector<ViewPtr>{b, a, c}));
    parent->addSubview(b);  // adding again moves it on top
    EXPECT_EQ(parent->subviews(), (std::vector<ViewPtr>{a, c, b}));

    auto other = std::make_shared<View>();
    other->addSubview(a);  // moving to another parent leaves the first
    EXPECT_EQ(parent->subviews(), (std::vector<ViewPtr>{c, b}));
    EXPECT_EQ(a->superview(), other.get());

    std::weak_ptr<View> gone = c;
    c.reset();
    // After c.reset, the parent's subviews hold the last reference, so removing c destroys it, as
    // the expired weak_ptr shows.
    parent->subviews().front()->removeFromSuperview();  // the superview held the last reference
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(parent->subviews(), (std::vector<ViewPtr>{b}));

    parent->addSubview(parent);  // a view cannot contain itself or its ancestors
    b->addSubview(parent);
    // Both calls are refused: parent keeps b, and b gains no child.
    EXPECT_EQ(parent->subviews().size(), 1u);
    EXPECT_TRUE(b->subviews().empty());

    parent->removeAllSubviews();
    EXPECT_TRUE(parent->subviews().empty());
    // Removing all also clears each former child's superview.
    EXPECT_EQ(b->superview(), nullptr);
}

TEST(ViewTree, ViewWithTagIsTypedDepthFirstAndNeverTheViewItself)
{
    auto root = std::make_shared<View>();
    root->setTag(7);
    auto plain = std::make_shared<View>();
    plain->setTag(7);
    auto inner = std::make_shared<Special>();
    inner->setTag(7);
    plain->addSubview(inner);
    root->addSubview(plain);

    // The search starts below the root, so root's own tag 7 is skipped, and plain is met before
    // inner.
    EXPECT_EQ(root->viewWithTag(7), plain);
    // The typed form passes over plain because it is not a Special.
    EXPECT_EQ(root->viewWithTag<Special>(7), inner);
    EXPECT_EQ(inner->viewWithTag(7), nullptr);
    EXPECT_EQ(root->viewWithTag(8), nullptr);

    // isMemberOf needs the exact type; isKindOf also accepts subclasses.
    EXPECT_TRUE(inner->isMemberOf<Special>());
    EXPECT_FALSE(inner->isMemberOf<View>());
    EXPECT_TRUE(inner->isKindOf<View>());
}

TEST(ViewTree, PointConversionThroughScrolledAndScaledViews)
{
    Window window({0, 0, 320, 480});
    auto outer = std::make_shared<View>(Rect{10, 10, 200, 200});
    // A bounds origin of (0, 100) shows outer's content from y 100, so children appear 100 points
    // higher.
    outer->setBounds({0, 100, 200, 200});  // scrolled down by 100
    auto inner = std::make_shared<View>(Rect{20, 120, 50, 50});
    inner->setTransform(Transform::scale(2, 2));
    window.addSubview(outer);
    outer->addSubview(inner);

    // inner's centre (25, 25) sits at outer (45, 145) -> window (55, 55).
    EXPECT_EQ(inner->convertPointTo({25, 25}, nullptr), (Point{55, 55}));
    // Inner's origin is 25 points before its centre, scaled to 50, so it lands at (55 - 50, 55 -
    // 50) = (5, 5).
    EXPECT_EQ(inner->convertPointTo({0, 0}, nullptr), (Point{5, 5}));
    EXPECT_EQ(inner->convertPointFrom({5, 5}, nullptr), (Point{0, 0}));
    // Outer's (0, 100) is window (10, 10), which is 45 before inner's centre (55, 55). Undoing the
    // scale gives 22.5, and 25 - 22.5 = 2.5.
    EXPECT_EQ(outer->convertPointTo({0, 100}, inner.get()), (Point{2.5, 2.5}));
    EXPECT_EQ(inner->window(), &window);
}

TEST(ViewTree, FlexibleSubviewsFollowTheirSuperview)
{
    View parent({0, 0, 100, 100});
    auto fill = std::make_shared<View>(Rect{10, 10, 80, 80});
    fill->setAutoresizingMask(AutoresizeFlexibleWidth | AutoresizeFlexibleHeight);
    auto corner = std::make_shared<View>(Rect{90, 90, 10, 10});
    corner->setAutoresizingMask(AutoresizeFlexibleLeftMargin | AutoresizeFlexibleTopMargin);
    auto fixed = std::make_shared<View>(Rect{0, 0, 10, 10});
    parent.addSubview(fill);
    parent.addSubview(corner);
    parent.addSubview(fixed);
    // The parent grows by 100 in width and 50 in height. fill takes this in its size (80 + 100, 80
    // + 50), corner in its left and top margins (90 + 100, 90 + 50), and fixed, with no mask,
    // stays put.
    parent.setFrame({0, 0, 200, 150});
    EXPECT_EQ(fill->frame(), (Rect{10, 10, 180, 130}));
    EXPECT_EQ(corner->frame(), (Rect{190, 140, 10, 10}));
    EXPECT_EQ(fixed->frame(), (Rect{0, 0, 10, 10}));
}

TEST(ViewTree, VisibleChangesMarkTheDisplay)
{
    View v({0, 0, 10, 10});
    // The counter is read through View rather than v, so each check compares with a reading taken
    // just before.
    auto before = View::displayGeneration();
    v.setTag(3);  // not visible
    EXPECT_EQ(View::displayGeneration(), before);
    v.setAlpha(0.5);
    EXPECT_GT(View::displayGeneration(), before);
    before = View::displayGeneration();
    v.setAlpha(0.5);  // unchanged
    EXPECT_EQ(View::displayGeneration(), before);
}
