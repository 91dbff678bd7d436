/*
 * Writes and reads small XML property lists with libplist. writeSettingsFile builds a dictionary,
 * turns it into XML and replaces the target by renaming a fully written temporary file.
 * readPlistString parses a file and returns one string entry. Both functions free each libplist
 * object they create, on every return path.
 */
#include "tools/endpoint-server/SettingsFile.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace endpoint {

bool writeSettingsFile(const std::filesystem::path& file, const std::string& host, const std::string& key,
                       const std::optional<std::filesystem::path>& caFile) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "EndpointHost", plist_new_string(host.c_str()));
    plist_dict_set_item(dict, "EndpointKey", plist_new_string(key.c_str()));
    // With no CA file the key is left out entirely rather than written empty.
    if (caFile) plist_dict_set_item(dict, "TrustedCAFile", plist_new_string(caFile->string().c_str()));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(dict, &xml, &length);
    plist_free(dict);
    if (!xml) return false;
    // The temporary file sits beside the target, with ".tmp" appended, so the rename stays within
    // one directory.
    const std::filesystem::path temp = file.string() + ".tmp";
    bool ok = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(xml, length);
        // The stream state is read right after the write; the file is closed when the block ends,
        // before the rename.
        ok = static_cast<bool>(out);
    }
    plist_to_xml_free(xml);
    std::error_code error;
    // The rename runs only after a good write; if the write or the rename fails, the temporary
    // file stays where it is.
    if (ok) std::filesystem::rename(temp, file, error);
    return ok && !error;
}

std::optional<std::string> readPlistString(const std::filesystem::path& file, const std::string& key) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string xml = bytes.str();
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    // Unparsable XML leaves root null and gives no value. A root that is not a dictionary, or an
    // entry that is missing or not a string, also gives none.
    if (!root) return std::nullopt;
    std::optional<std::string> value;
    if (plist_get_node_type(root) == PLIST_DICT) {
        plist_t item = plist_dict_get_item(root, key.c_str());
        if (item && plist_get_node_type(item) == PLIST_STRING) {
            char* text = nullptr;
            plist_get_string_val(item, &text);
            if (text) value = text;
            free(text);
        }
    }
    plist_free(root);
    return value;
}

}  // namespace endpoint
