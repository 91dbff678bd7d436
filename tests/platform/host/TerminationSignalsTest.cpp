/*
 * Checks that installing the handler turns SIGINT, SIGTERM or SIGHUP into a flag that take()
 * reports exactly once. It also checks that a further signal, once take() has begun the
 * termination path, kills the process with that signal.
 */
#include "platform/host/TerminationSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using platform::TerminationSignals;

TEST(TerminationSignals, SigintSigtermAndSighupAreCaughtOnce)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // Each pass installs and uninstalls again, so every signal starts from a fresh handler and
        // an empty flag.
        TerminationSignals::install();
        EXPECT_FALSE(TerminationSignals::take());
        std::raise(sig);  // would end the test binary if not caught
        EXPECT_TRUE(TerminationSignals::take()) << sig;
        EXPECT_FALSE(TerminationSignals::take()) << sig;
        TerminationSignals::uninstall();
    }
}

TEST(TerminationSignalsDeathTest, ASecondSignalEndsTheProcessAtOnce)
{
    for (int second : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                TerminationSignals::install();
                std::raise(SIGTERM);
                TerminationSignals::take();  // the termination path has begun
                std::raise(second);
                std::exit(0);
            },
            testing::KilledBySignal(second), "")
            << second;
    }
}
