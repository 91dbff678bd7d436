#include "tests/support/StandInProcess.h"
#include "tests/support/BuildDirectory.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

StandInProcess::StandInProcess(const fs::path& dir, const std::string& key, const std::vector<std::string>& options)
    : dir_(dir)
{
    fs::create_directories(dir);
    const std::string exe = (buildDirectory() / "tools" / "endpoint-server" / "endpoint-server").string();
    std::vector<std::string> args = {exe, "--dir", (dir / "work").string(), "--settings-out", settingsFile().string()};
    if (!key.empty())
        args.insert(args.end(), {"--key", key});
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe(fds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);

    // It prints its port once it listens and its settings file is written.
    std::string line;
    char c;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    ::close(fds[0]);
    port_ = std::atoi(line.c_str());
}

StandInProcess::~StandInProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::vector<json> StandInProcess::recorded(const std::string& method) const
{
    std::vector<json> entries;
    std::ifstream in(dir_ / "work" / "requests.jsonl");
    for (std::string line; std::getline(in, line);) {
        json entry = json::parse(line, nullptr, false);
        if (method.empty() || (entry.is_object() && entry.value("method", "") == method))
            entries.push_back(entry);
    }
    return entries;
}

}  // namespace testing_support
