#include "platform/services/AppsfireClient.h"

namespace platform {

namespace {
struct State {
    bool connected = false;
    std::string token;
    std::string secretKey;
    int features = 0;
};
State& state()
{
    static State s;
    return s;
}
}  // namespace

void AppsfireClient::connect(const std::string& token, const std::string& secretKey, int features)
{
    state() = State{true, token, secretKey, features};
}

bool AppsfireClient::isConnected() { return state().connected; }
const std::string& AppsfireClient::token() { return state().token; }
bool AppsfireClient::hasSecretKey() { return !state().secretKey.empty(); }
int AppsfireClient::features() { return state().features; }
void AppsfireClient::reset() { state() = State{}; }

}  // namespace platform
