#pragma once

#include <string>

#include "platform/foundation/Json.h"

// The cache folder Library/Caches/<display name>/ and the property-list files in it, which carry
// the server's settings to the advertising screens.
class ReadNWrite {
public:
    // The Caches directory (the cache folder's parent).
    static std::string getPath();
    // Creates Caches/<name> when nothing is there yet; no intermediate folders, errors ignored.
    static void folderCreateOnDocumentDirecotoryWithName(const std::string& name);
    // Writes an array or dictionary atomically to the cache folder; a missing folder or a value a
    // property list cannot hold leaves the old file as it was.
    static void writeToDucumentDirectory(const std::string& fileName, const json& object);
    // The file's array, or null when it is missing or holds no array.
    static json readFromDoucmentDirectory(const std::string& fileName);

    // The cache folder's name: the display name, or the bundled one when an override made it
    // something that is not a single folder name ("", ".", "..", with "/" or NUL) or a name of the
    // store's files beside it ("RUVuziveziv.sqlite", "RUVuziveziv.sqlite-journal", ...).
    static std::string cacheFolderName();
    // Caches/<cacheFolderName()>.
    static std::string cacheFolderPath();
    // Where a cache file lives; the name goes through safeFileName first.
    static std::string cacheFilePath(const std::string& fileName);
    // Names come from the server (app and category names), so they must never reach outside the
    // cache folder: a plain name is kept; an empty or over-long one, or one with "/", "..", a
    // leading dot or control characters becomes ".name-<sha256 hex>". Plain names never start with a
    // dot, so the two kinds cannot collide.
    static std::string safeFileName(const std::string& name);

    static constexpr std::size_t kMaxPlainNameBytes = 128;
};
