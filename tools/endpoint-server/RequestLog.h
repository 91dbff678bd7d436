#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

namespace endpoint {

// Appends one JSON object per line; each line is flushed at once so tests can read it while the
// server runs.
class RequestLog {
public:
    explicit RequestLog(std::filesystem::path file);

    void append(const nlohmann::json& entry);
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::mutex mutex_;
};

}  // namespace endpoint
