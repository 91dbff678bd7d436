#include "platform/services/AppLovinClient.h"

namespace platform {

namespace {
bool& initialized()
{
    static bool on = false;
    return on;
}
}  // namespace

void AppLovinClient::initialize() { initialized() = true; }
bool AppLovinClient::isInitialized() { return initialized(); }
void AppLovinClient::reset() { initialized() = false; }

}  // namespace platform
