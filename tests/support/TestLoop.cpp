#include "tests/support/TestLoop.h"

namespace testing_support {

VirtualLoopTest::VirtualLoopTest()
    : clock_(std::make_shared<platform::VirtualClock>()), loop_(std::make_shared<platform::RunLoop>(clock_))
{
    platform::RunLoop::installMain(loop_);
}

VirtualLoopTest::~VirtualLoopTest() { platform::RunLoop::installMain(nullptr); }

}  // namespace testing_support
