#pragma once

#include <string>

#include "platform/foundation/Json.h"

namespace platform {

// Turns one object into bytes and back, for storing it as item data (a keychain item).
class KeyedArchiver {
public:
    static std::string archivedData(const json& root);
    // The archived object; null when the bytes are not an archive of ours.
    static json unarchivedObject(const std::string& data);
};

}  // namespace platform
