#pragma once

namespace platform {

// SIGINT, SIGTERM and SIGHUP (the terminal that started the app closed), caught so the app can end
// through its termination path on its own loop instead of dying in the middle of a turn; the
// handler wakes the loop. A second one while that path runs (the user insists) ends the process at
// once, the way that signal's default action does. SIGPIPE is ignored.
class TerminationSignals {
public:
    // Once, as early as possible (before the settings file is read, before any other thread): a
    // later call keeps the handlers and a signal that already came, so it is not lost between the
    // two.
    static void install();
    // The termination signals back to their default actions (SIGPIPE stays ignored); the next
    // install() starts afresh.
    static void uninstall();
    // True once a signal arrived since install() or the last take().
    static bool take();
};

}  // namespace platform
