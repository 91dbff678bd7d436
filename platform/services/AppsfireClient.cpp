/*
 * Keeps the process-wide connection settings, the set of modal ad types marked available and the
 * list of types presented. requestModalAd() presents a full-screen panel from a controller only
 * when the type is available on a connected client and the controller can present now, and it
 * records the type each time.
 */
#include "platform/services/AppsfireClient.h"

#include <set>

#include "platform/services/FullscreenAdView.h"

namespace platform {

namespace {
struct State {
    bool connected = false;
    std::string token;
    std::string secretKey;
    int features = 0;
    std::set<int> available;
    std::vector<int> presented;
};
State& state()
{
    static State s;
    return s;
}
}  // namespace

// Calling again overwrites the token, key and features; the available types and the presented list
// are kept.
void AppsfireClient::connect(const std::string& token, const std::string& secretKey, int features)
{
    State& s = state();
    s.connected = true;
    s.token = token;
    s.secretKey = secretKey;
    s.features = features;
}

bool AppsfireClient::isConnected() { return state().connected; }
const std::string& AppsfireClient::token() { return state().token; }
// Only whether a key is set is exposed, never the key itself.
bool AppsfireClient::hasSecretKey() { return !state().secretKey.empty(); }
int AppsfireClient::features() { return state().features; }

int AppsfireClient::modalAdAvailable(int type)
{
    // Returns 1 or 0. Types marked available before connect() count only once the client is
    // connected.
    return state().connected && state().available.count(type) ? 1 : 0;
}

void AppsfireClient::requestModalAd(int type, const std::shared_ptr<ViewController>& controller)
{
    if (modalAdAvailable(type) != 1 || !controller || !controller->isViewLoaded() ||
        !controller->view()->window() || controller->presentedViewController())
        return;
    // Availability is left as it was, so the same type can be presented again once the controller
    // is free.
    state().presented.push_back(type);
    controller->presentViewController(std::make_shared<FullscreenAdViewController>("Appsfire"), true);
}

const std::vector<int>& AppsfireClient::presentedModalAds() { return state().presented; }

void AppsfireClient::setModalAdAvailable(int type, bool available)
{
    // A set, so marking a type available twice has no extra effect, and one erase makes it
    // unavailable.
    if (available)
        state().available.insert(type);
    else
        state().available.erase(type);
}

void AppsfireClient::reset() { state() = State{}; }

}  // namespace platform
