#include "platform/host/TerminationSignals.h"

#include <gtest/gtest.h>

#include <csignal>

using platform::TerminationSignals;

TEST(TerminationSignals, SigintAndSigtermAreCaughtOnceEach)
{
    TerminationSignals::install();
    EXPECT_FALSE(TerminationSignals::take());
    for (int sig : {SIGINT, SIGTERM}) {
        std::raise(sig);  // would end the test binary if not caught
        EXPECT_TRUE(TerminationSignals::take()) << sig;
        EXPECT_FALSE(TerminationSignals::take()) << sig;
    }
    TerminationSignals::uninstall();
}
