#pragma once

#include <string>

namespace testing_support {

// Destroys every mapped top-level window of `display` from a connection of its own, as a window
// manager's close or `xdotool windowclose` does. Returns how many it destroyed.
int destroyTopLevelWindows(const std::string& display);

}  // namespace testing_support
