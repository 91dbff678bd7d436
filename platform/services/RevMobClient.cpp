/*
 * Keeps the single RevMob session in a function-local static that start, the getters and reset all
 * share; reset brings back "not started" with an empty id.
 */
#include "platform/services/RevMobClient.h"

namespace platform {

namespace {
struct State {
    bool started = false;
    std::string appId;
};
State& state()
{
    static State s;
    return s;
}
}  // namespace

void RevMobClient::startSession(const std::string& appId)
{
    state().started = true;
    state().appId = appId;
}

bool RevMobClient::isStarted() { return state().started; }
const std::string& RevMobClient::appId() { return state().appId; }
void RevMobClient::reset() { state() = State{}; }

}  // namespace platform
