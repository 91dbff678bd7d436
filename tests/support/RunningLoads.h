#pragma once

#include "platform/foundation/UrlConnection.h"

namespace testing_support {

// Cancels every load still running on `loader`, so a test (or a fuzz input) that ends with loads in
// flight lets go of the delegates they hold.
void cancelRunningLoads(platform::UrlLoader& loader = platform::UrlLoader::current());

}  // namespace testing_support
