/*
 * Keeps one process-wide record of a video-ad client's configuration, zone statuses and play
 * requests, with no network behind it. configure() clears everything, registers each zone as
 * loading and queues a "not available" callback for each zone. setZoneStatus() updates a known
 * zone and queues its availability callback. Callbacks run later on the main run loop, tagged with
 * callbackOwner so reset() can cancel them before the state is wiped.
 */
#include "platform/services/AdColonyClient.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

struct State {
    bool configured = false;
    std::string appId;
    bool logging = false;
    std::vector<std::string> zoneOrder;
    std::map<std::string, int> zones;
    std::weak_ptr<AdColonyDelegate> delegate;
    std::vector<std::string> plays;
};

State& state()
{
    // Function-local static, built on first use and shared by every static member of
    // AdColonyClient.
    static State s;
    return s;
}

// Callbacks are owned by this tag so reset() can drop the pending ones.
const int callbackOwner = 0;

void tellDelegate(bool available, const std::string& zoneId)
{
    // The callback copies the weak pointer, so it reaches the delegate that was set when it was
    // posted; a destroyed delegate gets nothing.
    std::weak_ptr<AdColonyDelegate> delegate = state().delegate;
    RunLoop::main().post(
        [delegate, available, zoneId] {
            if (auto d = delegate.lock())
                d->zoneAvailabilityChanged(available, zoneId);
        },
        &callbackOwner);
}

}  // namespace

void AdColonyClient::configure(const std::string& appId, const std::vector<std::string>& zoneIds,
                               std::weak_ptr<AdColonyDelegate> delegate, bool logging)
{
    reset();
    State& s = state();
    s.configured = true;
    s.appId = appId;
    s.logging = logging;
    s.delegate = std::move(delegate);
    for (const auto& zone : zoneIds) {
        // emplace leaves an existing entry alone, so a repeated id is kept once, in order of first
        // appearance: {"a","b","a"} gives zoneOrder {"a","b"}.
        if (s.zones.emplace(zone, kZoneStatusLoading).second)
            s.zoneOrder.push_back(zone);
    }
    for (const auto& zone : s.zoneOrder)
        tellDelegate(false, zone);
}

bool AdColonyClient::isConfigured() { return state().configured; }
const std::string& AdColonyClient::appId() { return state().appId; }
bool AdColonyClient::isLogging() { return state().logging; }
std::vector<std::string> AdColonyClient::zoneIds() { return state().zoneOrder; }

int AdColonyClient::zoneStatus(const std::string& zoneId)
{
    auto it = state().zones.find(zoneId);
    return it == state().zones.end() ? kZoneStatusNoZone : it->second;
}

void AdColonyClient::playVideoAd(const std::string& zoneId)
{
    state().plays.push_back(zoneId);
}

const std::vector<std::string>& AdColonyClient::playRequests() { return state().plays; }

void AdColonyClient::setZoneStatus(const std::string& zoneId, int status)
{
    auto it = state().zones.find(zoneId);
    if (it == state().zones.end())
        return;
    it->second = status;
    // Only the active status sends available=true. Off, loading or any other value sends false,
    // and setting the same status again still notifies.
    tellDelegate(status == kZoneStatusActive, zoneId);
}

void AdColonyClient::reset()
{
    // Pending callbacks are cancelled first, so none from the old configuration reaches the old
    // delegate after the state is replaced.
    RunLoop::main().cancelAll(&callbackOwner);
    state() = State{};
}

}  // namespace platform
