#pragma once

#include <exception>
#include <map>
#include <memory>
#include <string>

#include "platform/services/AnalyticsTracker.h"

namespace platform {

// The analytics service: its settings and its trackers. One per process.
class Analytics {
public:
    static Analytics& shared();

    // Records an "exception" hit on the default tracker when the process ends through an uncaught
    // exception, then ends as it would have.
    void setTrackUncaughtExceptions(bool on);
    bool tracksUncaughtExceptions() const { return trackExceptions_; }
    // Seconds between uploads. The stand-in writes every hit at once, so this is only kept.
    void setDispatchInterval(double seconds) { dispatchInterval_ = seconds; }
    double dispatchInterval() const { return dispatchInterval_; }

    // The tracker of `trackingId` (the same object for the same id); the first one made becomes
    // the default tracker.
    std::shared_ptr<AnalyticsTracker> trackerWithTrackingId(const std::string& trackingId);
    // Null until a tracker was made.
    std::shared_ptr<AnalyticsTracker> defaultTracker() const { return default_; }

    // Tests: forgets trackers and settings.
    void reset();

private:
    Analytics() = default;

    bool trackExceptions_ = false;
    double dispatchInterval_ = 0;
    std::map<std::string, std::shared_ptr<AnalyticsTracker>> trackers_;
    std::shared_ptr<AnalyticsTracker> default_;
};

}  // namespace platform
