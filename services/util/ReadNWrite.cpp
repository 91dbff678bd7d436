/*
 * Keeps cache files under the Caches directory in a folder named after the app. The folder name
 * comes from the bundle's display name once it is checked against the store's file names, and each
 * file name from callers goes through safeFileName, so cacheFilePath yields a name directly inside
 * that folder. Reads and writes go through the platform's property-list helpers.
 */
#include "services/util/ReadNWrite.h"

#include <string_view>

#include <openssl/evp.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

namespace {

// The store lies in the Caches folder too, and so does everything SQLite and the start-up checks keep
// beside it ("-journal", "-wal", ".damaged", write temporaries): all named after it. A folder of such
// a name would break the store, or never be made.
constexpr std::string_view kStoreFileName = "RUVuziveziv.sqlite";

bool isCacheFolderName(const std::string& name)
{
    return platform::files::isSingleName(name) && !name.starts_with(kStoreFileName);
}

bool isPlainName(const std::string& name)
{
    // The length cap is in bytes, not characters; bytes of 0x80 and above pass, so UTF-8 names are
    // kept as they are.
    if (name.empty() || name.size() > ReadNWrite::kMaxPlainNameBytes || name.front() == '.')
        return false;
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// Lowercase hex of the SHA-256 digest: 32 bytes give 64 characters; if hashing fails the text is
// "0", so the name becomes ".name-0".
std::string sha256Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr))
        return "0";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

}  // namespace

std::string ReadNWrite::getPath()
{
    return platform::AppHome::cachesDirectory();
}

void ReadNWrite::folderCreateOnDocumentDirecotoryWithName(const std::string& name)
{
    const std::string path = platform::files::join(getPath(), name);
    // Only an absent path is created; an existing file or folder of that name is left alone.
    if (!platform::files::exists(path))
        platform::files::createDirectory(path);
}

void ReadNWrite::writeToDucumentDirectory(const std::string& fileName, const json& object)
{
    // A cache: fetched again when missing.
    platform::PropertyList::writeFile(cacheFilePath(fileName), object, platform::files::Durability::Unsynced);
}

json ReadNWrite::readFromDoucmentDirectory(const std::string& fileName)
{
    return platform::PropertyList::readArray(cacheFilePath(fileName));
}

std::string ReadNWrite::cacheFolderName()
{
    const auto& bundle = platform::Bundle::main();
    // The possibly overridden display name is tried first, then the one shipped in the bundle; the
    // first that passes isCacheFolderName wins.
    for (const std::string& name : {bundle.infoString("CFBundleDisplayName"), bundle.bundledInfoString("CFBundleDisplayName")})
        if (isCacheFolderName(name))
            return name;
    // Used when neither display name is a usable folder name.
    return "HD Wallpapers";
}

std::string ReadNWrite::cacheFolderPath()
{
    return platform::files::join(getPath(), cacheFolderName());
}

std::string ReadNWrite::cacheFilePath(const std::string& fileName)
{
    // "a/b" contains "/", so it becomes Caches/<folder>/.name-<64 hex digits>.
    return platform::files::join(cacheFolderPath(), safeFileName(fileName));
}

std::string ReadNWrite::safeFileName(const std::string& name)
{
    return isPlainName(name) ? name : ".name-" + sha256Hex(name);
}
