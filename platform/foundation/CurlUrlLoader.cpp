#include "platform/foundation/CurlUrlLoader.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 16;
constexpr double kDefaultTimeout = 60;
constexpr const char* kFallbackSystemBundle = "/etc/ssl/certs/ca-certificates.crt";
// Servers close idle kept-alive connections after some seconds (5 to 15 is common); a pooled one
// idle longer is not used again, so a request rarely meets one the server has just closed (a POST
// that does fails). libcurl counts whole seconds and drops only what is idle past them: 3 keeps
// connections idle 4 s or more out of use.
constexpr long kMaxIdleSecondsForReuse = 3;
// More at once only queue at the server (and a real one limits connections per client).
constexpr long kMaxConnectionsPerHost = 6;
// Idle connections kept. libcurl's own default shrinks with the loads in flight, so a burst of
// pictures ending would close the endpoint's connection and make its next call pay a new
// handshake: room for a full set per host for the endpoint's host, the pictures' and one more.
constexpr long kMaxPooledConnections = 3 * kMaxConnectionsPerHost;

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && startsWithNoCase(a, b); }

// Header text must not be able to start another header line.
bool safeHeaderText(const std::string& s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Whether OpenSSL finds a certificate in the file, reading it as it does for a handshake (where a
// broken block refuses the whole file too).
bool holdsCertificate(const std::string& path)
{
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    bool found = false;
    if (store && X509_STORE_load_file(store.get(), path.c_str()) == 1) {
        const STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store.get());
        for (int i = 0; i < sk_X509_OBJECT_num(objects) && !found; ++i)
            found = X509_OBJECT_get_type(sk_X509_OBJECT_value(objects, i)) == X509_LU_X509;
    }
    ERR_clear_error();  // nothing of this check for a later TLS call on this thread to find
    return found;
}

UrlError::Code errorCodeFor(CURLcode rc, bool tooLarge)
{
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return UrlError::Code::UnsupportedScheme;
    case CURLE_URL_MALFORMAT:
        return UrlError::Code::InvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return UrlError::Code::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return UrlError::Code::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return UrlError::Code::Tls;
    case CURLE_FILESIZE_EXCEEDED:
        return UrlError::Code::TooLarge;
    case CURLE_WRITE_ERROR:
        return tooLarge ? UrlError::Code::TooLarge : UrlError::Code::Network;
    default:
        return UrlError::Code::Network;
    }
}

// What the network thread hands back to the loop for one load.
struct Event {
    enum class Kind { Response, Finished, Failed };
    std::uint64_t id = 0;
    Kind kind = Kind::Response;
    int status = 0;
    std::string body;  // Finished: the whole body
    UrlError error;
};

struct Transfer;

// What the bodies being received, and those received but not yet taken by the loop, hold at once.
// Past the budget a load waits (paused: the server's sending stops at the socket) while another
// goes on, so a burst of large pictures comes in one after another rather than all at once, and a
// late main thread does not find a pile of them. One load always goes on once nothing else is
// received or waiting, so none waits for ever.
struct BodyBudget {
    static constexpr std::size_t kBytes = 8u << 20;
    std::size_t receivingBytes = 0;          // network thread only
    std::atomic<std::size_t> waitingBytes{0};  // handed over, not yet taken by the loop
    std::set<Transfer*> receiving;           // holding bytes, not paused
    std::set<Transfer*> paused;

    std::size_t held() const { return receivingBytes + waitingBytes.load(); }
    bool alone(Transfer* t) const
    {
        return waitingBytes.load() == 0 && (receiving.empty() || (receiving.size() == 1 && receiving.count(t)));
    }
    bool mayTake(Transfer* t, std::size_t len) const { return held() + len <= kBytes || alone(t); }
};

// One load. Set up on the main thread, then owned by the network thread.
struct Transfer {
    std::uint64_t id = 0;
    // Not owned: the batch for the loop of the network that runs this load, which outlives it.
    std::vector<Event>* events = nullptr;
    BodyBudget* budget = nullptr;  // the same network's
    CURL* easy = nullptr;
    CURLU* url = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = "";
    std::size_t cap = 0;
    std::string body;  // collected here, handed to the loop whole when the load ends
    bool tooLarge = false;
    bool resendable = false;  // a GET: the server acts on nothing, so it may be sent again
    // libcurl sends a request again after a redirect (the server answered), and on its own when a
    // reused connection died before any answer, where the server may already have acted on it. A
    // POST refuses that second kind: its body cannot be rewound, and with no body to rewind the
    // request itself is stopped before it goes.
    std::string upload;  // a POST's body, read by libcurl as it sends
    std::size_t uploadAt = 0;
    bool awaitingAnswer = false;  // a request went out and nothing came back since
    bool responseSent = false;
    bool replyStarted = false;  // any byte of a reply arrived
    bool retried = false;
    bool sawLocation = false;  // in the header block being read
    double timeout = kDefaultTimeout;
    double deadline = INFINITY;  // seconds from the start for the whole load, retries included
    double silenceLimit = UrlLoader::kDefaultReuseSilenceLimit;
    SteadyClock::time_point started = SteadyClock::now();
    SteadyClock::time_point lastActivity = started;
    bool connectionKnown = false;  // whether this attempt's request went out yet, and on what
    bool sentOnReused = false;
    SteadyClock::time_point sentAt;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;

    ~Transfer()
    {
        leaveBudget();
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        curl_url_cleanup(url);
    }

    void touch() { lastActivity = SteadyClock::now(); }

    bool isPaused() { return budget && budget->paused.count(this); }

    void leaveBudget()
    {
        if (!budget)
            return;
        budget->receivingBytes -= body.size();
        budget->receiving.erase(this);
        budget->paused.erase(this);
        budget = nullptr;
    }

    double idleDeadlineIn(SteadyClock::time_point now) const
    {
        return timeout - std::chrono::duration<double>(now - lastActivity).count();
    }

    double deadlineIn(SteadyClock::time_point now) const
    {
        return deadline - std::chrono::duration<double>(now - started).count();
    }

    // Notes, once the request has gone out, whether it went on a connection kept from an earlier
    // load rather than one made for it.
    void noteConnection(SteadyClock::time_point now)
    {
        if (connectionKnown)
            return;
        curl_off_t requestStarted = 0;  // zero while still waiting for a connection
        curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &requestStarted);
        if (requestStarted <= 0)
            return;
        long newConnections = -1;
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &newConnections);
        connectionKnown = true;
        sentOnReused = newConnections == 0;
        sentAt = now;
    }

    // Seconds until a silent reused connection is given up for a new one; infinite when that
    // cannot happen (any more) for this load.
    double reuseSilenceDeadlineIn(SteadyClock::time_point now) const
    {
        if (!resendable || !sentOnReused || retried || replyStarted)
            return INFINITY;
        return silenceLimit - std::chrono::duration<double>(now - sentAt).count();
    }

    void sendResponse()
    {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        responseSent = true;
        events->push_back({id, Event::Kind::Response, static_cast<int>(status), {}, {}});
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t len = size * count;
        const std::string_view line(data, len);
        t->touch();
        t->replyStarted = true;
        t->awaitingAnswer = false;
        if (startsWithNoCase(line, "HTTP/")) {
            t->sawLocation = false;
        } else if (startsWithNoCase(line, "Location:")) {
            t->sawLocation = true;
        } else if (line == "\r\n" || line == "\n") {
            // End of one header block. Only the final response is reported: not 1xx, not a
            // redirect that is being followed, not trailers after the body.
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            const bool followed = status >= 300 && status < 400 && t->sawLocation;
            if (!t->responseSent && status >= 200 && !followed)
                t->sendResponse();
        }
        return len;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t len = size * count;
        t->touch();
        t->replyStarted = true;
        if (len > t->cap - t->body.size()) {
            t->tooLarge = true;
            return 0;  // anything but len aborts the transfer
        }
        if (!t->responseSent)
            t->sendResponse();
        if (t->budget && !t->budget->mayTake(t, len)) {
            t->budget->receiving.erase(t);
            t->budget->paused.insert(t);
            return CURL_WRITEFUNC_PAUSE;  // this chunk comes again on resuming
        }
        if (t->budget) {
            t->budget->receivingBytes += len;
            t->budget->receiving.insert(t);
        }
        if (t->body.empty()) {
            // One allocation for a body of known length (decoded bodies may still grow past it).
            curl_off_t length = -1;
            curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0)
                t->body.reserve(static_cast<std::size_t>(std::min<curl_off_t>(length, t->cap)));
        }
        t->body.append(data, len);
        return len;
    }

    static size_t onRead(char* buffer, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = std::min(size * count, t->upload.size() - t->uploadAt);
        std::memcpy(buffer, t->upload.data() + t->uploadAt, n);
        t->uploadAt += n;
        return n;
    }

    static int onSeek(void* user, curl_off_t offset, int origin)
    {
        auto* t = static_cast<Transfer*>(user);
        if (offset != 0 || origin != SEEK_SET || t->awaitingAnswer)
            return CURL_SEEKFUNC_CANTSEEK;  // libcurl fails the load with CURLE_SEND_FAIL_REWIND
        t->uploadAt = 0;
        return CURL_SEEKFUNC_OK;
    }

    static int beforeRequest(void* user, char*, char*, int, int)
    {
        auto* t = static_cast<Transfer*>(user);
        if (t->awaitingAnswer)
            return CURL_PREREQFUNC_ABORT;
        t->awaitingAnswer = true;
        return CURL_PREREQFUNC_OK;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
    {
        auto* t = static_cast<Transfer*>(user);
        if (dlnow != t->lastDown || ulnow != t->lastUp) {
            t->lastDown = dlnow;
            t->lastUp = ulnow;
            t->touch();
        }
        return 0;
    }

    void fail(UrlError::Code code, std::string message)
    {
        events->push_back({id, Event::Kind::Failed, 0, {}, UrlError{code, std::move(message)}});
    }

    void end(CURLcode rc)
    {
        BodyBudget* counted = budget;
        leaveBudget();
        if (rc == CURLE_OK) {
            if (!responseSent)
                sendResponse();
            if (counted)
                counted->waitingBytes += body.size();  // until the loop takes it
            events->push_back({id, Event::Kind::Finished, 0, std::move(body), {}});
            return;
        }
        std::string message = curl_easy_strerror(rc);
        if (tooLarge)
            message = "body larger than allowed";
        else if (errorText[0])
            message += std::string(": ") + errorText;
        fail(errorCodeFor(rc, tooLarge), message);
    }

    // A kept-alive connection can die at the server between our liveness check and the request
    // (its idle time ran out): such a failure of a GET, on a reused connection before any reply
    // byte, deserves one more try on a new connection. libcurl's own retries may take further dead
    // connections from the pool.
    bool worthRetrying(CURLcode rc) const
    {
        if (!resendable || retried || replyStarted)
            return false;
        if (rc != CURLE_SEND_ERROR && rc != CURLE_RECV_ERROR && rc != CURLE_GOT_NOTHING)
            return false;
        long newConnections = -1;
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &newConnections);
        return newConnections == 0;
    }

    // Sends the request again on a connection of its own. False if the handle could not be re-added.
    bool retryOnFreshConnection(CURLM* multi)
    {
        curl_multi_remove_handle(multi, easy);
        retried = true;
        errorText[0] = '\0';
        touch();
        connectionKnown = sentOnReused = false;
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        return curl_multi_add_handle(multi, easy) == CURLM_OK;
    }
};

class Network;

// The networks alive, stopped at exit before the TLS library cleans up: it registered its own exit
// handler when libcurl started, before any network, so this one runs first. A thread that used it
// after that cleanup would leak its per-thread state, or worse.
class LiveNetworks {
public:
    void add(Network* n)
    {
        static const bool registered = std::atexit([] { live().stopAll(); }) == 0;
        (void)registered;
        std::lock_guard lock(mutex_);
        networks_.push_back(n);
    }
    void remove(Network* n)
    {
        std::lock_guard lock(mutex_);
        networks_.erase(std::remove(networks_.begin(), networks_.end(), n), networks_.end());
    }
    void stopAll();

    static LiveNetworks& live()
    {
        static auto* instance = new LiveNetworks();  // never destroyed: used at exit
        return *instance;
    }

private:
    std::mutex mutex_;
    std::vector<Network*> networks_;  // not owned: each network leaves the list as it is destroyed
};

// libcurl's multi interface on a thread of its own, so handshakes and replies go on while the main
// thread works. Loads come in through `toAdd_` and go through `toRemove_`; what they bring back
// waits in `outbox_` for the loop.
class Network {
public:
    Network()
    {
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kMaxPooledConnections);
        // TLS sessions, name lookups and the connection pool, kept across requests (all used on
        // the network thread, so no locks).
        share_ = curl_share_init();
        if (share_) {
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        }
        thread_ = std::thread([this] { run(); });
        LiveNetworks::live().add(this);
    }

    ~Network()
    {
        LiveNetworks::live().remove(this);
        stop();
    }

    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Ends every load and the thread, and closes the connections. Later loads go nowhere.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            stopping_ = true;
            curl_multi_wakeup(multi_);
        }
        thread_.join();
        std::lock_guard lock(mutex_);
        toAdd_.clear();
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
        if (share_)
            curl_share_cleanup(share_);
        share_ = nullptr;
    }

    void add(std::unique_ptr<Transfer> t)
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        toAdd_.push_back(std::move(t));
        curl_multi_wakeup(multi_);
    }

    void remove(std::uint64_t id)
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        toRemove_.push_back(id);
        curl_multi_wakeup(multi_);
    }

    std::vector<Event> takeEvents()
    {
        std::vector<Event> out;
        std::lock_guard lock(mutex_);
        out.swap(outbox_);
        std::size_t taken = 0;
        for (const Event& e : out)
            taken += e.body.size();
        budget_.waitingBytes -= taken;
        if (taken > 0 && !stopping_)
            curl_multi_wakeup(multi_);  // a paused load may go on now
        return out;
    }

private:
    void run()
    {
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> added;
            std::vector<std::uint64_t> removed;
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    break;
                added.swap(toAdd_);
                removed.swap(toRemove_);
            }
            // Added first: a load cancelled soon after its start may come in the same batch.
            for (auto& t : added)
                begin(std::move(t));
            for (std::uint64_t id : removed)
                take(id);

            int running = 0;
            curl_multi_perform(multi_, &running);
            collectEnded();
            resumePaused();
            checkTimes();
            handOver();
            curl_multi_poll(multi_, nullptr, 0, waitMs(), nullptr);
        }
        for (const auto& [id, t] : transfers_)
            curl_multi_remove_handle(multi_, t->easy);
        transfers_.clear();
    }

    void begin(std::unique_ptr<Transfer> t)
    {
        t->events = &events_;
        t->budget = &budget_;
        if (share_)
            curl_easy_setopt(t->easy, CURLOPT_SHARE, share_);
        if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK)
            return t->fail(UrlError::Code::Network, "cannot start the load");
        const std::uint64_t id = t->id;
        transfers_[id] = std::move(t);
    }

    std::unique_ptr<Transfer> take(std::uint64_t id)
    {
        auto it = transfers_.find(id);
        if (it == transfers_.end())
            return nullptr;
        auto t = std::move(it->second);
        transfers_.erase(it);
        curl_multi_remove_handle(multi_, t->easy);
        return t;
    }

    void collectEnded()
    {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            const CURLcode rc = msg->data.result;
            if (raw->worthRetrying(rc) && raw->retryOnFreshConnection(multi_))
                continue;
            if (auto t = take(raw->id))
                t->end(rc);
        }
    }

    // Lets paused loads go on once the bodies held leave room, or none is received or waiting.
    void resumePaused()
    {
        if (budget_.paused.empty() || (budget_.held() >= BodyBudget::kBytes && !budget_.alone(nullptr)))
            return;
        const std::vector<Transfer*> waiting(budget_.paused.begin(), budget_.paused.end());
        budget_.paused.clear();
        for (Transfer* t : waiting) {
            t->touch();  // its wait was ours, not the server's
            curl_easy_pause(t->easy, CURLPAUSE_CONT);
        }
    }

    // Ends loads past their time limits, and sends again those silent on a reused connection.
    void checkTimes()
    {
        const auto now = SteadyClock::now();
        std::vector<std::pair<std::uint64_t, const char*>> ended;
        bool retriedAny = false;
        for (const auto& [id, t] : transfers_) {
            t->noteConnection(now);
            if (t->deadlineIn(now) <= 0)
                ended.emplace_back(id, "no complete reply within the deadline");
            else if (t->idleDeadlineIn(now) <= 0 && !t->isPaused())
                ended.emplace_back(id, "no data within the time limit");
            else if (t->reuseSilenceDeadlineIn(now) <= 0) {
                if (t->retryOnFreshConnection(multi_))
                    retriedAny = true;
                else
                    ended.emplace_back(id, "cannot send the request again");
            }
        }
        if (retriedAny) {
            int running = 0;
            curl_multi_perform(multi_, &running);
        }
        for (const auto& [id, message] : ended)
            if (auto t = take(id))
                t->fail(UrlError::Code::Timeout, message);
    }

    // Wakes in time for the nearest timeout, deadline or silent reused connection.
    int waitMs() const
    {
        constexpr double kIdleWait = 1;  // nothing running: only a wake-up matters
        const auto now = SteadyClock::now();
        double wait = kIdleWait;
        for (const auto& [id, t] : transfers_)
            wait = std::min({wait, t->isPaused() ? INFINITY : t->idleDeadlineIn(now), t->deadlineIn(now),
                             t->reuseSilenceDeadlineIn(now)});
        return static_cast<int>(std::ceil(std::max(0.0, wait) * 1000));
    }

    void handOver()
    {
        if (events_.empty())
            return;
        {
            std::lock_guard lock(mutex_);
            if (outbox_.empty())
                outbox_.swap(events_);
            else
                std::move(events_.begin(), events_.end(), std::back_inserter(outbox_));
        }
        events_.clear();
        RunLoop::wakeForIo();
    }

    CURLM* multi_ = nullptr;
    CURLSH* share_ = nullptr;
    // Network thread only.
    BodyBudget budget_;  // before the loads that count in it; its waiting bytes are shared
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers_;
    std::vector<Event> events_;
    // Shared, under mutex_.
    std::mutex mutex_;
    std::vector<std::unique_ptr<Transfer>> toAdd_;
    std::vector<std::uint64_t> toRemove_;
    std::vector<Event> outbox_;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once everything above exists
};

void LiveNetworks::stopAll()
{
    std::vector<Network*> networks;
    {
        std::lock_guard lock(mutex_);
        networks = networks_;
    }
    for (Network* n : networks)
        n->stop();
}

}  // namespace

struct CurlUrlLoader::State {
    // Main thread only: the loads handed to the network and not yet ended or cancelled, by id
    // (ids grow, so oldest first).
    std::map<std::uint64_t, std::shared_ptr<UrlConnection>> running;

    // Without a hashed system folder: the system bundle and the extra CA together, kept in memory.
    std::string combinedFor;
    std::string combined;

    std::unique_ptr<Network> network;  // started with the first load

    // Not owned: the loop that calls us while loads run. We leave it when the last load ends and
    // when we go, so it never calls a loader that is gone.
    RunLoop* loop = nullptr;

    std::string unusableCaWarned;  // the trusted CA file last reported missing or without a certificate
    std::string caCheckedFor;      // the trusted CA file last read (path, size, time), and whether it held a certificate
    bool caHoldsCertificate = false;

    void joinLoop(IoSource* self)
    {
        RunLoop& main = RunLoop::main();
        if (loop && loop != &main)
            leaveLoop(self);
        loop = &main;
        loop->addIoSource(self);
    }

    void leaveLoop(IoSource* self)
    {
        // A loop replaced since may be gone; the main loop is the only one known to be alive.
        if (loop && loop == &RunLoop::main())
            loop->removeIoSource(self);
        loop = nullptr;
    }

    // The system's CAs come from its hashed folder, which OpenSSL reads one issuer at a time as a
    // chain needs it, instead of parsing the whole bundle (some 140 certificates) at the first
    // handshake; a trusted extra CA file is read as it is.
    void setTrust(CURL* e, std::string extra)
    {
        struct stat st {};
        if (!extra.empty()) {
            const char* problem = nullptr;
            if (::stat(extra.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                problem = "is not a file";
            } else {
                const std::string version = extra + '\n' + std::to_string(st.st_size) + '\n' +
                                            std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
                if (caCheckedFor != version) {
                    caHoldsCertificate = holdsCertificate(extra);
                    caCheckedFor = version;
                }
                if (!caHoldsCertificate)
                    problem = "holds no certificate";
            }
            // A settings slip must not fail every HTTPS load, hosts the system trusts included.
            if (problem) {
                if (unusableCaWarned != extra)
                    std::fprintf(stderr, "TrustedCAFile \"%s\" %s; trusting the system's CAs only\n", extra.c_str(),
                                 problem);
                unusableCaWarned = extra;
                extra.clear();
            }
        }
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (info && info->capath && ::stat(info->capath, &st) == 0 && S_ISDIR(st.st_mode)) {
            curl_easy_setopt(e, CURLOPT_CAPATH, info->capath);
            curl_easy_setopt(e, CURLOPT_CAINFO, extra.empty() ? nullptr : extra.c_str());
            return;
        }
        if (extra.empty())
            return;  // libcurl's own bundle
        if (combinedFor != extra) {
            combined = readFile(info && info->cainfo ? info->cainfo : kFallbackSystemBundle) + "\n" +
                       readFile(extra) + "\n";
            combinedFor = extra;
        }
        curl_blob blob{combined.data(), combined.size(), CURL_BLOB_COPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    }
};

CurlUrlLoader::CurlUrlLoader() : state_(std::make_unique<State>())
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

CurlUrlLoader::~CurlUrlLoader() { state_->leaveLoop(this); }

namespace {

void postFailure(const std::shared_ptr<UrlConnection>& connection, UrlError::Code code, std::string message)
{
    RunLoop::main().post([c = connection, error = UrlError{code, std::move(message)}] { c->deliverFailure(error); });
}

}  // namespace

void CurlUrlLoader::start(std::shared_ptr<UrlConnection> connection)
{
    const UrlRequest& request = connection->request();
    auto t = std::make_unique<Transfer>();
    t->id = connection->id();

    // Only http and https, checked here so a refused URL fails on the next turn without I/O.
    if (request.url.find('\0') != std::string::npos)  // c_str() would load a shorter URL
        return postFailure(connection, UrlError::Code::InvalidUrl, "malformed URL");
    t->url = curl_url();
    if (!t->url)
        return postFailure(connection, UrlError::Code::Network, "out of memory");
    CURLUcode urc = curl_url_set(t->url, CURLUPART_URL, request.url.c_str(), 0);
    if (urc == CURLUE_UNSUPPORTED_SCHEME)
        return postFailure(connection, UrlError::Code::UnsupportedScheme, "unsupported URL scheme");
    if (urc != CURLUE_OK)
        return postFailure(connection, UrlError::Code::InvalidUrl, "malformed URL");
    char* scheme = nullptr;
    if (curl_url_get(t->url, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return postFailure(connection, UrlError::Code::InvalidUrl, "malformed URL");
    const bool secure = equalsNoCase(scheme, "https");
    const bool web = secure || equalsNoCase(scheme, "http");
    curl_free(scheme);
    if (!web)
        return postFailure(connection, UrlError::Code::UnsupportedScheme, "unsupported URL scheme");

    const bool post = request.method == "POST";
    if (!post && request.method != "GET")
        return postFailure(connection, UrlError::Code::InvalidUrl, "unsupported method");

    bool hasCacheControl = false, hasPragma = false;
    for (const auto& [name, value] : request.headers) {
        if (name.empty() || name.find(':') != std::string::npos || !safeHeaderText(name) || !safeHeaderText(value))
            return postFailure(connection, UrlError::Code::InvalidUrl, "malformed header");
        hasCacheControl |= equalsNoCase(name, "Cache-Control");
        hasPragma |= equalsNoCase(name, "Pragma");
        // "Name;" is how curl sends a header with an empty value ("Name:" would remove it).
        t->headers = curl_slist_append(t->headers, (value.empty() ? name + ";" : name + ": " + value).c_str());
    }
    if (request.cachePolicy == UrlRequest::CachePolicy::ReloadIgnoringCache) {
        if (!hasCacheControl)
            t->headers = curl_slist_append(t->headers, "Cache-Control: no-cache");
        if (!hasPragma)
            t->headers = curl_slist_append(t->headers, "Pragma: no-cache");
    }
    if (post)
        t->headers = curl_slist_append(t->headers, "Expect:");  // no 100-continue round trip

    t->easy = curl_easy_init();
    if (!t->easy)
        return postFailure(connection, UrlError::Code::Network, "out of memory");
    t->cap = request.maxBodyBytes ? request.maxBodyBytes : UrlLoader::maxBodyBytes();
    t->resendable = !post;
    if (std::isfinite(request.timeout) && request.timeout > 0)
        t->timeout = request.timeout;
    if (request.deadline > 0)
        t->deadline = request.deadline;
    t->silenceLimit = UrlLoader::reuseSilenceLimit();

    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_CURLU, t->url);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // What went out encrypted is never sent again in clear text.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    state_->setTrust(e, UrlLoader::trustedCaFile());
    curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, kMaxIdleSecondsForReuse);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // the cap counts decoded bytes
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<std::size_t>(t->cap, INT64_MAX)));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (post) {
        // Through a read callback, not as post fields, which libcurl would send again unasked.
        t->upload = request.body;
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->upload.size()));
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &Transfer::onRead);
        curl_easy_setopt(e, CURLOPT_READDATA, t.get());
        curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &Transfer::onSeek);
        curl_easy_setopt(e, CURLOPT_SEEKDATA, t.get());
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::beforeRequest);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, t.get());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());

    if (!state_->network)
        state_->network = std::make_unique<Network>();
    t->started = SteadyClock::now();
    t->touch();
    state_->running[t->id] = std::move(connection);
    state_->network->add(std::move(t));
    state_->joinLoop(this);
}

void CurlUrlLoader::cancel(UrlConnection& connection)
{
    if (state_->running.erase(connection.id()) != 0)
        state_->network->remove(connection.id());
    if (state_->running.empty())
        state_->leaveLoop(this);
}

std::vector<std::shared_ptr<UrlConnection>> CurlUrlLoader::runningConnections() const
{
    std::vector<std::shared_ptr<UrlConnection>> running;
    for (const auto& [id, connection] : state_->running)
        running.push_back(connection);
    return running;
}

bool CurlUrlLoader::busy() const { return !state_->running.empty(); }

void CurlUrlLoader::deliver()
{
    State& s = *state_;
    if (!s.network)
        return;
    for (Event& e : s.network->takeEvents()) {
        auto it = s.running.find(e.id);
        if (it == s.running.end())
            continue;  // cancelled
        std::shared_ptr<UrlConnection> c = it->second;
        switch (e.kind) {
        case Event::Kind::Response:
            RunLoop::main().post([c, status = e.status] { c->deliverResponse(status); });
            break;
        case Event::Kind::Finished:
            s.running.erase(it);
            RunLoop::main().post([c, body = std::move(e.body)]() mutable { c->deliverFinished(std::move(body)); });
            break;
        case Event::Kind::Failed:
            s.running.erase(it);
            RunLoop::main().post([c, error = std::move(e.error)] { c->deliverFailure(error); });
            break;
        }
    }
    if (s.running.empty())
        s.leaveLoop(this);
}

}  // namespace platform
