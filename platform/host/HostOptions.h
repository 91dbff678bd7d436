#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The program's command line:
//   --device NAME  --home DIR  --settings FILE  --headless  --screenshot FILE  --notification FILE
struct HostOptions {
    std::string device = "phone-4";
    std::string home;        // "" : the default home
    std::string settings;    // "" : bundled settings only
    bool headless = false;
    std::string screenshot;  // "" : none
    // A JSON file with a remote-notification payload the app is launched with ("" : none).
    std::string notification;

    // nullopt with a message in `error` for an unknown option, a missing value or an unknown
    // device name.
    static std::optional<HostOptions> parse(const std::vector<std::string>& args, std::string* error = nullptr);
    static std::optional<HostOptions> parse(int argc, const char* const* argv, std::string* error = nullptr);
    static std::string usage();
};

}  // namespace platform
