#include "tests/support/StandInProcess.h"
#include "tests/support/BuildDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// Makes DIR first: its stderr goes there.
std::vector<std::string> standInArgs(const fs::path& dir, const std::string& key, const std::vector<std::string>& options)
{
    fs::create_directories(dir);
    std::vector<std::string> args = {(buildDirectory() / "tools" / "endpoint-server" / "endpoint-server").string(),
                                     "--dir", (dir / "work").string(), "--settings-out",
                                     (dir / "settings.plist").string(), "--ready-file", (dir / "port").string()};
    if (!key.empty())
        args.insert(args.end(), {"--key", key});
    // Caller options come last, after the fixed flags and the optional key.
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

StandInProcess::StandInProcess(const fs::path& dir, const std::string& key, const std::vector<std::string>& options)
    : dir_(dir),
      process_(standInArgs(dir, key, options), {.stdoutPath = "/dev/null", .stderrPath = (dir / "stderr.log").string()})
{
    // The port file appears, whole, once it listens and its settings file is written.
    waitFor([&] { return fs::exists(dir_ / "port") || process_.ended(); }, 60);
    // If the wait ended because the child exited or the 60 seconds ran out, there is no port file,
    // so port_ stays 0 and running() is false.
    std::ifstream(dir_ / "port") >> port_;
    if (!running())
        ADD_FAILURE() << "the endpoint stand-in did not start\n" << readAll(dir_ / "stderr.log");
}

StandInProcess::~StandInProcess()
{
    // A sanitizer report from it shows in its status and on its stderr.
    const int status = process_.stop();
    if (status != 0)
        ADD_FAILURE() << "the endpoint stand-in ended with status " << status << "\n" << readAll(dir_ / "stderr.log");
}

std::vector<json> StandInProcess::recorded(const std::string& method) const
{
    std::vector<json> entries;
    std::ifstream in(dir_ / "work" / "requests.jsonl");
    for (std::string line; std::getline(in, line);) {
        // Parsing without exceptions turns a malformed line, such as one still being written, into
        // a discarded value that only the unfiltered call keeps.
        json entry = json::parse(line, nullptr, false);
        if (method.empty() || (entry.is_object() && entry.value("method", "") == method))
            entries.push_back(entry);
    }
    return entries;
}

}  // namespace testing_support
