#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tools/endpoint-server/PictureFactory.h"
#include "tools/endpoint-server/ReplyConfig.h"
#include "tools/endpoint-server/RequestLog.h"
#include "tools/endpoint-server/SampleCatalogue.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace endpoint {

struct ServerOptions {
    std::filesystem::path dir;                      // catalogue, pictures, requests.jsonl
    std::string key;                                // the endpoint key the tokens are checked with
    int port = 0;                                   // 0: any free port
    std::optional<std::filesystem::path> config;    // see ReplyConfig
    std::optional<std::filesystem::path> certFile;  // both set: HTTPS, otherwise plain HTTP
    std::optional<std::filesystem::path> keyFile;
    int keepAliveSeconds = 5;                       // an idle kept-alive connection is closed after this
};

// The stand-in for the maker's endpoint, on 127.0.0.1 only: checks each request's form and token,
// answers the app's six methods from the sample catalogue and settings, serves the pictures those
// replies link to, and records every accepted request in DIR/requests.jsonl.
class EndpointServer {
public:
    static constexpr const char* kPath = "/PHP/SDK/V4/UserSDK/";
    static constexpr const char* kCatalogueId = "19";

    explicit EndpointServer(ServerOptions options);
    ~EndpointServer();
    EndpointServer(const EndpointServer&) = delete;
    EndpointServer& operator=(const EndpointServer&) = delete;

    // Starts listening and returns the port; throws when the port cannot be had.
    int bind();
    // Answers requests until stop(); call after bind().
    void serve();
    // Blocks until serve() answers requests or has ended, so that a stop() cannot come too early
    // to reach it.
    void waitUntilServing() const;
    // Safe from any thread; also cuts slow replies short.
    void stop();

    int port() const { return port_; }
    bool secure() const;
    std::string baseUrl() const;
    std::filesystem::path requestLogFile() const { return log_.file(); }

private:
    void handleEndpoint(const httplib::Request& req, httplib::Response& res);
    void handlePicture(const httplib::Request& req, httplib::Response& res);
    nlohmann::json replyData(const std::string& method, const nlohmann::json& userData, const nlohmann::json& appData,
                             bool& known);
    void sendReply(httplib::Response& res, const nlohmann::json& data, const ReplyConfig::Fault& fault);
    // The featured picture's shape ("phone" or "tablet") and close corner ("left" or "right").
    struct FeaturedLook {
        std::string screen = "phone";
        std::string close = "right";
    };
    std::string renderPicture(const std::string& kind, const std::string& id, const FeaturedLook& featured,
                              std::string& contentType);
    // Waits unless the server stops first; false when it stopped.
    bool pause(double seconds);

    ServerOptions options_;
    SampleCatalogue catalogue_;
    PictureFactory pictures_;
    RequestLog log_;
    ReplyConfig config_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> served_{false};
    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
};

}  // namespace endpoint
