#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Json.h"

namespace platform {

// Persistent key-value settings, stored as an XML property list in Library/Preferences/.
// Missing keys read as NO / 0 / nullopt / null. Values of another kind are converted the way
// JsonValue does ("12abc" reads as integer 12, a number as text "12"); nothing throws.
// Changes are written on the main loop's next turn, at normal process exit, or at once by
// synchronize() (dates to whole seconds).
class UserDefaults {
public:
    static UserDefaults& standard();
    // Drops the in-memory state so the next standard() reloads from the app home (tests, restarts).
    static void resetStandard();

    bool boolForKey(const std::string& key) const;
    long long integerForKey(const std::string& key) const;  // text values read as their leading integer
    double doubleForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<double> dateForKey(const std::string& key) const;  // Unix time; only for dates
    json objectForKey(const std::string& key) const;                 // lists, dictionaries, anything (dates as Unix time)
    bool hasKey(const std::string& key) const;

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, long long value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);
    void setDate(const std::string& key, double unixTime);
    // Null removes the key. A value holding a null inside cannot be stored: false, and the
    // key keeps its previous value.
    bool setObject(const std::string& key, const json& value);
    void removeObjectForKey(const std::string& key);

    // Writes to storage; true on success.
    bool synchronize();

    // The file the defaults live in.
    static std::string filePath();

    ~UserDefaults();

private:
    UserDefaults();
    void changed();

    json values_ = json::object();
    std::set<std::string> dateKeys_;
    bool dirty_ = false;
    bool savePending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // lets a queued save see that we went
};

}  // namespace platform
