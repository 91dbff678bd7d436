#pragma once

#include <optional>
#include <string>

namespace platform {

// Generic-password items, each found by service and account. Stand-in for the system keychain:
// one file of mode 0600 per item in a private folder (0700) of the app home, so no other user
// can read an item. Item data is never logged.
class KeychainStore {
public:
    struct Query {
        std::string service;
        std::string account;
    };

    // Adds an item; false when one with this service and account exists or it cannot be stored.
    static bool add(const Query& query, const std::string& data);
    // The data of the matching item; nullopt when there is none (or it cannot be read).
    static std::optional<std::string> copyMatching(const Query& query);
    // Deletes the matching item; false when there was none.
    static bool remove(const Query& query);

    // The private folder of the items (created 0700 on first use).
    static std::string directory();
    // The file of an item (tests check its permissions).
    static std::string itemPath(const Query& query);
};

}  // namespace platform
