#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"

namespace platform {

// The app's resources: the resources folder, the settings file (Info.plist, with overrides)
// and the string table.
class Bundle {
public:
    static Bundle& main();

    // The resources folder: set explicitly, else "resources" next to the executable, else the
    // source tree's resources/ (builds run from the build folder).
    static void setResourceDirectory(const std::string& dir);
    std::string resourceDirectory() const;

    // Path of "<name>.<type>" (type may be empty, or already part of name); nullopt when missing.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type = "") const;

    // Settings-file value; null when missing.
    json infoValue(const std::string& key) const;
    // Settings-file value as text: a text, or a number as its text; "" when missing or of another
    // kind (a list or dictionary is no text, and its JSON must not become a folder name or an id).
    std::string infoString(const std::string& key) const;
    // As infoString, from the bundled settings file alone (no overrides).
    std::string bundledInfoString(const std::string& key) const;
    // Keys of this property-list file replace those of the bundled settings file. It comes from the
    // command line, so only a regular file within the property-list size cap is read; false (with
    // the reason in `why`) otherwise or when it holds no dictionary.
    bool overrideSettings(const std::string& plistPath, std::string* why = nullptr);
    void setInfoValue(const std::string& key, const json& value);  // tests
    // The whole settings dictionary, overrides applied.
    json infoDictionary() const;

    // String-table text for key; "" when the table has no such key.
    std::string localizedString(const std::string& key) const;

    // Forgets overrides, set values and cached files; the next lookup reads the folder again.
    void reload();

private:
    void loadInfo() const;
    void loadStrings() const;
    void loadIndex() const;

    mutable bool infoLoaded_ = false;
    mutable json info_ = json::object();
    json changes_ = json::object();  // overrides and set values, applied over the file
    mutable bool stringsLoaded_ = false;
    mutable std::map<std::string, std::string> strings_;
    mutable bool indexLoaded_ = false;
    mutable std::map<std::string, std::string> index_;  // file name -> path, first found wins
};

// Reads a string table: `"key" = "text";` pairs, C-style comments, escapes \" \\ \n \t \r
// and \Uxxxx. Stops at the first malformed entry, keeping the entries before it.
std::map<std::string, std::string> parseStringTable(std::string_view text);

// Replaces each "%@" in order with the next argument ("%%" gives "%"); never interprets other
// format characters, so a table text can never read or write memory it should not.
std::string formatText(std::string_view text, const std::vector<std::string>& args);

}  // namespace platform
