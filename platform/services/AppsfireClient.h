#pragma once

#include <string>

namespace platform {

// Stand-in for the Appsfire ad network's client: the connection the app makes at launch with its
// token, secret key and feature set. No network.
class AppsfireClient {
public:
    static void connect(const std::string& token, const std::string& secretKey, int features);
    static bool isConnected();
    static const std::string& token();
    static bool hasSecretKey();
    static int features();
    static void reset();  // tests
};

}  // namespace platform
