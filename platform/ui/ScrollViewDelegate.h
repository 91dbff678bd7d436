#pragma once

namespace platform {

class ScrollView;

// What a scroll view tells its delegate, in this order for a drag that is thrown:
// WillBeginDragging, DidScroll..., DidEndDragging(true), WillBeginDecelerating, DidScroll...,
// DidEndDecelerating. An animated offset change ends with DidEndScrollingAnimation; an offset set
// without animation reports only DidScroll.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging_willDecelerate(ScrollView&, bool /*decelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

}  // namespace platform
