#include <gtest/gtest.h>

#include "platform/foundation/Geometry.h"

using platform::Point;
using platform::Rect;
using platform::Size;

// A failed comparison names the values, not their bytes.
TEST(Geometry, FailuresPrintTheValues)
{
    EXPECT_EQ(testing::PrintToString(Point{1.5, -2}), "{1.5, -2}");
    EXPECT_EQ(testing::PrintToString(Size{320, 568}), "{320, 568}");
    EXPECT_EQ(testing::PrintToString(Rect{0, 1136, 320, 50.5}), "{0, 1136, 320, 50.5}");
}
