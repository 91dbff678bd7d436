/*
 * Finds the app's resources folder and answers three kinds of lookup in it: file paths through a
 * name index, settings from Info.plist with overrides kept apart and applied on each read, and
 * texts from Localizable.strings through a small string-table reader. Each of the three is read on
 * its first use and cached behind its flag. reload clears every flag and cache, and
 * setResourceDirectory calls it so the next lookup reads the new folder. formatText fills table
 * texts by replacing only "%@" and "%%".
 */
#include "platform/foundation/Bundle.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// Empty means no folder was set, so resourceDirectory searches instead.
std::string& explicitDirectory()
{
    static std::string dir;
    return dir;
}

// A folder counts as the resources folder only when it holds a regular file named Info.plist.
bool looksLikeResources(const fs::path& dir)
{
    std::error_code ec;
    return fs::is_regular_file(dir / "Info.plist", ec);
}

// Encodes one code point as one to four UTF-8 bytes, chosen by range. For example, 0xE9 is below
// 0x800, so it becomes 0xC3 0xA9.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Walks the text once with the cursor i_. Each entry is a quoted key, '=', a quoted value and ';',
// with blanks and comments allowed between them.
class TableReader {
public:
    explicit TableReader(std::string_view t) : t_(t) {}

    std::map<std::string, std::string> read()
    {
        std::map<std::string, std::string> out;
        for (;;) {
            skip();
            if (i_ >= t_.size())
                break;
            std::string key, value;
            if (!quoted(key))
                break;
            skip();
            if (!expect('='))
                break;
            skip();
            if (!quoted(value))
                break;
            skip();
            if (!expect(';'))
                break;
            // A repeated key keeps its last value.
            out[key] = value;
        }
        return out;
    }

private:
    // Blanks and comments.
    void skip()
    {
        while (i_ < t_.size()) {
            char c = t_[i_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++i_;
            } else if (t_.substr(i_, 2) == "//") {
                // The newline that ends the comment is left for the next pass, which skips it as a
                // blank.
                while (i_ < t_.size() && t_[i_] != '\n')
                    ++i_;
            } else if (t_.substr(i_, 2) == "/*") {
                auto end = t_.find("*/", i_ + 2);
                i_ = end == std::string_view::npos ? t_.size() : end + 2;
            } else if (t_.substr(i_, 3) == "\xEF\xBB\xBF") {  // byte-order mark
                // A byte-order mark is skipped wherever blanks may stand, not only at the start.
                i_ += 3;
            } else {
                break;
            }
        }
    }

    bool expect(char c)
    {
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    bool quoted(std::string& out)
    {
        if (!expect('"'))
            return false;
        while (i_ < t_.size()) {
            char c = t_[i_++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the very last character leaves the text unterminated, so the entry
            // fails.
            if (i_ >= t_.size())
                return false;
            char e = t_[i_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'U':
            case 'u': {
                std::uint32_t cp = 0;
                // Exactly four hex digits are read, so cp never exceeds 0xFFFF; fewer digits fail
                // the entry.
                for (int k = 0; k < 4; ++k) {
                    if (i_ >= t_.size() || !std::isxdigit(static_cast<unsigned char>(t_[i_])))
                        return false;
                    char h = t_[i_++];
                    cp = cp * 16 + std::uint32_t(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                }
                appendUtf8(out, cp);
                break;
            }
            default: out += e; break;  // \" \\ \' and anything else: the character itself
            }
        }
        // The text ended before a closing quote.
        return false;
    }

    std::string_view t_;
    std::size_t i_ = 0;
};

}  // namespace

std::map<std::string, std::string> parseStringTable(std::string_view text) { return TableReader(text).read(); }

Bundle& Bundle::main()
{
    static Bundle bundle;
    return bundle;
}

void Bundle::setResourceDirectory(const std::string& dir)
{
    explicitDirectory() = dir;
    main().reload();
}

std::string Bundle::resourceDirectory() const
{
    // A folder set explicitly always wins over the search.
    if (!explicitDirectory().empty())
        return explicitDirectory();
    // Beside the program, or in the source tree above a build folder.
    const auto holdsResources = [](const std::string& d) { return looksLikeResources(fs::path(d) / "resources"); };
    if (auto dir = files::programFolderWhere(holdsResources))
        return (fs::path(*dir) / "resources").string();
    if (const char* src = std::getenv("HDW_SOURCE_DIR"); src && *src)
        return files::join(src, "resources");
    // Last resort: a relative path, resolved against the current working directory.
    return "resources";
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const
{
    // Empty names, names containing NUL and absolute paths find nothing.
    if (name.empty() || name.find('\0') != std::string::npos || name.front() == '/')
        return std::nullopt;
    std::string file = name;
    if (!type.empty()) {
        // The suffix is added only when the name lacks it. "Localizable" with "strings" gives
        // "Localizable.strings"; "a.png" with "png" stays "a.png".
        std::string suffix = type.front() == '.' ? type : "." + type;
        if (file.size() < suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            file += suffix;
    }
    // A name with a slash is checked on disk directly and never goes through the index.
    if (file.find('/') != std::string::npos) {
        // A path inside the resources folder; never one that climbs out of it.
        for (const auto& part : fs::path(file))
            if (part == "..")
                return std::nullopt;
        std::string path = files::join(resourceDirectory(), file);
        std::error_code ec;
        return fs::is_regular_file(path, ec) ? std::optional<std::string>(path) : std::nullopt;
    }
    // A plain file name goes through the index, so it may be found in any sub-folder.
    loadIndex();
    auto it = index_.find(file);
    if (it == index_.end())
        return std::nullopt;
    return it->second;
}

void Bundle::loadIndex() const
{
    if (indexLoaded_)
        return;
    // The flag is set before the walk, so a missing folder is not walked again until reload.
    indexLoaded_ = true;
    index_.clear();
    // Files directly in the folder first, then sub-folders in name order.
    std::vector<fs::path> found;
    std::error_code ec;
    fs::path root = resourceDirectory();
    // An error ends the walk and keeps the files found so far.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file(ec))
            found.push_back(it->path());
    }
    auto depth = [&](const fs::path& p) {
        fs::path rel = p.lexically_relative(root);
        return std::distance(rel.begin(), rel.end());
    };
    // Sorts shallower files first, then by path. Because emplace keeps the first path for a name,
    // resources/a.png wins over resources/x/a.png.
    std::sort(found.begin(), found.end(), [&](const fs::path& a, const fs::path& b) {
        auto da = depth(a), db = depth(b);
        return da != db ? da < db : a < b;
    });
    for (const auto& p : found)
        index_.emplace(p.filename().string(), p.string());
}

void Bundle::loadInfo() const
{
    if (infoLoaded_)
        return;
    infoLoaded_ = true;
    json file = PropertyList::readDictionary(files::join(resourceDirectory(), "Info.plist"));
    // A missing file, or one that is not a dictionary, reads as an empty dictionary.
    info_ = file.is_object() ? file : json::object();
}

json Bundle::infoValue(const std::string& key) const
{
    // An override or set value wins even when it is null, and hides the file's value.
    if (auto it = changes_.find(key); it != changes_.end())
        return *it;
    loadInfo();
    return JsonValue::member(info_, key);
}

namespace {
// Booleans, lists and dictionaries all give "".
std::string settingText(const json& v) { return v.is_string() || v.is_number() ? JsonValue::textValue(v) : std::string(); }
}  // namespace

std::string Bundle::infoString(const std::string& key) const { return settingText(infoValue(key)); }

std::string Bundle::bundledInfoString(const std::string& key) const
{
    loadInfo();
    return settingText(JsonValue::member(info_, key));
}

json Bundle::infoDictionary() const
{
    loadInfo();
    json all = info_;
    // A null override removes the key from the result instead of being stored in it.
    for (const auto& [k, v] : changes_.items()) {
        if (v.is_null())
            all.erase(k);
        else
            all[k] = v;
    }
    return all;
}

bool Bundle::overrideSettings(const std::string& plistPath, std::string* why)
{
    auto bytes = files::readRegularFile(plistPath, PropertyList::kMaxFileBytes, why);
    if (!bytes)
        return false;
    json dict = PropertyList::parse(*bytes);
    // A failed read leaves earlier overrides as they were.
    if (!dict.is_object()) {
        if (why)
            *why = "no property-list dictionary";
        return false;
    }
    // Keys are merged over earlier overrides; overrides that this file does not name stay in
    // place.
    for (const auto& [k, v] : dict.items())
        changes_[k] = v;
    return true;
}

void Bundle::setInfoValue(const std::string& key, const json& value) { changes_[key] = value; }

std::string Bundle::localizedString(const std::string& key) const
{
    loadStrings();
    auto it = strings_.find(key);
    return it == strings_.end() ? std::string() : it->second;
}

void Bundle::loadStrings() const
{
    if (stringsLoaded_)
        return;
    stringsLoaded_ = true;
    // Looked up through the index, so a Localizable.strings in a sub-folder is used when none is
    // at the top. A missing file gives an empty table, which stays cached until reload.
    auto path = pathForResource("Localizable", "strings");
    auto text = path ? files::read(*path) : std::nullopt;
    strings_ = text ? parseStringTable(*text) : std::map<std::string, std::string>{};
}

void Bundle::reload()
{
    infoLoaded_ = false;
    info_ = json::object();
    changes_ = json::object();
    stringsLoaded_ = false;
    strings_.clear();
    indexLoaded_ = false;
    index_.clear();
}

std::string formatText(std::string_view text, const std::vector<std::string>& args)
{
    std::string out;
    out.reserve(text.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' before any other character, or at the end, is copied as it is, so "50%d" stays
        // "50%d".
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == '@') {
                // Each "%@" uses up the next argument even when none is left. With {"3"}, "%@ of
                // %@" gives "3 of ".
                if (next < args.size())
                    out += args[next];
                ++next;
                ++i;
                continue;
            }
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace platform
