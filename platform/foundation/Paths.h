#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// The app's home (its sandbox): Documents/, Library/Caches/, Library/Preferences/.
class AppHome {
public:
    // Sets the home folder and creates its sub-folders. Before any call, the default is
    // $XDG_DATA_HOME/hdwallpapers (or ~/.local/share/hdwallpapers).
    static void setRoot(const std::string& dir);
    static std::string root();
    static std::string documentsDirectory();
    static std::string cachesDirectory();       // .../Library/Caches (always exists)
    static std::string preferencesDirectory();  // .../Library/Preferences
};

namespace files {
bool exists(const std::string& path);
bool isDirectory(const std::string& path);
// Creates one folder; its parent must exist. True when it exists afterwards.
bool createDirectory(const std::string& path);
bool createDirectories(const std::string& path);
// Removes a file; a missing file is no error.
bool removeFile(const std::string& path);
// Renames `from` to `to` only when nothing is at `to`; false with errno EEXIST when something is.
bool renameWhereNothingIs(const std::string& from, const std::string& to);
// Copies a file to `to` only when nothing is there, and never half: a file that is at `to`, or
// appears there while the copy is made, stays as it is, and the result is false with errno EEXIST.
bool copyFile(const std::string& from, const std::string& to);
// Moves a file that cannot be used to path + ".damaged" (".damaged-2", "-3"... when earlier copies
// are there, which stay), so it is kept for recovery rather than overwritten. The new path, or ""
// when it could not be moved.
std::string setAside(const std::string& path);
// The program's own folder, then each folder above it (run from inside a build folder: tests,
// benchmarks): the first for which `holds` is true, or nullopt.
std::optional<std::string> programFolderWhere(const std::function<bool(const std::string& dir)>& holds);
// Whether a write waits for the disk to hold the new bytes before the rename: a file the app fetches
// again when it is missing (a cache) need not, since a crash can then leave it empty or cut at
// worst, which its readers take for missing; the wait costs about a millisecond per file.
enum class Durability { Synced, Unsynced };
// Writes through a temporary file ("<path>.hdw-tmp-XXXXXX") and a rename, so readers never see half a file.
bool writeAtomically(const std::string& path, const std::string& bytes, Durability durability = Durability::Synced);
// Removes, anywhere under `dir`, the temporary files that our writes killed half-way left behind
// (never another program's). Only those older than `minAgeSeconds` go, so a write still running
// elsewhere keeps its file.
void removeLeftoverTemporaries(const std::string& dir, double minAgeSeconds = 60);
std::optional<std::string> read(const std::string& path);
// All of `bytes` to an open file, going on after interrupted writes.
bool writeAll(int fd, const std::string& bytes);
// A file given from outside (a command-line argument): only a regular file, and only when it holds
// at most `maxBytes`. Never blocks on a FIFO or device and reads at most one byte past the cap, so
// /dev/zero or a huge file costs nothing. nullopt with the reason in `why` otherwise.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes, std::string* why = nullptr);
std::string join(const std::string& dir, const std::string& name);
// One name inside a folder: not "", "." or "..", and without "/" or NUL, so joining it to a
// folder can never lead out of that folder.
bool isSingleName(const std::string& name);
// "~" or "~/..." expanded with $HOME.
std::string expandTilde(const std::string& path);
}  // namespace files

}  // namespace platform
