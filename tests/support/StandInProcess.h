#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "tests/support/ChildProcess.h"

namespace testing_support {

// The endpoint stand-in's executable on a free port for the life of the object, working in
// DIR/work and writing its settings file to DIR/settings.plist. An empty key uses its default;
// `options` go to it as they are (e.g. {"--keep-alive", "1"}). Its stderr goes to DIR/stderr.log;
// a failed start, or an end with any status but 0, fails the test with what it wrote there.
class StandInProcess {
public:
    explicit StandInProcess(const std::filesystem::path& dir, const std::string& key = "",
                            const std::vector<std::string>& options = {});
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    bool running() const { return process_.started() && port_ > 0; }
    int port() const { return port_; }
    std::filesystem::path settingsFile() const { return dir_ / "settings.plist"; }

    // The requests it accepted, oldest first; with a method, only those of that method.
    std::vector<json> recorded(const std::string& method = "") const;

private:
    std::filesystem::path dir_;
    ChildProcess process_;
    int port_ = 0;
};

}  // namespace testing_support
