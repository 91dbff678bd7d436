/*
 * Holds the process-wide analytics settings and one tracker per tracking id. It can hook process
 * termination to record a fatal exception hit on the default tracker, then passes control to the
 * terminate handler installed before it and aborts.
 */
#include "platform/services/Analytics.h"

#include <cstdlib>

namespace platform {

namespace {

std::terminate_handler previousHandler = nullptr;
bool handlerInstalled = false;

// Runs as the terminate handler. Rethrowing the current exception is how its message is read; a
// non-std exception, or a terminate with no exception, keeps the generic text.
void recordUncaughtException()
{
    Analytics& analytics = Analytics::shared();
    if (analytics.tracksUncaughtExceptions() && analytics.defaultTracker()) {
        std::string what = "uncaught exception";
        if (auto current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
        }
        analytics.defaultTracker()->sendException(what, true);
    }
    // The earlier handler runs after the hit is written; abort() follows in case that handler
    // returns.
    if (previousHandler)
        previousHandler();
    std::abort();
}

}  // namespace

Analytics& Analytics::shared()
{
    static Analytics analytics;
    return analytics;
}

void Analytics::setTrackUncaughtExceptions(bool on)
{
    trackExceptions_ = on;
    if (on && !handlerInstalled) {
        // Installed at most once per process. Turning tracking off only clears the flag, so the
        // handler stays and checks tracksUncaughtExceptions() on each run.
        previousHandler = std::set_terminate(recordUncaughtException);
        handlerInstalled = true;
    }
}

std::shared_ptr<AnalyticsTracker> Analytics::trackerWithTrackingId(const std::string& trackingId)
{
    // operator[] inserts an empty slot for a new id, which is filled at once, so the same id
    // always returns the same tracker until reset().
    auto& tracker = trackers_[trackingId];
    if (!tracker)
        tracker = std::make_shared<AnalyticsTracker>(trackingId);
    if (!default_)
        default_ = tracker;
    return tracker;
}

void Analytics::reset()
{
    // The terminate handler stays installed; only the flag is cleared.
    trackExceptions_ = false;
    dispatchInterval_ = 0;
    trackers_.clear();
    default_.reset();
}

}  // namespace platform
