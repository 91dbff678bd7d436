#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"

namespace platform {

// XML property-list files seen as json values.
//
// plist -> json: dictionary -> object, array -> array, string -> text, integer -> number,
// real -> number, boolean -> bool, date -> Unix time (number), data -> binary, uid -> number.
// json -> plist: the reverse; null has no plist form, so a value holding a null anywhere
// cannot be written. NUL characters are left out of texts and keys, and dates beyond the
// file's range (1932 to 2069) are stored as its nearest one, so one such value never costs
// the whole file.
class PropertyList {
public:
    // The file's top-level value; null when the file is missing or not a property list.
    static json readFile(const std::string& path);
    // The file's array / dictionary; null when missing, damaged or of another kind.
    static json readArray(const std::string& path);
    static json readDictionary(const std::string& path);
    // As readDictionary; also names the top-level keys that held dates.
    static json readDictionary(const std::string& path, std::set<std::string>& dateKeys);

    // Writes an array or dictionary as XML through a temporary file and a rename. False (and
    // the old file untouched) for any other top-level kind or a value holding a null.
    static bool writeFile(const std::string& path, const json& value,
                          files::Durability durability = files::Durability::Synced);
    // Writes a dictionary whose listed top-level keys hold Unix times to be stored as dates.
    static bool writeDictionary(const std::string& path, const json& dict, const std::set<std::string>& dateKeys);

    // XML text of any value that has a plist form; "" when it has none.
    static std::string toXml(const json& value);
    // Parses XML property-list text; null when it is not one (or is nested absurdly deep, or
    // holds more than kMaxElements elements).
    static json parse(std::string_view bytes);

    // Largest file read (a corrupt or hostile file is refused, not loaded whole).
    static constexpr std::size_t kMaxFileBytes = 64u << 20;
    // Far more elements than any file we write holds (the longest cached list has a few thousand).
    static constexpr std::size_t kMaxElements = 100'000;
};

}  // namespace platform
