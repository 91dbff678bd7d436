#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace endpoint {

// The optional --config file that varies the replies. It is small and read again at every request,
// so a test can rewrite it between requests without restarting the server. A file that does not parse
// keeps the last good content.
//
// {
//   "settings": { part: value, ... },     replaces parts of the "getAppSettings" data; null drops one
//   "moreApps": [records] | {object},     the store lookup "results", or the whole "moreApps" object
//   "data":     { method: value, ... },   replaces a method's "data" outright
//   "faults":   { method | "*" | "images": { "fault": name, "delay": seconds, "trickle": seconds } }
// }
class ReplyConfig {
public:
    struct Fault {
        std::string kind;  // "", "http500", "malformed", "truncated", "list", "statusText",
                           // "statusMissing", "statusError", "emptyData", "nullData"
        double delay = 0;
        double trickle = 0;  // seconds between the bytes of an endpoint reply; 0 sends it at once
    };

    explicit ReplyConfig(std::optional<std::filesystem::path> file);

    nlohmann::json current();
    Fault faultFor(const std::string& method);

private:
    std::optional<std::filesystem::path> file_;
    nlohmann::json content_ = nlohmann::json::object();
    std::mutex mutex_;
};

}  // namespace endpoint
