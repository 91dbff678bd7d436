/*
 * Stores each keychain item as its own file named by a hash of service and account, inside a
 * folder that must be a directory owned by the effective user with mode 0700. add writes a
 * temporary file and renames it into place, copyMatching reads the file whole, and remove unlinks
 * it.
 */
#include "platform/foundation/KeychainStore.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/sha.h>

#include "platform/foundation/Paths.h"

namespace platform {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kItemMode = 0600;

// The folder must be a real directory of ours that nobody else can enter.
bool ensurePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), kFolderMode) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat rather than stat, so a symbolic link in the folder's place fails the directory check
    // instead of being followed.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // An existing folder with wider permissions is narrowed to 0700.
    if ((st.st_mode & 0777) != kFolderMode && ::chmod(path.c_str(), kFolderMode) != 0)
        return false;
    return true;
}

}  // namespace

std::string KeychainStore::directory() { return AppHome::root() + "/Library/Keychains"; }

std::string KeychainStore::itemPath(const Query& query)
{
    // Hashed names: any service or account text maps to a plain, fixed-length file name.
    std::string key = query.service;
    // The NUL separator keeps ("ab", "c") and ("a", "bc") from hashing alike.
    key.push_back('\0');
    key += query.account;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
    static const char hex[] = "0123456789abcdef";
    std::string name;
    for (unsigned char b : digest) {
        name.push_back(hex[b >> 4]);
        name.push_back(hex[b & 0xf]);
    }
    // The 32 digest bytes give 64 hex characters.
    return directory() + "/" + name + ".item";
}

bool KeychainStore::add(const Query& query, const std::string& data)
{
    ::mkdir((AppHome::root() + "/Library").c_str(), 0755);
    if (!ensurePrivateFolder(directory()))
        return false;
    const std::string path = itemPath(query);
    struct stat st {};
    // An existing entry of any kind, even a dangling link, means add refuses.
    if (::lstat(path.c_str(), &st) == 0)
        return false;

    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    // O_EXCL and O_NOFOLLOW make open fail rather than reuse a file or follow a link left at the
    // temporary path.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kItemMode);
    if (fd < 0)
        return false;
    // fchmod sets exactly 0600 whatever the umask took away; fsync puts the data on disk before
    // the rename makes it visible.
    bool ok = ::fchmod(fd, kItemMode) == 0 && files::writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> KeychainStore::copyMatching(const Query& query)
{
    int fd = ::open(itemPath(query).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Interrupted reads retry; any other read error gives nullopt.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return data;
}

bool KeychainStore::remove(const Query& query) { return ::unlink(itemPath(query).c_str()) == 0; }

}  // namespace platform
