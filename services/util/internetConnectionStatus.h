#pragma once

#include <string>

// The kind of network the default route goes through: "NotReachable", "Carrier" or "WiFi".
std::string internetConnectionStatus();
