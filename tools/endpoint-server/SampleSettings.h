#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace endpoint {

// The default "data" of the settings and more-apps replies; picture links point at baseUrl. A
// tablet's featured picture is of the tablet's shape.
nlohmann::json sampleSettings(const std::string& baseUrl, bool tablet);

// Store lookup records: the publisher's own record first (clients skip it), then its apps.
nlohmann::json sampleStoreLookup(const std::string& baseUrl);

// The sample apps by index (1-based) for their icons and the featured picture.
std::string sampleAppName(int index);
int sampleAppCount();

}  // namespace endpoint
