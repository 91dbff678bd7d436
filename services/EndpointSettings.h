#pragma once

#include <string>

// The endpoint's place and key, and the CA bundle trusted for every connection, from the settings
// file ("EndpointHost", "EndpointKey", "TrustedCAFile"). The key is a secret: never log or show it.
class EndpointSettings {
public:
    // Applies the settings every connection needs (the trusted CA bundle). Call once the settings
    // file and its overrides are loaded.
    static void apply();

    // "https://<host>/PHP/SDK/V4/UserSDK/?"
    static std::string url();
    static std::string key();
};
