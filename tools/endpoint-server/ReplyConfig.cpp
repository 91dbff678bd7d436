/*
 * Reads the optional config file afresh on every call, under mutex_, and keeps the last object
 * that parsed, so request workers can call current() and faultFor() concurrently.
 */
#include "tools/endpoint-server/ReplyConfig.h"

#include <algorithm>
#include <fstream>

namespace endpoint {

ReplyConfig::ReplyConfig(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}

nlohmann::json ReplyConfig::current() {
    std::lock_guard lock(mutex_);
    // With no file, or one that cannot be opened, the last good content is returned; at first that
    // is an empty object.
    if (!file_) return content_;
    std::ifstream in(*file_);
    if (!in) return content_;
    nlohmann::json parsed = nlohmann::json::parse(in, nullptr, false);
    // Content that doesn't parse, or isn't an object, leaves content_ unchanged.
    if (parsed.is_object()) content_ = std::move(parsed);
    return content_;
}

ReplyConfig::Fault ReplyConfig::faultFor(const std::string& method) {
    const nlohmann::json config = current();
    const nlohmann::json faults = config.value("faults", nlohmann::json::object());
    if (!faults.is_object()) return {};
    nlohmann::json entry;
    // An exact method entry wins; "*" covers every endpoint method but never "images".
    if (faults.contains(method))
        entry = faults[method];
    else if (method != "images" && faults.contains("*"))
        entry = faults["*"];
    if (!entry.is_object()) return {};
    Fault fault;
    if (entry.contains("fault") && entry["fault"].is_string()) fault.kind = entry["fault"].get<std::string>();
    // Negative delays and trickles are clamped to 0, which turns them off; non-numeric values are
    // ignored.
    if (entry.contains("delay") && entry["delay"].is_number())
        fault.delay = std::max(0.0, entry["delay"].get<double>());
    if (entry.contains("trickle") && entry["trickle"].is_number())
        fault.trickle = std::max(0.0, entry["trickle"].get<double>());
    return fault;
}

}  // namespace endpoint
