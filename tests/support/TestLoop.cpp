/*
 * Installs a run loop driven by a virtual clock as the main loop for the fixture's life.
 * advanceUntil steps virtual time by 0.01 seconds while checking a condition against a real-time
 * deadline.
 */
#include "tests/support/TestLoop.h"

#include <chrono>
#include <thread>


namespace testing_support {

VirtualLoopTest::VirtualLoopTest()
    : clock_(std::make_shared<platform::VirtualClock>()), loop_(std::make_shared<platform::RunLoop>(clock_))
{
    platform::RunLoop::installMain(loop_);
}

VirtualLoopTest::~VirtualLoopTest() { platform::RunLoop::installMain(nullptr); }

bool VirtualLoopTest::advanceUntil(const std::function<bool()>& done, double realSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        advance(0.01);
        std::this_thread::yield();
    }
    return true;
}

}  // namespace testing_support
