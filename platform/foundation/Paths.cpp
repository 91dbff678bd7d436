/*
 * Resolves the app's home folder and offers file helpers built on std::filesystem and POSIX calls.
 * Every AppHome accessor goes through preparedRoot, which picks the default root on first use and
 * creates the three sub-folders, keeping both facts in one static HomeState. setRoot replaces the
 * root and clears the flag, so the folders are made again under the new one. Writes go through
 * writeTemporary, which puts the bytes in a file named path, mark and six mkstemp characters.
 * writeAtomically then renames it over the target, and copyFile renames it only where nothing is.
 * removeLeftoverTemporaries recognises the same names to sweep what an interrupted write left.
 */
#include "platform/foundation/Paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// A non-empty $HOME wins; otherwise the password entry of the real user id; "/tmp" when neither
// gives a folder.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

std::string defaultRoot()
{
    // Only an absolute XDG_DATA_HOME is used; a relative or empty value falls back to the home
    // default.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return files::join(xdg, "hdwallpapers");
    return files::join(homeFolder(), ".local/share/hdwallpapers");
}

// An empty root means none is chosen yet; prepared means the sub-folders were created for the
// current root.
struct HomeState {
    std::string root;
    bool prepared = false;
};

HomeState& state()
{
    static HomeState s;
    return s;
}

// The sandbox folders exist from the first time anyone asks for them.
const std::string& preparedRoot()
{
    auto& s = state();
    if (s.root.empty())
        s.root = defaultRoot();
    // Each root gets one attempt at creating its folders; after that the flag keeps later calls
    // from repeating it.
    if (!s.prepared) {
        files::createDirectories(files::join(s.root, "Documents"));
        files::createDirectories(files::join(s.root, "Library/Caches"));
        files::createDirectories(files::join(s.root, "Library/Preferences"));
        s.prepared = true;
    }
    return s.root;
}

}  // namespace

void AppHome::setRoot(const std::string& dir)
{
    auto& s = state();
    std::error_code ec;
    // A relative dir resolves against the working directory, and the raw text is kept on error.
    // "~/x/../y/" becomes "$HOME/y/", and the loop below trims it to "$HOME/y"; the size test
    // keeps a lone "/".
    fs::path p = fs::absolute(files::expandTilde(dir), ec);
    s.root = ec ? dir : p.lexically_normal().string();
    while (s.root.size() > 1 && s.root.back() == '/')
        s.root.pop_back();
    // Clearing the flag first makes the call below create the sub-folders under the new root now,
    // not on the next lookup.
    s.prepared = false;
    preparedRoot();
}

std::string AppHome::root() { return preparedRoot(); }
std::string AppHome::documentsDirectory() { return files::join(preparedRoot(), "Documents"); }
std::string AppHome::cachesDirectory() { return files::join(preparedRoot(), "Library/Caches"); }
std::string AppHome::preferencesDirectory() { return files::join(preparedRoot(), "Library/Preferences"); }

namespace files {

namespace {
// Our own, followed by mkstemp's six characters: the start-up sweep must know our temporaries from
// those of other programs that share the home.
constexpr std::string_view kTemporaryMark = ".hdw-tmp-";

// The bytes in a new temporary file beside `path`, closed; its name, or "" when it could not be
// written whole (it is then removed).
std::string writeTemporary(const std::string& path, const std::string& bytes, Durability durability)
{
    // A folder at path cannot be replaced by a file, so no temporary is made for it.
    if (path.empty() || isDirectory(path))
        return {};
    std::string tmpl = path + std::string(kTemporaryMark) + "XXXXXX";
    // mkstemp rewrites the six X characters in place, which is why it gets the string's own
    // buffer.
    int fd = mkstemp(tmpl.data());  // private to the user (0600)
    if (fd < 0)
        return {};
    bool ok = writeAll(fd, bytes);
    // Unsynced skips fsync, and the && skips it after a failed write.
    ok = ok && (durability == Durability::Unsynced || ::fsync(fd) == 0);
    // close runs even after a failure so the descriptor is not kept open; its result is then
    // combined with the rest.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        return tmpl;
    ::unlink(tmpl.c_str());
    return {};
}

}  // namespace

bool exists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

bool isDirectory(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool createDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    // The result is judged by what is there afterwards, so a folder that already existed counts as
    // success.
    fs::create_directory(path, ec);
    return isDirectory(path);
}

bool createDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    return isDirectory(path);
}

bool removeFile(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    // symlink_status makes a dangling link count as present, and only the link itself is removed.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return true;
    if (fs::is_directory(fs::symlink_status(path, ec)))
        return false;
    return fs::remove(path, ec) && !ec;
}

bool renameWhereNothingIs(const std::string& from, const std::string& to)
{
    // With RENAME_NOREPLACE the check and the rename are one step. EINVAL or ENOSYS mean the file
    // system or kernel lacks the flag, and the fallbacks below run.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link refuses a taken name just as well.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    // link fails with EEXIST on a taken name, which is returned as is; EPERM or EOPNOTSUPP mean no
    // hard links here or a folder as `from`.
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    // Nor hard links (or a folder): look first, then rename.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) {
        // The same errno as the two atomic paths give, so callers such as setAside can tell a
        // taken name from other failures.
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool copyFile(const std::string& from, const std::string& to)
{
    auto bytes = read(from);
    if (!bytes)
        return false;
    // The temporary sits beside `to`, so the rename below stays on one file system.
    const std::string temporary = writeTemporary(to, *bytes, Durability::Synced);
    if (temporary.empty())
        return false;
    if (renameWhereNothingIs(temporary, to))
        return true;
    // errno is saved because unlink may overwrite it; the caller still sees the rename's reason,
    // such as EEXIST.
    const int why = errno;
    ::unlink(temporary.c_str());
    errno = why;
    return false;
}

std::string setAside(const std::string& path)
{
    if (path.empty())
        return {};
    // A copy kept from an earlier time is never replaced: each goes to the first free name.
    constexpr int kMostCopies = 1000;
    for (int n = 1; n <= kMostCopies; ++n) {
        // n = 1 gives "path.damaged", n = 2 gives "path.damaged-2".
        const std::string aside = path + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (renameWhereNothingIs(path, aside))
            return aside;
        // Only a taken name moves on to the next number; any other failure, such as a missing
        // path, stops at once.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

std::optional<std::string> programFolderWhere(const std::function<bool(const std::string& dir)>& holds)
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    // From /opt/app/bin/prog this tries /opt/app/bin, /opt/app, /opt and /. The root test is
    // needed because the parent of "/" is "/" again.
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (holds(dir.string()))
            return dir.string();
        if (dir == dir.root_path())
            break;
    }
    return std::nullopt;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that makes no progress is taken as failure rather than looping forever.
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool writeAtomically(const std::string& path, const std::string& bytes, Durability durability)
{
    const std::string temporary = writeTemporary(path, bytes, durability);
    if (temporary.empty())
        return false;
    // rename replaces an existing file in one step, so readers of path see the old bytes or the
    // new, never a mix.
    if (std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

namespace {

bool isLeftoverName(const std::string& name)
{
    const std::size_t at = name.rfind(kTemporaryMark);
    // The mark must follow some name and be followed by exactly six characters:
    // "a.plist.hdw-tmp-a1B2c3" passes; ".hdw-tmp-a1B2c3" and "a.hdw-tmp-a1" do not.
    if (at == std::string::npos || at == 0 || name.size() != at + kTemporaryMark.size() + 6)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at + kTemporaryMark.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

void removeLeftoverTemporaries(const std::string& dir, double minAgeSeconds)
{
    std::error_code ec;
    const auto cutoff = fs::file_time_type::clock::now() -
                        std::chrono::duration_cast<fs::file_time_type::duration>(std::chrono::duration<double>(minAgeSeconds));
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        // is_regular_file follows links, so the is_symlink test keeps a link to a regular file
        // from being removed.
        if (!it->is_regular_file(entryError) || it->is_symlink(entryError) ||
            !isLeftoverName(it->path().filename().string()))
            continue;
        const auto modified = it->last_write_time(entryError);
        if (!entryError && modified < cutoff)
            fs::remove(it->path(), entryError);
    }
}

std::optional<std::string> read(const std::string& path)
{
    if (path.empty() || isDirectory(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end sets eof and fail, which are normal here; only bad() marks a read error.
    if (in.bad())
        return std::nullopt;
    return bytes;
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes, std::string* why)
{
    auto fail = [&](const char* reason) -> std::optional<std::string> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Non-blocking, so opening a FIFO that no one writes returns at once; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(std::strerror(errno));
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(std::strerror(errno));
    // fstat on the open descriptor checks the very file that will be read, so FIFOs, devices and
    // folders are refused before any read.
    if (!S_ISREG(st.st_mode))
        return fail("not a regular file");
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return fail("larger than the limit");
    // The size may be wrong (files of /proc say 0) or grow meanwhile: one byte past the cap tells.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes)
                return fail("larger than the limit");
            // Grows by doubling, at least to 4096, never past maxBytes + 1. A /proc file reporting
            // 0 starts at 1 byte, then 4096, 8192 and so on; filling maxBytes + 1 fails above.
            bytes.resize(std::min(maxBytes + 1, std::max<std::size_t>(bytes.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(std::strerror(errno));
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

bool isSingleName(const std::string& name)
{
    // The length 2 puts the NUL into the set; a plain literal would end at it.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::string join(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    if (name.empty())
        return dir;
    // Exactly one slash joins them: ("a/", "/b") and ("a", "b") both give "a/b". A name starting
    // with "/" is appended, not taken as absolute.
    if (dir.back() == '/')
        return name.front() == '/' ? dir + name.substr(1) : dir + name;
    return name.front() == '/' ? dir + name : dir + "/" + name;
}

std::string expandTilde(const std::string& path)
{
    if (path == "~")
        return homeFolder();
    // rfind at position 0 tests for the prefix; "~user" forms come back unchanged.
    if (path.rfind("~/", 0) == 0)
        return join(homeFolder(), path.substr(2));
    return path;
}

}  // namespace files

}  // namespace platform
