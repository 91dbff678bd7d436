#include "platform/host/TerminationSignals.h"

#include <csignal>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

constexpr int kTermination[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t gReceived = 0;  // not yet taken
volatile std::sig_atomic_t gCaught = 0;    // since install()
bool gInstalled = false;

void setAction(int sig, void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

extern "C" void onTerminationSignal(int sig)
{
    if (gCaught) {
        // The signal stays blocked until this handler returns, then ends the process.
        setAction(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    gCaught = 1;
    gReceived = 1;
    // The loop sleeps until something wakes it: this does, on whichever thread the signal came.
    RunLoop::wakeForIo();
}

}  // namespace

void TerminationSignals::install()
{
    // A write to a pipe or socket whose reader is gone (stderr piped to a closed reader, a dropped
    // connection) fails with EPIPE instead of ending the process. For good, and process-wide: set
    // before other threads start, never undone under them.
    std::signal(SIGPIPE, SIG_IGN);
    if (gInstalled)
        return;
    gInstalled = true;
    gReceived = 0;
    gCaught = 0;
    for (int sig : kTermination)
        setAction(sig, onTerminationSignal);
}

void TerminationSignals::uninstall()
{
    gInstalled = false;
    for (int sig : kTermination)
        setAction(sig, SIG_DFL);
}

bool TerminationSignals::take()
{
    if (!gReceived)
        return false;
    gReceived = 0;
    return true;
}

}  // namespace platform
