#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include <plist/plist.h>

#include "platform/foundation/Paths.h"

namespace platform {

namespace {

// Seconds between the Unix epoch and the property-list epoch (2001-01-01 GMT).
constexpr double kPlistEpoch = 978307200.0;
// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxDepth = 256;

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, PlistFree>;

// The file keeps dates as 32-bit seconds from its epoch (1932 to 2069). A date beyond that (a clock
// set far ahead) is stored as the nearest one it can hold, so the rest of the file is still written.
Node makeDate(double unixTime)
{
    if (!std::isfinite(unixTime))
        return nullptr;
    constexpr double kFirst = double(std::numeric_limits<int32_t>::min());
    constexpr double kLast = double(std::numeric_limits<int32_t>::max());
    const double fromEpoch = std::clamp(unixTime - kPlistEpoch, kFirst, kLast);
    const double rel = std::floor(fromEpoch);
    double usec = std::round((fromEpoch - rel) * 1e6);
    if (usec >= 1e6)
        usec = 999999;
    return Node(plist_new_date(int32_t(rel), int32_t(usec)));
}

// A NUL would end the text in the file; only the NULs are dropped, not the value or the file.
std::string withoutNul(const std::string& text)
{
    if (text.find('\0') == std::string::npos)
        return text;
    std::string out = text;
    std::erase(out, '\0');
    return out;
}

Node toNode(const json& v, int depth)
{
    if (depth > kMaxDepth)
        return nullptr;
    switch (v.type()) {
    case json::value_t::boolean:
        return Node(plist_new_bool(v.get<bool>() ? 1 : 0));
    case json::value_t::number_integer:
        return Node(plist_new_uint(static_cast<uint64_t>(v.get<int64_t>())));
    case json::value_t::number_unsigned:
        return Node(plist_new_uint(v.get<uint64_t>()));
    case json::value_t::number_float: {
        double d = v.get<double>();
        return std::isfinite(d) ? Node(plist_new_real(d)) : nullptr;
    }
    case json::value_t::string: {
        return Node(plist_new_string(withoutNul(v.get_ref<const std::string&>()).c_str()));
    }
    case json::value_t::binary: {
        const auto& b = v.get_binary();
        return Node(plist_new_data(reinterpret_cast<const char*>(b.data()), b.size()));
    }
    case json::value_t::array: {
        Node arr(plist_new_array());
        for (const auto& item : v) {
            Node n = toNode(item, depth + 1);
            if (!n)
                return nullptr;
            plist_array_append_item(arr.get(), n.release());
        }
        return arr;
    }
    case json::value_t::object: {
        Node dict(plist_new_dict());
        for (const auto& [key, item] : v.items()) {
            Node n = toNode(item, depth + 1);
            if (!n)
                return nullptr;
            plist_dict_set_item(dict.get(), withoutNul(key).c_str(), n.release());
        }
        return dict;
    }
    default:  // null, discarded
        return nullptr;
    }
}

json fromNode(plist_t node, int depth, std::set<std::string>* dateKeys)
{
    if (!node || depth > kMaxDepth)
        return nullptr;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return b != 0;
    }
    case PLIST_UINT: {
        // Stored as 64 bits; the XML reader keeps negative numbers as their two's complement.
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return static_cast<int64_t>(u);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t len = 0;
        const char* p = plist_get_string_ptr(node, &len);
        return p ? std::string(p, len) : std::string();
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return kPlistEpoch + double(sec) + double(usec) / 1e6;
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* p = plist_get_data_ptr(node, &len);
        json::binary_t bytes;
        if (p)
            bytes.assign(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + len);
        return json::binary(std::move(bytes));
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        return u;
    }
    case PLIST_ARRAY: {
        json arr = json::array();
        uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) {
            json item = fromNode(plist_array_get_item(node, i), depth + 1, nullptr);
            if (item.is_null())
                return nullptr;
            arr.push_back(std::move(item));
        }
        return arr;
    }
    case PLIST_DICT: {
        json obj = json::object();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        if (!it)
            return obj;
        for (;;) {
            char* key = nullptr;
            plist_t val = nullptr;
            plist_dict_next_item(node, it, &key, &val);
            if (!val) {
                free(key);
                break;
            }
            std::string k = key ? key : "";
            free(key);
            json item = fromNode(val, depth + 1, nullptr);
            if (item.is_null()) {
                free(it);
                return nullptr;
            }
            if (dateKeys && plist_get_node_type(val) == PLIST_DATE)
                dateKeys->insert(k);
            obj[k] = std::move(item);
        }
        free(it);
        return obj;
    }
    default:
        return nullptr;
    }
}

std::string nodeToXml(plist_t node)
{
    char* xml = nullptr;
    uint32_t len = 0;
    plist_to_xml(node, &xml, &len);
    std::string out = xml ? std::string(xml, len) : std::string();
    if (xml)
        plist_to_xml_free(xml);
    return out;
}

// The XML reader and the node tree's release both recurse, so a file nested deeper than we
// ever write is refused before it reaches them; and the reader slows far faster than a wide file
// grows, so one with more elements than we ever write is refused too. Both are counted on the
// markup the reader sees: comments, CDATA sections, processing instructions and declarations hide
// nothing from the count.
// Anything whose extent another reader could see differently (a '<' inside a quoted value, a
// processing instruction or a declaration; an unclosed construct; a stray closing tag) is refused.
bool withinLimits(std::string_view xml)
{
    constexpr auto npos = std::string_view::npos;
    int depth = 0;
    std::size_t elements = 0;
    std::size_t i = 0;
    // Moves past the first `end` from `from`; false when there is none or `<` comes first
    // (where `allowLt` is false).
    auto skipTo = [&](std::size_t from, std::string_view end, bool allowLt) {
        const std::size_t e = xml.find(end, from);
        if (e == npos || (!allowLt && xml.substr(from, e - from).find('<') != npos))
            return false;
        i = e + end.size();
        return true;
    };
    while ((i = xml.find('<', i)) != npos) {
        const std::string_view rest = xml.substr(i);
        if (rest.starts_with("<!--")) {
            if (!skipTo(i + 4, "-->", true))
                return false;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            if (!skipTo(i + 9, "]]>", true))
                return false;
            continue;
        }
        if (rest.starts_with("<?")) {
            if (!skipTo(i + 2, "?>", false))
                return false;
            continue;
        }
        if (rest.starts_with("<!")) {  // DOCTYPE; we never write an internal subset
            const std::size_t before = i;
            if (!skipTo(i + 2, ">", false) || xml.substr(before, i - before).find('[') != npos)
                return false;
            continue;
        }
        // An element tag: find its end outside quoted attribute values.
        std::size_t j = i + 1;
        char quote = 0;
        for (; j < xml.size(); ++j) {
            const char c = xml[j];
            if (quote) {
                if (c == quote)
                    quote = 0;
                else if (c == '<')
                    return false;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                return false;
            } else if (c == '>') {
                break;
            }
        }
        if (j >= xml.size())
            return false;
        std::string_view tag = xml.substr(i + 1, j - i - 1);
        const bool closing = tag.starts_with('/');
        if (closing)
            tag.remove_prefix(1);
        const std::size_t nameEnd = tag.find_first_of(" \t\r\n/");
        const std::string_view name = tag.substr(0, nameEnd);
        i = j + 1;
        if (!closing && ++elements > PropertyList::kMaxElements)
            return false;
        if (name != "array" && name != "dict")
            continue;
        if (closing) {
            if (--depth < 0)
                return false;
        } else if (!tag.ends_with('/') && ++depth > kMaxDepth) {
            return false;
        }
    }
    return true;
}

json parseBytes(std::string_view bytes, std::set<std::string>* dateKeys)
{
    if (bytes.empty() || bytes.size() > PropertyList::kMaxFileBytes || !withinLimits(bytes))
        return nullptr;
    plist_t root = nullptr;
    plist_from_xml(bytes.data(), uint32_t(bytes.size()), &root);
    if (!root)
        return nullptr;
    Node owner(root);
    return fromNode(root, 0, dateKeys);
}

json readBytes(const std::string& path, std::set<std::string>* dateKeys)
{
    std::error_code ec;
    if (!files::exists(path))
        return nullptr;
    auto bytes = files::read(path);
    if (!bytes)
        return nullptr;
    return parseBytes(*bytes, dateKeys);
}

}  // namespace

json PropertyList::readFile(const std::string& path) { return readBytes(path, nullptr); }

json PropertyList::readArray(const std::string& path)
{
    json v = readBytes(path, nullptr);
    return v.is_array() ? v : json();
}

json PropertyList::readDictionary(const std::string& path)
{
    json v = readBytes(path, nullptr);
    return v.is_object() ? v : json();
}

json PropertyList::readDictionary(const std::string& path, std::set<std::string>& dateKeys)
{
    std::set<std::string> found;
    json v = readBytes(path, &found);
    if (!v.is_object())
        return nullptr;
    dateKeys = std::move(found);
    return v;
}

bool PropertyList::writeFile(const std::string& path, const json& value, files::Durability durability)
{
    if (!value.is_array() && !value.is_object())
        return false;
    Node root = toNode(value, 0);
    if (!root)
        return false;
    std::string xml = nodeToXml(root.get());
    return !xml.empty() && files::writeAtomically(path, xml, durability);
}

bool PropertyList::writeDictionary(const std::string& path, const json& dict, const std::set<std::string>& dateKeys)
{
    if (!dict.is_object())
        return false;
    Node root(plist_new_dict());
    for (const auto& [key, item] : dict.items()) {
        Node n = dateKeys.count(key) && item.is_number() ? makeDate(item.get<double>()) : toNode(item, 1);
        if (!n)
            return false;
        plist_dict_set_item(root.get(), withoutNul(key).c_str(), n.release());
    }
    std::string xml = nodeToXml(root.get());
    return !xml.empty() && files::writeAtomically(path, xml);
}

std::string PropertyList::toXml(const json& value)
{
    Node root = toNode(value, 0);
    return root ? nodeToXml(root.get()) : std::string();
}

json PropertyList::parse(std::string_view bytes) { return parseBytes(bytes, nullptr); }

}  // namespace platform
