#pragma once

#include <string>

namespace platform {

// Stand-in for the RevMob ad network's client: the session the app starts at launch. No network.
class RevMobClient {
public:
    // Starts the session for the app id; a second start replaces the id.
    static void startSession(const std::string& appId);
    static bool isStarted();
    static const std::string& appId();
    static void reset();  // tests
};

}  // namespace platform
