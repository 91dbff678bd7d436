#pragma once

namespace platform {

// SIGINT and SIGTERM, caught so the app can end through its termination path on its own loop
// instead of dying in the middle of a turn. A second one while that path runs (the user insists)
// ends the process at once, the way that signal's default action does.
class TerminationSignals {
public:
    static void install();
    static void uninstall();  // back to the default actions
    // True once a signal arrived since install() or the last take().
    static bool take();
};

}  // namespace platform
