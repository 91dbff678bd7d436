#include "platform/host/TerminationSignals.h"

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t gReceived = 0;

extern "C" void onTerminationSignal(int)
{
    gReceived = 1;
}

void setAction(void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

void TerminationSignals::install()
{
    gReceived = 0;
    setAction(onTerminationSignal);
}

void TerminationSignals::uninstall()
{
    setAction(SIG_DFL);
}

bool TerminationSignals::take()
{
    if (!gReceived)
        return false;
    gReceived = 0;
    return true;
}

}  // namespace platform
