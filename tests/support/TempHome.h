#pragma once

#include <string>

namespace testing_support {

// A fresh app home in a temporary folder for the life of the object: AppHome points at it and
// the user defaults start empty. The folder is removed afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace testing_support
