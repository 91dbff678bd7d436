#pragma once

#include <cstdlib>
#include <filesystem>

namespace testing_support {

// The build folder (programs, tools, generated resources); every test program is told it.
inline std::filesystem::path buildDirectory()
{
    if (const char* dir = std::getenv("HDW_BINARY_DIR"))
        return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

}  // namespace testing_support
