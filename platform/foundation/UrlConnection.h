#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct UrlRequest {
    enum class CachePolicy { Default, ReloadIgnoringCache };

    std::string url;
    std::string method = "GET";  // "GET" or "POST"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeout = 60;  // seconds without progress before the load fails
    double deadline = 0;  // seconds from the start before the load fails however much arrives; 0: none
    CachePolicy cachePolicy = CachePolicy::Default;
    // A body larger than this fails the load with TooLarge; 0: UrlLoader::maxBodyBytes().
    std::size_t maxBodyBytes = 0;
};

struct UrlError {
    enum class Code { InvalidUrl, UnsupportedScheme, Timeout, CannotConnect, Tls, TooLarge, Cancelled, Network };
    Code code = Code::Network;
    std::string message;  // for people; never holds secrets
};

// Callbacks of one load, all on the main run loop, never from inside start().
// Exactly one of finished/failed ends a load that was not cancelled. The body is collected off the
// main thread and comes whole at the end, moved, never copied on the main thread.
class UrlConnectionDelegate {
public:
    virtual ~UrlConnectionDelegate() = default;
    virtual void didReceiveResponse(int /*statusCode*/) {}
    virtual void didFinishLoading(std::string /*body*/) {}
    virtual void didFail(const UrlError& /*error*/) {}
};

class UrlLoader;

// One asynchronous load. Holds its delegate until its last callback; the loader holds the
// connection while it runs, so a caller need keep no reference.
class UrlConnection : public std::enable_shared_from_this<UrlConnection> {
public:
    static std::shared_ptr<UrlConnection> start(const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate);
    // No callback arrives after this; callable from inside a callback.
    void cancel();
    bool isRunning() const { return running_; }
    const UrlRequest& request() const { return request_; }

    // Bodies larger than this fail with TooLarge, unless the request names its own cap.
    static constexpr std::size_t kDefaultMaxBodyBytes = 32u << 20;

    // -- used by loaders --
    UrlConnection(UrlRequest request, std::shared_ptr<UrlConnectionDelegate> delegate);
    void deliverResponse(int status);
    void deliverFinished(std::string body);
    void deliverFailure(const UrlError& error);
    std::uint64_t id() const { return id_; }

private:
    UrlRequest request_;
    std::shared_ptr<UrlConnectionDelegate> delegate_;
    std::uint64_t id_;
    bool running_ = true;
    std::weak_ptr<UrlLoader> loader_;  // the loader that runs it, for cancel
};

// Where connections go: the real libcurl loader, or a scripted fake in tests.
class UrlLoader {
public:
    virtual ~UrlLoader() = default;
    virtual void start(std::shared_ptr<UrlConnection> connection) = 0;
    virtual void cancel(UrlConnection& connection) = 0;
    // The loads started and not yet ended or cancelled, oldest first.
    virtual std::vector<std::shared_ptr<UrlConnection>> runningConnections() const = 0;

    static UrlLoader& current();
    static std::shared_ptr<UrlLoader> currentShared();
    // Installs a loader (tests install a fake); null restores the real one.
    static void install(std::shared_ptr<UrlLoader> loader);
    // Termination has begun: a load started on the main loop from now on never runs and calls
    // nothing back (no reply could be used any more). A main loop installed later starts afresh.
    static void refuseNewLoads();
    static bool refusesNewLoads();

    // A CA bundle trusted besides the system's (settings key "TrustedCAFile"); "" for none.
    static void setTrustedCaFile(const std::string& path);
    static std::string trustedCaFile();
    static void setMaxBodyBytes(std::size_t bytes);
    static std::size_t maxBodyBytes();
    // A GET on a reused kept-alive connection that has heard nothing back for this long is sent
    // again, once, on a new connection: a middlebox may have dropped the old one without a word.
    // A POST is never sent again: the server may have acted on it.
    static constexpr double kDefaultReuseSilenceLimit = 4;
    static void setReuseSilenceLimit(double seconds);
    static double reuseSilenceLimit();
};

}  // namespace platform
