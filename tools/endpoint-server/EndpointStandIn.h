#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/endpoint-server/EndpointServer.h"

namespace endpoint {

// The stand-in running on its own thread for as long as this object lives: a fresh certificate in
// DIR/tls, a free port, and the settings file a client is started with (DIR/settings.plist).
// Tests start one per fixture; the executable runs one until it is signalled.
class EndpointStandIn {
public:
    EndpointStandIn(const std::filesystem::path& dir, const std::string& key,
                    std::optional<std::filesystem::path> config = std::nullopt, int port = 0,
                    int keepAliveSeconds = 5);
    ~EndpointStandIn();
    EndpointStandIn(const EndpointStandIn&) = delete;
    EndpointStandIn& operator=(const EndpointStandIn&) = delete;

    int port() const { return server_->port(); }
    std::string host() const;  // "127.0.0.1:PORT", the settings file's "EndpointHost"
    std::string baseUrl() const { return server_->baseUrl(); }
    const std::filesystem::path& caFile() const { return caFile_; }
    const std::filesystem::path& settingsFile() const { return settingsFile_; }
    std::filesystem::path requestLogFile() const { return server_->requestLogFile(); }

    // The accepted requests so far, oldest first: {"time", "method", "user_data", "app_data", "user_agent"}.
    std::vector<nlohmann::json> requests() const;

    // Replaces the --config file (made in DIR when none was given) in one step; see ReplyConfig.
    void writeConfig(const nlohmann::json& config);

    // Stops answering; the destructor does it too.
    void stop();

private:
    std::filesystem::path dir_;
    std::filesystem::path caFile_;
    std::filesystem::path settingsFile_;
    std::filesystem::path configFile_;
    std::unique_ptr<EndpointServer> server_;
    std::thread thread_;
};

}  // namespace endpoint
