// Linked into every test program: tells the code under test where the source and build trees are
// (resources, generated seed and pictures, tools), unless the caller already set it.
#include <cstdlib>

namespace {
const bool environmentSet = [] {
    setenv("HDW_SOURCE_DIR", HDW_TEST_SOURCE_DIR, 0);
    setenv("HDW_BINARY_DIR", HDW_TEST_BINARY_DIR, 0);
    return true;
}();
}  // namespace
