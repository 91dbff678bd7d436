#include "tools/endpoint-server/RequestLog.h"

#include <fstream>

namespace endpoint {

RequestLog::RequestLog(std::filesystem::path file) : file_(std::move(file)) {}

void RequestLog::append(const nlohmann::json& entry) {
    // Replace invalid UTF-8 rather than throw: a client's texts end up here unchecked.
    const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::lock_guard lock(mutex_);
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    out << line << '\n';
    out.flush();
}

}  // namespace endpoint
