#include "platform/foundation/CurlUrlLoader.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 16;
constexpr double kDefaultTimeout = 60;
constexpr const char* kFallbackSystemBundle = "/etc/ssl/certs/ca-certificates.crt";
// Servers close idle kept-alive connections after some seconds (5 to 15 is common); a pooled one
// older than this is not used again, so a request rarely meets one the server has just closed.
constexpr long kMaxIdleSecondsForReuse = 4;
// More at once only queue at the server (and a real one limits connections per client).
constexpr long kMaxConnectionsPerHost = 6;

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

struct Transfer {
    std::shared_ptr<UrlConnection> connection;
    CURL* easy = nullptr;
    CURLU* url = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = "";
    std::size_t cap = 0;
    std::size_t received = 0;
    bool tooLarge = false;
    bool responseSent = false;
    bool replyStarted = false;  // any byte of a reply arrived
    bool retried = false;
    bool sawLocation = false;  // in the header block being read
    double timeout = kDefaultTimeout;
    double deadline = INFINITY;  // seconds from the start for the whole load, retries included
    SteadyClock::time_point started = SteadyClock::now();
    SteadyClock::time_point lastActivity = started;
    bool connectionKnown = false;  // whether this attempt's request went out yet, and on what
    bool sentOnReused = false;
    SteadyClock::time_point sentAt;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        curl_url_cleanup(url);
    }

    void touch() { lastActivity = SteadyClock::now(); }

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
    double reuseSilenceDeadlineIn(SteadyClock::time_point now, double limit) const
    {
        if (!sentOnReused || retried || replyStarted)
            return INFINITY;
        return limit - std::chrono::duration<double>(now - sentAt).count();
    }

    void sendResponse()
    {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        responseSent = true;
        RunLoop::main().post([c = connection, status] { c->deliverResponse(static_cast<int>(status)); });
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t len = size * count;
        const std::string_view line(data, len);
        t->touch();
        t->replyStarted = true;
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
        if (len > t->cap - t->received) {
            t->tooLarge = true;
            return 0;  // anything but len aborts the transfer
        }
        t->received += len;
        if (!t->responseSent)
            t->sendResponse();
        RunLoop::main().post([c = t->connection, chunk = std::string(data, len)] { c->deliverData(chunk); });
        return len;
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

    // A kept-alive connection can die at the server between our liveness check and the request
    // (its idle time ran out): such a failure, on a reused connection before any reply byte,
    // deserves one more try on a new connection. libcurl's own retries may take further dead
    // connections from the pool.
    bool worthRetrying(CURLcode rc) const
    {
        if (retried || replyStarted)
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

}  // namespace

struct CurlUrlLoader::State {
    CURLM* multi = nullptr;
    // TLS sessions, name lookups and the connection pool, kept across requests (one thread, so no
    // locks).
    CURLSH* share = nullptr;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers;  // by connection id

    // Without a hashed system folder: the system bundle and the extra CA together, kept in memory.
    std::string combinedFor;
    std::string combined;

    ~State()
    {
        for (const auto& [id, t] : transfers)
            curl_multi_remove_handle(multi, t->easy);
        transfers.clear();
        if (multi)
            curl_multi_cleanup(multi);
        if (share)
            curl_share_cleanup(share);
    }

    // The system's CAs come from its hashed folder, which OpenSSL reads one issuer at a time as a
    // chain needs it, instead of parsing the whole bundle (some 140 certificates) at the first
    // handshake; a trusted extra CA file is read as it is.
    void setTrust(CURL* e, const std::string& extra)
    {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        struct stat st {};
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

    std::unique_ptr<Transfer> take(std::uint64_t id)
    {
        auto it = transfers.find(id);
        if (it == transfers.end())
            return nullptr;
        auto t = std::move(it->second);
        transfers.erase(it);
        curl_multi_remove_handle(multi, t->easy);
        return t;
    }
};

CurlUrlLoader::CurlUrlLoader() : state_(std::make_unique<State>())
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    state_->multi = curl_multi_init();
    curl_multi_setopt(state_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
    state_->share = curl_share_init();
    if (state_->share) {
        curl_share_setopt(state_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(state_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(state_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    }
}

CurlUrlLoader::~CurlUrlLoader() = default;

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
    t->connection = connection;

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
    t->cap = UrlLoader::maxBodyBytes();
    if (std::isfinite(request.timeout) && request.timeout > 0)
        t->timeout = request.timeout;
    if (request.deadline > 0)
        t->deadline = request.deadline;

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
    if (state_->share)
        curl_easy_setopt(e, CURLOPT_SHARE, state_->share);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // the cap counts decoded bytes
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<std::size_t>(t->cap, INT64_MAX)));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.data());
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

    if (curl_multi_add_handle(state_->multi, e) != CURLM_OK)
        return postFailure(connection, UrlError::Code::Network, "cannot start the load");
    t->started = SteadyClock::now();
    t->touch();
    state_->transfers[connection->id()] = std::move(t);
    RunLoop::main().addIoSource(this);
    // Connect now rather than at the loop's next turn, which may come only after a long task.
    int running = 0;
    curl_multi_perform(state_->multi, &running);
}

void CurlUrlLoader::cancel(UrlConnection& connection)
{
    auto t = state_->take(connection.id());
}

std::vector<std::shared_ptr<UrlConnection>> CurlUrlLoader::runningConnections() const
{
    std::vector<std::shared_ptr<UrlConnection>> running;
    for (const auto& [id, t] : state_->transfers)
        running.push_back(t->connection);
    return running;
}

bool CurlUrlLoader::busy() const { return !state_->transfers.empty(); }

void CurlUrlLoader::pump(double maxWait)
{
    State& s = *state_;
    if (s.transfers.empty())
        return;

    // Wake up in time for the nearest timeout, deadline or silent reused connection.
    const double silenceLimit = UrlLoader::reuseSilenceLimit();
    auto now = SteadyClock::now();
    double wait = std::max(0.0, maxWait);
    for (const auto& [id, t] : s.transfers) {
        wait = std::min({wait, t->idleDeadlineIn(now), t->deadlineIn(now),
                         t->reuseSilenceDeadlineIn(now, silenceLimit)});
    }
    wait = std::max(0.0, wait);
    curl_multi_poll(s.multi, nullptr, 0, static_cast<int>(std::ceil(wait * 1000)), nullptr);

    int running = 0;
    curl_multi_perform(s.multi, &running);

    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(s.multi, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        const CURLcode rc = msg->data.result;
        if (raw->worthRetrying(rc) && raw->retryOnFreshConnection(s.multi))
            continue;
        auto t = s.take(raw->connection->id());
        if (!t)
            continue;
        if (rc == CURLE_OK) {
            if (!t->responseSent)
                t->sendResponse();
            RunLoop::main().post([c = t->connection] { c->deliverFinished(); });
        } else {
            std::string message = curl_easy_strerror(rc);
            if (t->tooLarge)
                message = "body larger than allowed";
            else if (t->errorText[0])
                message += std::string(": ") + t->errorText;
            postFailure(t->connection, errorCodeFor(rc, t->tooLarge), message);
        }
    }

    now = SteadyClock::now();
    std::vector<std::pair<std::uint64_t, const char*>> ended;
    bool retriedAny = false;
    for (const auto& [id, t] : s.transfers) {
        t->noteConnection(now);
        if (t->deadlineIn(now) <= 0)
            ended.emplace_back(id, "no complete reply within the deadline");
        else if (t->idleDeadlineIn(now) <= 0)
            ended.emplace_back(id, "no data within the time limit");
        else if (t->reuseSilenceDeadlineIn(now, silenceLimit) <= 0) {
            if (t->retryOnFreshConnection(s.multi))
                retriedAny = true;
            else
                ended.emplace_back(id, "cannot send the request again");
        }
    }
    if (retriedAny) {
        int stillRunning = 0;
        curl_multi_perform(s.multi, &stillRunning);
    }
    for (const auto& [id, message] : ended)
        if (auto t = s.take(id))
            postFailure(t->connection, UrlError::Code::Timeout, message);
}

}  // namespace platform
