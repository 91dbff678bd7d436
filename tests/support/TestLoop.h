#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"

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

private:
    std::shared_ptr<platform::VirtualClock> clock_;
    std::shared_ptr<platform::RunLoop> loop_;
};

}  // namespace testing_support
