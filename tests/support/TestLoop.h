#pragma once

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "tests/support/RunningLoads.h"

namespace testing_support {

// Installs a main run loop on a virtual clock for the life of the fixture.
class VirtualLoopTest : public ::testing::Test {
protected:
    VirtualLoopTest();
    ~VirtualLoopTest() override;

    platform::RunLoop& loop() { return *loop_; }
    platform::VirtualClock& clock() { return *clock_; }
    void runUntilIdle() { loop_->runUntilIdle(); }
    void advance(double seconds) { loop_->advance(seconds); }
    // Runs the loop on virtual time until `done` holds or `realSeconds` have passed, for a network
    // that answers in real time. Each step lets other processes run: a stand-in on the same cores
    // must not be starved.
    bool advanceUntil(const std::function<bool()>& done, double realSeconds);

private:
    std::shared_ptr<platform::VirtualClock> clock_;
    std::shared_ptr<platform::RunLoop> loop_;
};

}  // namespace testing_support
