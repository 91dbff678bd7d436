#pragma once

#include <string>

#include "platform/foundation/Json.h"
#include "platform/foundation/KeychainStore.h"

// One archived object per generic-password item, named by service = account = name.
class Keychain {
public:
    static platform::KeychainStore::Query getKeychainQuery(const std::string& name);
    // Replaces the item's object; failures are ignored.
    static void save_data(const std::string& name, const json& data);
    // The stored object; null when there is no item or its data does not decode.
    static json load(const std::string& name);
    // ("delete" is reserved in C++.)
    static void delete_(const std::string& name);
};
