#include "platform/host/TerminationSignals.h"

#include <atomic>
#include <csignal>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

constexpr int kTermination[] = {SIGINT, SIGTERM, SIGHUP};

// The handler may run on any thread: lock-free atomics, not volatile flags, which only the
// interrupted thread itself would be sure to see.
std::atomic<int> gReceived{0};  // not yet taken
std::atomic<int> gCaught{0};    // since install()
static_assert(std::atomic<int>::is_always_lock_free);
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
    if (gCaught.exchange(1)) {
        // The signal stays blocked until this handler returns, then ends the process.
        setAction(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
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
    return gReceived.exchange(0) != 0;
}

}  // namespace platform
