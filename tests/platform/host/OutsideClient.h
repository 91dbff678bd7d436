#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Destroys every mapped top-level window of `display` from a connection of its own, as a window
// manager's close or `xdotool windowclose` does. Returns how many it destroyed.
int destroyTopLevelWindows(const std::string& display);
// Unmaps every mapped top-level window of `display`, as `xdotool windowunmap` does; their ids.
std::vector<unsigned long> unmapTopLevelWindows(const std::string& display);
// Destroys these windows, mapped or not, from a connection of its own.
void destroyWindows(const std::string& display, const std::vector<unsigned long>& windows);

}  // namespace testing_support
