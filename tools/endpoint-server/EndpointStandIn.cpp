#include "tools/endpoint-server/EndpointStandIn.h"

#include <fstream>
#include <stdexcept>

#include "tools/endpoint-server/SettingsFile.h"
#include "tools/tlscert/TlsCert.h"

namespace endpoint {

EndpointStandIn::EndpointStandIn(const std::filesystem::path& dir, const std::string& key,
                                 std::optional<std::filesystem::path> config, int port, int keepAliveSeconds)
    : dir_(dir), settingsFile_(dir / "settings.plist"), configFile_(config ? *config : dir / "config.json") {
    std::filesystem::create_directories(dir_ / "tls");
    const tlscert::Files cert = tlscert::makeSelfSigned((dir_ / "tls").string(), {"127.0.0.1", "localhost"});
    caFile_ = cert.caFile;
    ServerOptions options;
    options.dir = dir_;
    options.key = key;
    options.port = port;
    options.keepAliveSeconds = keepAliveSeconds;
    options.config = configFile_;
    options.certFile = cert.certFile;
    options.keyFile = cert.keyFile;
    server_ = std::make_unique<EndpointServer>(options);
    // Binding comes before the settings file because host() needs the real port.
    server_->bind();
    if (!writeSettingsFile(settingsFile_, host(), key, caFile_)) {
        throw std::runtime_error("cannot write " + settingsFile_.string());
    }
    thread_ = std::thread([this] { server_->serve(); });
    server_->waitUntilServing();
}

EndpointStandIn::~EndpointStandIn() {
    stop();
}

void EndpointStandIn::stop() {
    // Joining waits for serve() to return; on a second call, such as from the destructor, the
    // thread is no longer joinable.
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string EndpointStandIn::host() const {
    return "127.0.0.1:" + std::to_string(port());
}

std::vector<nlohmann::json> EndpointStandIn::requests() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(requestLogFile());
    for (std::string line; std::getline(in, line);) {
        // Lines that don't parse are skipped.
        nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_discarded()) lines.push_back(std::move(entry));
    }
    return lines;
}

void EndpointStandIn::writeConfig(const nlohmann::json& config) {
    // Writing a temporary file and renaming it over the config means ReplyConfig never reads a
    // half-written file.
    const std::filesystem::path temp = configFile_.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << config.dump();
    }
    std::filesystem::rename(temp, configFile_);
}

}  // namespace endpoint
