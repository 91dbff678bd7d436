/*
 * Wraps one json value in an object tagged with an archiver name and version, and unwraps only
 * text whose tags match exactly. Parsing runs without exceptions, so malformed bytes also come
 * back as null.
 */
#include "platform/foundation/KeyedArchiver.h"

namespace platform {

namespace {
constexpr const char* kArchiverKey = "archiver";
constexpr const char* kArchiverName = "KeyedArchiver";
constexpr const char* kVersionKey = "version";
constexpr int kVersion = 1;
constexpr const char* kRootKey = "root";
}  // namespace

std::string KeyedArchiver::archivedData(const json& root)
{
    json archive = json::object();
    archive[kArchiverKey] = kArchiverName;
    archive[kVersionKey] = kVersion;
    archive[kRootKey] = root;
    return archive.dump(-1, ' ', false, json::error_handler_t::replace);
}

json KeyedArchiver::unarchivedObject(const std::string& data)
{
    json archive = json::parse(data, nullptr, false);
    if (!archive.is_object())
        return nullptr;
    auto name = archive.find(kArchiverKey);
    auto version = archive.find(kVersionKey);
    auto root = archive.find(kRootKey);
    // A different name or any version other than 1 is refused, as is a missing root.
    if (name == archive.end() || *name != kArchiverName || version == archive.end() || *version != kVersion ||
        root == archive.end())
        return nullptr;
    return *root;
}

}  // namespace platform
