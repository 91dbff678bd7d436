#pragma once

namespace platform {

// Stand-in for the AppLovin ad network's client: initialised at launch with no identifier of its
// own. No network.
class AppLovinClient {
public:
    static void initialize();
    static bool isInitialized();
    static void reset();  // tests
};

}  // namespace platform
