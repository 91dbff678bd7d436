#include "tests/support/RunningLoads.h"

namespace testing_support {

void cancelRunningLoads(platform::UrlLoader& loader)
{
    // A cancel can start another load (a delegate moving on), which is cancelled too. Bounded, in
    // case a delegate starts a new load at every cancel.
    constexpr int kMaxRounds = 100;
    for (int round = 0; round < kMaxRounds; ++round) {
        const auto running = loader.runningConnections();
        if (running.empty())
            return;
        for (const auto& connection : running)
            if (connection->isRunning())
                connection->cancel();
    }
}

}  // namespace testing_support
