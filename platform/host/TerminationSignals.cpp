#include "platform/host/TerminationSignals.h"

#include <csignal>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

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
    if (gInstalled)
        return;
    gInstalled = true;
    gReceived = 0;
    gCaught = 0;
    setAction(SIGINT, onTerminationSignal);
    setAction(SIGTERM, onTerminationSignal);
}

void TerminationSignals::uninstall()
{
    gInstalled = false;
    setAction(SIGINT, SIG_DFL);
    setAction(SIGTERM, SIG_DFL);
}

bool TerminationSignals::take()
{
    if (!gReceived)
        return false;
    gReceived = 0;
    return true;
}

}  // namespace platform
