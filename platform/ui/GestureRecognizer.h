#pragma once

#include <functional>
#include <vector>

#include "platform/ui/Touch.h"

namespace platform {

class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

// Watches the touches that reach its view (or the view's subviews) and calls its actions when it
// recognises its gesture. Discrete gestures (taps) act once, at Ended; continuous ones (pans) act
// at Began, Changed and Ended or Cancelled. While touches go to recognisers, the first one that
// recognises wins the touch; with cancelsTouchesInView the hit view then gets touchesCancelled.
class GestureRecognizer {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer() = default;

    void addAction(Action action);
    GestureState state() const { return state_; }
    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool on) { cancelsTouches_ = on; }
    // Asked before a gesture begins; false makes it fail.
    void setShouldBegin(std::function<bool(GestureRecognizer&)> pred) { shouldBegin_ = std::move(pred); }

    // Where the gesture is (the centroid of its touches), in `view`'s coordinates.
    Point locationIn(const View* view) const;
    int numberOfTouches() const { return int(touches_.size()); }
    // True for gestures that act once.
    virtual bool isDiscrete() const { return true; }

    // ---- Driven by the window ----
    void attach(View* view) { view_ = view; }
    void deliverBegan(const TouchSet& touches);
    void deliverMoved(const TouchSet& touches);
    void deliverEnded(const TouchSet& touches);
    void deliverCancelled(const TouchSet& touches);
    // Makes a recogniser that lost the touch to another one fail (or cancel, when it had begun).
    void lose();
    // Back to Possible once its touches are over.
    void resetIfFinished();
    bool hasRecognized() const;

protected:
    virtual void began(const TouchSet&) {}
    virtual void moved(const TouchSet&) {}
    virtual void ended(const TouchSet&) {}
    virtual void cancelled(const TouchSet&);
    virtual void reset() {}
    // Moves to `s`, firing the actions where the state calls for it. Returns false when a start
    // was refused (the recogniser has failed then).
    bool setState(GestureState s);

    const TouchSet& touches() const { return touches_; }

private:
    void fire();

    std::vector<Action> actions_;
    GestureState state_ = GestureState::Possible;
    View* view_ = nullptr;
    bool enabled_ = true;
    bool cancelsTouches_ = true;
    std::function<bool(GestureRecognizer&)> shouldBegin_;
    TouchSet touches_;
};

}  // namespace platform
