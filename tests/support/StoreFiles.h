#pragma once

// Store files in trouble, for the tests of the binaries that link the catalogue: another
// connection's lock waited out only briefly, damaged pages, and descriptors left open on a file.
// Header-only, so the support library itself needs no catalogue.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue/RUVuzivezivDB.h"

namespace testing_support {

// Another connection's lock is not waited out for long while it lives.
struct ShortStoreBusyWait {
    ShortStoreBusyWait() { RUVuzivezivDB::setBusyTimeout(20); }
    ~ShortStoreBusyWait() { RUVuzivezivDB::setBusyTimeout(RUVuzivezivDB::kBusyTimeoutMs); }
    ShortStoreBusyWait(const ShortStoreBusyWait&) = delete;
    ShortStoreBusyWait& operator=(const ShortStoreBusyWait&) = delete;
};

// The page size a store file's header gives (big-endian at offset 16; 1 stands for 65536).
inline std::size_t storePageSize(const std::string& path)
{
    unsigned char header[18] = {};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
    const std::size_t size = std::size_t(header[16]) << 8 | header[17];
    return size == 1 ? 65536 : size;
}

// Overwrites page `page` (1 is the first) with garbage.
inline void overwriteStorePage(const std::string& path, std::size_t page)
{
    const std::size_t size = storePageSize(path);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>((page - 1) * size));
    file << std::string(size, '\xa5');
}

// The first page of the table or index `name`; 0 when there is none.
inline std::size_t storeRootPage(const std::string& path, const std::string& name)
{
    const json rows = RUVuzivezivDB(path).retrieveQueryExecute("SELECT rootpage FROM sqlite_master WHERE name = ?", {name});
    return rows.empty() ? 0 : std::stoul(rows[0].value("rootpage", "0"));
}

// Overwrites the first page of the table or index `name`.
inline void damageStoreRoot(const std::string& path, const std::string& name)
{
    overwriteStorePage(path, storeRootPage(path, name));
}

// How many of this process's descriptors are open on the file at `path`.
inline std::size_t descriptorsOpenOn(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(path, ec);
    std::size_t n = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (fs::read_symlink(fd.path(), linkError) == target) ++n;
    }
    return n;
}

}  // namespace testing_support
