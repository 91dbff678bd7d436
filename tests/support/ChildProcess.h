#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace testing_support {

// Polls `done` until it holds or `seconds` of real time have passed, for work another process
// does. True when it held.
bool waitFor(const std::function<bool()>& done, double seconds);

struct ChildProcessOptions {
    std::vector<std::string> env{};  // NAME=value, added in front of this process's environment
    std::string stdoutPath{};        // empty: this process's own
    std::string stderrPath{};        // empty: this process's own
    bool stderrToStdout = false;
    bool ownProcessGroup = false;  // signals then go to the whole group, as a terminal's Ctrl-C does
    std::vector<std::pair<int, int>> fds{};  // {from, to}: descriptor `from` of this process as `to` in the child
};

// A program started with posix_spawn; stopped (SIGTERM) and waited for when it goes out of scope.
class ChildProcess {
public:
    static constexpr int kNotEnded = -1;

    explicit ChildProcess(std::vector<std::string> args, ChildProcessOptions options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Whether it has ended (then status() is its status); does not block.
    bool ended();
    // Waits for its end: its exit code, 128 + the signal that ended it, or kNotEnded when it never
    // started.
    int wait();
    // Sends `signal` and waits up to `seconds` for the end; past that it is killed and the answer
    // is kNotEnded. Otherwise as wait().
    int stop(int signal = SIGTERM, double seconds = 30);
    int status() const { return status_; }
    // Its peak resident set once it has ended, in kilobytes.
    long peakRssKb() const { return peakRssKb_; }

private:
    void signal(int signal) const;

    pid_t pid_ = -1;
    bool ownGroup_ = false;
    bool reaped_ = false;
    int status_ = kNotEnded;
    long peakRssKb_ = 0;
};

}  // namespace testing_support
