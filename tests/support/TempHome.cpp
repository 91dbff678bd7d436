/*
 * Makes a unique temporary directory, points the app home at it and resets the standard user
 * defaults; destruction resets the defaults again and deletes the directory.
 */
#include "tests/support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

namespace testing_support {

TempHome::TempHome()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "hdw-home-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so tmpl holds the created path afterwards.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a temporary app home");
    path_ = tmpl;
    platform::AppHome::setRoot(path_);
    platform::UserDefaults::resetStandard();
}

TempHome::~TempHome()
{
    platform::UserDefaults::resetStandard();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace testing_support
