#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace platform {

// Persistent key-value settings, stored as an XML property list in Library/Preferences/.
// Missing keys read as NO / 0 / nullopt / null.
class UserDefaults {
public:
    static UserDefaults& standard();
    // Drops the in-memory state so the next standard() reloads from the app home (tests, restarts).
    static void resetStandard();

    bool boolForKey(const std::string& key) const;
    long long integerForKey(const std::string& key) const;  // text values read as their leading integer
    double doubleForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<double> dateForKey(const std::string& key) const;  // Unix time
    json objectForKey(const std::string& key) const;                 // lists, dictionaries, anything
    bool hasKey(const std::string& key) const;

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, long long value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);
    void setDate(const std::string& key, double unixTime);
    void setObject(const std::string& key, const json& value);  // null removes the key
    void removeObjectForKey(const std::string& key);

    // Writes to storage; true on success.
    bool synchronize();
};

}  // namespace platform
