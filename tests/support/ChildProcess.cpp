/*
 * Starts a test program with posix_spawn and tracks it until it is reaped. The constructor builds
 * argv and envp from strings it keeps alive through the spawn call, and sets up redirections and
 * an optional new process group. ended() polls and wait() blocks; both collect the status and peak
 * memory once, through wait4. stop() signals the child, polls ended() through waitFor, and kills
 * it on timeout. reaped_ keeps a pid from being waited for twice, and the destructor calls stop()
 * so no child outlives its object.
 */
#include "tests/support/ChildProcess.h"

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_support {

// Checks `done` before the deadline, so a condition that is already true returns true even with
// zero seconds. It sleeps 10 ms between checks, so an answer can come up to that much late.
bool waitFor(const std::function<bool()>& done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

namespace {

// Maps a wait status to one int: the exit code 0-255, or 128 plus the signal number, so SIGKILL
// (9) gives 137, as a shell reports it. Any other status gives kNotEnded.
int decodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return ChildProcess::kNotEnded;
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> args, ChildProcessOptions options)
    : ownGroup_(options.ownProcessGroup)
{
    // With no arguments there is nothing to run. pid_ stays -1, so started() is false and wait()
    // and stop() return kNotEnded at once.
    if (args.empty())
        return;
    // The entries of options.env come before the inherited environment in the child's envp.
    std::vector<std::string> env = std::move(options.env);
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    // argv and envp point into args and env, which stay alive until posix_spawn returns. Both
    // arrays end with the null pointer that posix_spawn needs.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These dup2 actions run in the child in the order added, before the redirections below. A
    // mapping onto descriptor 1 or 2 is therefore replaced when stdoutPath or stderrPath is set.
    for (const auto& [from, to] : options.fds)
        posix_spawn_file_actions_adddup2(&actions, from, to);
    if (!options.stdoutPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // This copies descriptor 1 after it may have been reopened onto stdoutPath, so stderr follows
    // stdout into the same file, and stderrPath is not used.
    if (options.stderrToStdout)
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    else if (!options.stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Process group 0 makes the child lead a new group whose id is its own pid; signal() relies on
    // this when it sends to -pid_.
    if (ownGroup_) {
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    }
    // argv[0] is used as a path, with no PATH search. On failure pid_ is set back to -1, so the
    // object reads as never started.
    if (posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() { stop(); }

void ChildProcess::signal(int signal) const { ::kill(ownGroup_ ? -pid_ : pid_, signal); }

bool ChildProcess::ended()
{
    if (pid_ <= 0 || reaped_)
        return true;
    int status = 0;
    rusage usage{};
    // WNOHANG makes wait4 return 0 while the child still runs. Any result other than the pid,
    // errors included, counts as not ended.
    if (::wait4(pid_, &status, WNOHANG, &usage) != pid_)
        return false;
    reaped_ = true;
    status_ = decodeStatus(status);
    peakRssKb_ = usage.ru_maxrss;
    return true;
}

int ChildProcess::wait()
{
    if (pid_ > 0 && !reaped_) {
        int status = 0;
        rusage usage{};
        if (::wait4(pid_, &status, 0, &usage) == pid_) {
            status_ = decodeStatus(status);
            peakRssKb_ = usage.ru_maxrss;
        }
        // reaped_ is set even when wait4 fails; status_ then stays kNotEnded and no later call
        // waits again.
        reaped_ = true;
    }
    return status_;
}

int ChildProcess::stop(int sig, double seconds)
{
    if (pid_ <= 0 || reaped_)
        return status_;
    signal(sig);
    // ended() reaps the child as a side effect, so on success status_ already holds its status.
    if (waitFor([this] { return ended(); }, seconds))
        return status_;
    // After SIGKILL the child is still reaped so it leaves no zombie. The answer is kNotEnded,
    // which marks that it did not end on `sig`.
    signal(SIGKILL);
    wait();
    status_ = kNotEnded;
    return status_;
}

}  // namespace testing_support
