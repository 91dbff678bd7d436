// The real loader against HTTP(S) servers on loopback, driven by a real-clock run loop.
#include <gtest/gtest.h>
#include <httplib.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/CurlUrlLoader.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "tools/tlscert/TlsCert.h"

using platform::RunLoop;
using platform::UrlConnection;
using platform::UrlError;
using platform::UrlLoader;
using platform::UrlRequest;

namespace {

// Seconds. This is the limit given to runUntil when waiting on a load, and how long the stalling
// handlers wait for release() before returning on their own.
constexpr double kWait = 10;
// The server compresses text for clients that accept it, which holds streamed chunks back.
constexpr const char* kRaw = "application/octet-stream";  // generous bound on real I/O; tests end as soon as the load does

// What one load delivered.
class Recorder : public platform::UrlConnectionDelegate {
public:
    // Every status passed to didReceiveResponse, so an intermediate redirect status reaching the
    // delegate would show as a second entry.
    std::vector<int> statuses;
    std::string body;
    bool finished = false;
    bool failed = false;
    // The last failure; only meaningful once failed is set.
    UrlError error;
    // Counts callbacks arriving after finished or failed was already set. The bool adds as 0 or 1,
    // so any nonzero value means something came after the end.
    int callbacksAfterEnd = 0;
    // Run from inside didReceiveResponse after the status is recorded, letting a test cancel while
    // the body is still coming.
    std::function<void()> onResponse;

    bool done() const { return finished || failed; }

    void didReceiveResponse(int status) override
    {
        callbacksAfterEnd += done();
        statuses.push_back(status);
        if (onResponse)
            onResponse();
    }
    void didFinishLoading(std::string b) override
    {
        callbacksAfterEnd += done();
        finished = true;
        body = std::move(b);
    }
    void didFail(const UrlError& e) override
    {
        callbacksAfterEnd += done();
        failed = true;
        error = e;
    }
};

// An HTTP(S) server on 127.0.0.1 on a thread. Handlers that stall wait on `released()`.
class LoopbackServer {
public:
    // Takes ownership of a plain or SSL httplib server; routes must be added before start().
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server))
    {
        // One request per connection, so stopping never waits on an idle kept-alive connection.
        server_->set_keep_alive_max_count(1);
    }
    ~LoopbackServer()
    {
        // Releases stalled handlers first so their threads return, then stops and joins. Otherwise
        // a stalled handler would hold the shutdown for up to kWait.
        release();
        server_->stop();
        if (thread_.joinable())
            thread_.join();
    }

    httplib::Server& http() { return *server_; }

    void start()
    {
        // Binds before the thread starts, so the port is known and connections can queue before
        // listen_after_bind runs.
        port_ = server_->bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }
    int port() const { return port_; }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag is never reset: every waiting handler wakes, and any later waitForRelease
        // returns true at once.
        released_ = true;
        cv_.notify_all();
    }
    // Waits up to `seconds` for release(); true once released.
    bool waitForRelease(double seconds)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers spurious wakeups and returns true immediately if release() came
        // earlier.
        return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return released_; });
    }

    void record(const httplib::Request& req)
    {
        // Called from the server's handler threads, hence the lock; only the most recent request
        // is kept.
        std::lock_guard<std::mutex> lock(mutex_);
        lastMethod_ = req.method;
        lastBody_ = req.body;
        lastHeaders_ = req.headers;
    }
    std::string lastMethod()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastMethod_;
    }
    std::string lastBody()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastBody_;
    }
    std::string lastHeader(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = lastHeaders_.find(name);
        return it == lastHeaders_.end() ? "<none>" : it->second;
    }

    // Set by the /endless handler once a write fails, that is, once the client has gone; atomic
    // because the test thread polls it.
    std::atomic<bool> clientGone{false};

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    std::string lastMethod_, lastBody_;
    httplib::Headers lastHeaders_;
};

// The handlers capture s by reference, so the LoopbackServer must outlive its server thread, which
// its destructor joins.
void addRoutes(LoopbackServer& s)
{
    auto& h = s.http();
    h.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    h.Get("/error", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("oops", "text/plain");
    });
    // One handler for both GET and POST that records the request for the test to inspect.
    auto echo = [&s](const httplib::Request& req, httplib::Response& res) {
        s.record(req);
        res.set_content("echo", "text/plain");
    };
    h.Get("/echo", echo);
    h.Post("/echo", echo);
    h.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(kRaw, [](size_t, httplib::DataSink& sink) {
            for (const char* part : {"part1-", "part2-", "part3"})
                sink.write(part, std::strlen(part));
            sink.done();
            return true;
        });
    });
    // Headers and a first chunk, then more every few milliseconds until the client goes away.
    h.Get("/endless", [&s](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(kRaw, [&s](size_t, httplib::DataSink& sink) {
            // Each 4-byte write is followed by a 5 ms wait. A failed write ends the loop and sets
            // clientGone, while a release returns without setting it.
            while (sink.write("more", 4)) {
                if (s.waitForRelease(0.005))
                    return false;
            }
            s.clientGone = true;
            return false;
        });
    });
    // Headers, then silence.
    h.Get("/stall-body", [&s](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(kRaw, [&s](size_t, httplib::DataSink&) {
            // Returns false after waiting, without writing or calling done, so only the headers
            // ever go out.
            s.waitForRelease(kWait);
            return false;
        });
    });
    // Nothing at all.
    h.Get("/stall-headers", [&s](const httplib::Request&, httplib::Response& res) {
        // Blocks the handler before any header is written.
        s.waitForRelease(kWait);
        res.set_content("late", "text/plain");
    });
    // A slow but steady body: a chunk every 100 ms for about 800 ms.
    h.Get("/trickle", [&s](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(kRaw, [&s](size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 8; ++i) {
                // Eight one-byte writes 100 ms apart, about 0.8 s in all, each gap shorter than a
                // 0.5 s silence timeout.
                if (!sink.write("t", 1) || s.waitForRelease(0.1))
                    return false;
            }
            sink.done();
            return true;
        });
    });
    h.Get("/redirect-ok", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok", 302); });
    auto redirectTo = [](const httplib::Request& req, httplib::Response& res) {
        // 307 to whatever the to parameter names; this status keeps the method and body on the
        // next request.
        res.set_redirect(req.get_param_value("to"), 307);
    };
    h.Get("/redirect-to", redirectTo);
    h.Post("/redirect-to", redirectTo);
    h.Get("/redirect-file", [](const httplib::Request&, httplib::Response& res) {
        // The targets of these two routes use schemes the tests expect the loader to refuse after
        // the redirect.
        res.set_redirect("file:///etc/passwd", 302);
    });
    h.Get("/redirect-ftp", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("ftp://127.0.0.1/x", 301);
    });
    h.Get("/bytes", [](const httplib::Request& req, httplib::Response& res) {
        // Exactly n bytes with a Content-Length, so the size is declared before the body comes.
        res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "application/octet-stream");
    });
    h.Get("/bytes-chunked", [](const httplib::Request& req, httplib::Response& res) {
        const std::size_t n = std::stoul(req.get_param_value("n"));
        res.set_chunked_content_provider("application/octet-stream", [n](size_t, httplib::DataSink& sink) {
            std::string block(100, 'x');
            // n bytes in 100-byte blocks with a shorter last block: n=1050 sends ten blocks of 100
            // and one of 50. Being chunked, the response declares no length up front.
            for (std::size_t sent = 0; sent < n; sent += block.size())
                if (!sink.write(block.data(), std::min(block.size(), n - sent)))
                    return false;
            sink.done();
            return true;
        });
    });
}

// Plain HTTP/1.1 on 127.0.0.1, written by hand to misbehave as middleboxes and slow servers do: it
// reads each request whole and answers it after the seconds `answers(connection, request on that
// connection)` gives; for kNever it keeps the connection open without a word, and for hangUpAfter(s)
// it closes the connection s seconds later without a word, as a server whose keep-alive ran out.
class SilentServer {
public:
    // Answer delays in seconds: kNow answers as soon as the request is read, and kNever, being
    // negative, never answers.
    static constexpr double kNow = 0;
    static constexpr double kNever = -1;
    struct Answer {
        // Implicit, so a Policy lambda can return kNow, kNever or a plain delay such as 0.6
        // directly.
        Answer(double seconds) : after(seconds) {}  // NOLINT: a plain delay reads best in a policy
        double after;
        bool hangUp = false;
    };
    // An answer that closes the connection when it falls due instead of writing a reply.
    static Answer hangUpAfter(double seconds)
    {
        Answer a(seconds);
        a.hangUp = true;
        return a;
    }
    using Policy = std::function<Answer(int connection, int request)>;

    explicit SilentServer(Policy answers) : answers_(std::move(answers))
    {
        // Binds port 0 on loopback and reads the chosen port back with getsockname; the pipe is
        // for waking the serving thread at shutdown. On any failure the test is marked failed, no
        // thread starts and port stays 0.
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 16) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
            ::pipe(wake_) != 0) {
            ADD_FAILURE() << "cannot set up the server";
            return;
        }
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentServer()
    {
        if (thread_.joinable()) {
            (void)!::write(wake_[1], "x", 1);
            thread_.join();
        }
        // Closes only descriptors that were opened; the others are still -1.
        for (int fd : {listen_, wake_[0], wake_[1]})
            if (fd >= 0)
                ::close(fd);
    }

    int port() const { return port_; }
    // Both counters are atomics, so the test thread can read them while serve() updates them.
    int connections() const { return connections_; }
    int requests() const { return requests_; }
    // The bodies of the requests read, in the order they came.
    std::vector<std::string> bodies()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return bodies_;
    }
    // Waits up to `seconds` for at least `count` accepted connections.
    bool waitForConnections(int count, double seconds)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return connections_ >= count; });
    }

private:
    using Clock = std::chrono::steady_clock;
    // One owed answer: when it falls due, and whether it is a hang-up instead of a reply.
    struct Due {
        Clock::time_point at;
        bool hangUp;
    };
    // index is the order of acceptance and requests counts the requests read on it; these are the
    // two numbers handed to the Policy.
    struct Client {
        int fd;
        int index;
        int requests = 0;
        std::string buffer;
        std::vector<Due> replies;  // the answers still owed, in order
    };

    // Sends, front first, every answer whose time has come. A later answer waits behind an earlier
    // one that is not yet due, and a hang-up closes the socket and stops.
    static void answerDue(Client& c, Clock::time_point now)
    {
        while (c.fd >= 0 && !c.replies.empty() && c.replies.front().at <= now) {
            const bool hangUp = c.replies.front().hangUp;
            c.replies.erase(c.replies.begin());
            if (hangUp) {
                ::close(c.fd);
                c.fd = -1;
                break;
            }
            // Every reply is the same 200 with body "ok", which the tests compare against.
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
            (void)!::write(c.fd, reply.data(), reply.size());
        }
    }

    // The length of the first request in `buffer` once it is all there, headers and body; 0 before.
    static std::size_t wholeRequest(const std::string& buffer)
    {
        // Returns 0 until the blank line ending the headers has arrived, then adds the
        // Content-Length to find the end of the body. For example, headers ending at offset 40
        // with Content-Length 4 need 48 bytes: 40 + 4 + 4.
        const std::size_t end = buffer.find("\r\n\r\n");
        if (end == std::string::npos)
            return 0;
        std::size_t length = 0;
        const std::string head = buffer.substr(0, end);
        // Only these two spellings are recognised; a request without either counts as having no
        // body.
        for (const char* name : {"Content-Length: ", "content-length: "})
            if (const auto at = head.find(name); at != std::string::npos)
                length = std::stoul(head.substr(at + std::strlen(name)));
        return buffer.size() >= end + 4 + length ? end + 4 + length : 0;
    }

    void serve()
    {
        std::vector<Client> clients;
        for (;;) {
            // Rebuilt each pass: the wake pipe, then the listening socket, then one entry per
            // client in clients order, which the read loop relies on through i - 2.
            std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
            std::optional<Clock::time_point> due;  // the next answer owed
            for (const auto& c : clients) {
                fds.push_back({c.fd, POLLIN, 0});
                if (!c.replies.empty() && (!due || c.replies.front().at < *due))
                    due = c.replies.front().at;
            }
            // Waits until the earliest owed answer, rounded up to whole milliseconds and never
            // negative; 0.4 ms left gives 1. With nothing owed it waits with -1, that is, until
            // something happens.
            const int wait =
                due ? static_cast<int>(std::max<long long>(
                          0, std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count()))
                    : -1;
            // An error or anything on the wake pipe ends the server.
            if (::poll(fds.data(), fds.size(), wait) < 0 || fds[0].revents)
                break;
            // Answers fall due on a poll timeout as well as on activity, so owed answers go out
            // before new input is read.
            for (auto& c : clients)
                answerDue(c, Clock::now());
            if (fds[1].revents & POLLIN) {
                int fd = ::accept(listen_, nullptr, nullptr);
                if (fd >= 0) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // The count changes under the mutex with a notify, so waitForConnections sees
                    // it. The new client is appended after those polled this pass, so clients[i -
                    // 2] still matches fds[i].
                    clients.push_back(Client{fd, connections_++, 0, {}, {}});
                    cv_.notify_all();
                }
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                Client& c = clients[i - 2];
                // Skips quiet sockets and any that answerDue just closed.
                if (!fds[i].revents || c.fd < 0)
                    continue;
                char data[4096];
                const ssize_t n = ::read(c.fd, data, sizeof data);
                // End of stream or an error: the client has gone, and its entry is dropped after
                // this pass.
                if (n <= 0) {
                    ::close(c.fd);
                    c.fd = -1;
                    continue;
                }
                c.buffer.append(data, static_cast<std::size_t>(n));
                // One read can hold several requests, so each whole one is taken off the front in
                // turn; a partial one stays buffered for the next read.
                for (std::size_t length; (length = wholeRequest(c.buffer)) != 0;) {
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        const std::size_t bodyAt = c.buffer.find("\r\n\r\n") + 4;
                        // The body runs from after the blank line to the request's end; it is
                        // empty when there was no Content-Length.
                        bodies_.push_back(c.buffer.substr(bodyAt, length - bodyAt));
                    }
                    c.buffer.erase(0, length);
                    ++requests_;
                    // The Policy sees the connection's index and this request's number on it, both
                    // counting from 0.
                    const Answer answer = answers_(c.index, c.requests++);
                    // A negative delay, as with kNever, owes nothing: the request stays unanswered
                    // while the connection stays open.
                    if (answer.after >= 0)
                        c.replies.push_back({Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                                std::chrono::duration<double>(answer.after)),
                                             answer.hangUp});
                }
                // Answers with no delay go out now instead of waiting for the next poll.
                answerDue(c, Clock::now());
            }
            // Closed clients are removed only after the pass, keeping indices aligned with fds
            // during it.
            clients.erase(std::remove_if(clients.begin(), clients.end(), [](const Client& c) { return c.fd < 0; }),
                          clients.end());
        }
        for (const auto& c : clients)
            ::close(c.fd);
    }

    Policy answers_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<int> connections_{0};
    std::atomic<int> requests_{0};
    std::vector<std::string> bodies_;
    std::thread thread_;
};

// Each test gets a new real-clock main loop, and install(nullptr) drops any loader a previous test
// installed.
class UrlLoaderTest : public ::testing::Test {
protected:
    UrlLoaderTest()
    {
        std::signal(SIGPIPE, SIG_IGN);  // a server write to a closed client must not end the test
        loop_ = std::make_shared<RunLoop>();
        RunLoop::installMain(loop_);
        UrlLoader::install(nullptr);
    }
    ~UrlLoaderTest() override
    {
        // Drop what is still in flight before the server goes.
        for (auto& c : started_)
            c->cancel();
        servers_.clear();
        // Puts back the global loader settings that tests change, so the next test starts from the
        // defaults.
        UrlLoader::setTrustedCaFile("");
        UrlLoader::setMaxBodyBytes(UrlConnection::kDefaultMaxBodyBytes);
        UrlLoader::setReuseSilenceLimit(UrlLoader::kDefaultReuseSilenceLimit);
        RunLoop::installMain(nullptr);
        if (!tmp_.empty())
            std::filesystem::remove_all(tmp_);
    }

    // Each call adds another server on its own port, so plain and secure servers can run side by
    // side. The references stay valid because the vector holds unique_ptrs.
    LoopbackServer& httpServer()
    {
        servers_.push_back(std::make_unique<LoopbackServer>(std::make_unique<httplib::Server>()));
        addRoutes(*servers_.back());
        servers_.back()->start();
        return *servers_.back();
    }

    LoopbackServer& httpsServer(const tlscert::Files& files)
    {
        servers_.push_back(std::make_unique<LoopbackServer>(
            std::make_unique<httplib::SSLServer>(files.certFile.c_str(), files.keyFile.c_str())));
        addRoutes(*servers_.back());
        servers_.back()->start();
        return *servers_.back();
    }

    // Created with mkdtemp on first use in a test and removed by the destructor; later calls
    // return the same folder.
    std::string tempDir()
    {
        if (tmp_.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "urltest-XXXXXX").string();
            if (::mkdtemp(pattern.data()))
                tmp_ = pattern;
        }
        return tmp_;
    }

    // Every started connection is kept so the destructor can cancel any still running.
    std::shared_ptr<UrlConnection> start(UrlRequest request, const std::shared_ptr<Recorder>& rec)
    {
        started_.push_back(UrlConnection::start(request, rec));
        return started_.back();
    }
    // Starts a GET with the given timeout and turns the loop until the recorder ends or kWait
    // passes. A load that never ends comes back with done() false, and the callers' checks then
    // fail.
    std::shared_ptr<Recorder> load(const std::string& url, double timeout = 60)
    {
        auto rec = std::make_shared<Recorder>();
        UrlRequest r;
        r.url = url;
        r.timeout = timeout;
        start(r, rec);
        loop_->runUntil([&] { return rec->done(); }, kWait);
        return rec;
    }

    static std::string at(const LoopbackServer& s, const std::string& path, const char* scheme = "http",
                          const char* host = "127.0.0.1")
    {
        return std::string(scheme) + "://" + host + ":" + std::to_string(s.port()) + path;
    }

    std::shared_ptr<RunLoop> loop_;
    std::vector<std::unique_ptr<LoopbackServer>> servers_;
    std::vector<std::shared_ptr<UrlConnection>> started_;
    std::string tmp_;
};

TEST_F(UrlLoaderTest, DeliversStatusBodyAndEnd)
{
    auto& server = httpServer();
    struct Case {
        const char* path;
        int status;
        const char* body;
    };
    // The redirect case expects only 200: the 302 followed on the way must not reach the delegate.
    for (const Case& c : {Case{"/ok", 200, "hello"}, Case{"/error", 500, "oops"},
                          Case{"/chunked", 200, "part1-part2-part3"}, Case{"/redirect-ok", 200, "hello"}}) {
        SCOPED_TRACE(c.path);
        auto rec = load(at(server, c.path));
        EXPECT_TRUE(rec->finished);
        EXPECT_FALSE(rec->failed) << rec->error.message;
        EXPECT_EQ(rec->statuses, std::vector<int>{c.status});  // the final status only, once
        EXPECT_EQ(rec->body, c.body);
        EXPECT_EQ(rec->callbacksAfterEnd, 0);
    }
}

TEST_F(UrlLoaderTest, SendsMethodHeadersBodyAndCachePolicy)
{
    auto& server = httpServer();

    UrlRequest post;
    post.url = at(server, "/echo");
    post.method = "POST";
    post.headers = {{"User-Agent", "TestAgent"}, {"Content-Type", "application/x-test"}};
    // The explicit length 14 keeps the embedded NUL, so the body must travel as bytes and not as a
    // C string.
    post.body = std::string("a\0b\r\n--xyz--\r\n", 14);
    auto rec = std::make_shared<Recorder>();
    start(post, rec);
    ASSERT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));
    EXPECT_TRUE(rec->finished) << rec->error.message;
    EXPECT_EQ(server.lastMethod(), "POST");
    EXPECT_EQ(server.lastBody(), post.body);
    EXPECT_EQ(server.lastHeader("User-Agent"), "TestAgent");
    EXPECT_EQ(server.lastHeader("Content-Type"), "application/x-test");
    // No Cache-Control under the default policy, and no Expect header even though the request has
    // a body.
    EXPECT_EQ(server.lastHeader("Cache-Control"), "<none>");
    EXPECT_EQ(server.lastHeader("Expect"), "<none>");

    UrlRequest get;
    get.url = at(server, "/echo");
    get.cachePolicy = UrlRequest::CachePolicy::ReloadIgnoringCache;
    rec = std::make_shared<Recorder>();
    start(get, rec);
    ASSERT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));
    EXPECT_EQ(server.lastMethod(), "GET");
    // ReloadIgnoringCache shows up as both no-cache headers.
    EXPECT_EQ(server.lastHeader("Cache-Control"), "no-cache");
    EXPECT_EQ(server.lastHeader("Pragma"), "no-cache");

    // A header value that would start another header line is refused, not sent.
    UrlRequest bad;
    bad.url = at(server, "/echo");
    bad.headers = {{"X-Test", "a\r\nInjected: yes"}};
    rec = std::make_shared<Recorder>();
    start(bad, rec);
    ASSERT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));
    EXPECT_TRUE(rec->failed);
    EXPECT_EQ(rec->error.code, UrlError::Code::InvalidUrl);
}

TEST_F(UrlLoaderTest, RefusesBadUrlsOnALaterTurn)
{
    auto& server = httpServer();
    struct Case {
        std::string url;
        UrlError::Code code;
    };
    const std::vector<Case> cases = {
        {"file:///etc/passwd", UrlError::Code::UnsupportedScheme},
        {"ftp://127.0.0.1/x", UrlError::Code::UnsupportedScheme},
        {"gopher://127.0.0.1/x", UrlError::Code::UnsupportedScheme},
        {"", UrlError::Code::InvalidUrl},
        {"not a url", UrlError::Code::InvalidUrl},
        {std::string("http://127.0.0.1/\0x", 19), UrlError::Code::InvalidUrl},
        {"http://", UrlError::Code::InvalidUrl},
        {at(server, "/redirect-file"), UrlError::Code::UnsupportedScheme},
        {at(server, "/redirect-ftp"), UrlError::Code::UnsupportedScheme},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto rec = std::make_shared<Recorder>();
        UrlRequest r;
        r.url = c.url;
        start(r, rec);
        EXPECT_FALSE(rec->done());  // never from inside start()
        ASSERT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));
        EXPECT_TRUE(rec->failed);
        EXPECT_EQ(rec->error.code, c.code) << rec->error.message;
        // No status or body reaches the delegate, not even the 302 the redirect cases got from the
        // server.
        EXPECT_TRUE(rec->statuses.empty());
        EXPECT_TRUE(rec->body.empty());
    }
}

TEST_F(UrlLoaderTest, RefusedConnectionFails)
{
    // A port that was just free: bind, read the port, close.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ::close(fd);

    auto rec = load("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
    EXPECT_TRUE(rec->failed);
    EXPECT_EQ(rec->error.code, UrlError::Code::CannotConnect) << rec->error.message;
}

TEST_F(UrlLoaderTest, CancelMidReplyStopsCallbacksAndTheTransfer)
{
    auto& server = httpServer();
    auto rec = std::make_shared<Recorder>();
    UrlRequest r;
    r.url = at(server, "/endless");
    auto connection = start(r, rec);
    // While running, the loader lists exactly this one connection.
    EXPECT_EQ(UrlLoader::current().runningConnections(), std::vector<std::shared_ptr<UrlConnection>>{connection});
    rec->onResponse = [&] { connection->cancel(); };  // from inside a callback, the body still coming
    ASSERT_TRUE(loop_->runUntil([&] { return !rec->statuses.empty(); }, kWait));
    // Cancelling inside the response callback takes the connection off the loader's list at once.
    EXPECT_TRUE(UrlLoader::current().runningConnections().empty());

    // The socket is really closed: the server notices while the loop keeps running.
    EXPECT_TRUE(loop_->runUntil([&] { return server.clientGone.load(); }, kWait));
    // One more pass over work already queued: no finish, failure or second status may follow the
    // cancel.
    loop_->runReady();
    EXPECT_EQ(rec->statuses.size(), 1u);
    EXPECT_FALSE(rec->done());
    EXPECT_FALSE(connection->isRunning());
}

TEST_F(UrlLoaderTest, TimesOutWhenNoDataArrivesForTheTimeout)
{
    auto& server = httpServer();
    for (const char* path : {"/stall-headers", "/stall-body"}) {
        SCOPED_TRACE(path);
        const auto begin = std::chrono::steady_clock::now();
        // 0.3 s of silence. The bounds of 0.25 to 3 s allow timer slack but catch a timeout that
        // fires early or waits out kWait.
        auto rec = load(at(server, path), 0.3);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        EXPECT_TRUE(rec->failed);
        EXPECT_EQ(rec->error.code, UrlError::Code::Timeout) << rec->error.message;
        EXPECT_GE(took, 0.25);
        EXPECT_LT(took, 3.0);
    }
    // The limit is on silence, not on the whole load: a body that keeps coming is not cut off.
    auto rec = load(at(server, "/trickle"), 0.5);
    EXPECT_TRUE(rec->finished) << rec->error.message;
    EXPECT_EQ(rec->body, "tttttttt");
}

TEST_F(UrlLoaderTest, ADeadlineEndsALoadHoweverSteadilyItsBodyComes)
{
    auto& server = httpServer();
    // A chunk every 100 ms, 800 ms in all.
    UrlRequest r;
    r.url = at(server, "/trickle");
    // The 0.5 s timeout is never reached by 100 ms gaps; the 0.35 s deadline falls well before the
    // 0.8 s body ends.
    r.timeout = 0.5;
    r.deadline = 0.35;
    auto rec = std::make_shared<Recorder>();
    start(r, rec);
    ASSERT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));
    EXPECT_TRUE(rec->failed);
    EXPECT_EQ(rec->error.code, UrlError::Code::Timeout) << rec->error.message;
    EXPECT_TRUE(rec->body.empty());  // a failed load hands over no body
    EXPECT_TRUE(UrlLoader::current().runningConnections().empty());
}

TEST_F(UrlLoaderTest, BodiesOverTheCapFail)
{
    auto& server = httpServer();
    // With a cap of 1000 bytes, exactly 1000 passes and more fails, both with a declared length
    // and chunked.
    UrlLoader::setMaxBodyBytes(1000);
    struct Case {
        const char* path;
        bool ok;
    };
    for (const Case& c : {Case{"/bytes?n=1000", true}, Case{"/bytes?n=1001", false},
                          Case{"/bytes-chunked?n=1000", true}, Case{"/bytes-chunked?n=5000", false}}) {
        SCOPED_TRACE(c.path);
        auto rec = load(at(server, c.path));
        EXPECT_EQ(rec->finished, c.ok) << rec->error.message;
        if (!c.ok) {
            EXPECT_EQ(rec->error.code, UrlError::Code::TooLarge) << rec->error.message;
        }
        // Even a load that fails hands over no more than the cap.
        EXPECT_LE(rec->body.size(), 1000u);
    }
}

TEST_F(UrlLoaderTest, ABurstOfBodiesLargerThanTheirBudgetTogetherAllArriveWhole)
{
    // Six 12 MB bodies at once: past the first, each waits for room and goes on when it comes.
    auto& server = httpServer();
    // 12 << 20 is 12,582,912 bytes per body.
    const std::size_t n = 12u << 20;
    std::vector<std::shared_ptr<Recorder>> burst;
    for (int i = 0; i < 6; ++i) {
        UrlRequest r;
        r.url = at(server, "/bytes?n=" + std::to_string(n) + "&i=" + std::to_string(i));
        r.timeout = 5;
        burst.push_back(std::make_shared<Recorder>());
        start(r, burst.back());
    }
    ASSERT_TRUE(loop_->runUntil([&] { return std::all_of(burst.begin(), burst.end(), [](auto& r) { return r->done(); }); },
                                6 * kWait));
    for (const auto& rec : burst) {
        EXPECT_TRUE(rec->finished) << rec->error.message;
        EXPECT_EQ(rec->body.size(), n);
    }
}

TEST_F(UrlLoaderTest, VerifiesCertificatesAgainstTheTrustedCa)
{
    const auto files = tlscert::makeSelfSigned(tempDir(), {"localhost", "127.0.0.1"});
    auto& server = httpsServer(files);
    // Trusting a CA leaves nothing in the temp folder, where a killed run could not clean it up.
    const std::filesystem::path tmp = std::filesystem::path(tempDir()) / "tmp";
    std::filesystem::create_directory(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);

    // Without the CA named as trusted, the self-signed chain is refused.
    auto rec = load(at(server, "/ok", "https", "localhost"));
    EXPECT_TRUE(rec->failed);
    EXPECT_EQ(rec->error.code, UrlError::Code::Tls) << rec->error.message;

    UrlLoader::setTrustedCaFile(files.caFile);
    for (const char* host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        rec = load(at(server, "/ok", "https", host));
        EXPECT_TRUE(rec->finished) << rec->error.message;
        EXPECT_EQ(rec->statuses, std::vector<int>{200});
        EXPECT_EQ(rec->body, "hello");
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    if (oldTmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST_F(UrlLoaderTest, HttpsRedirectsOnlyToHttps)
{
    const auto files = tlscert::makeSelfSigned(tempDir(), {"127.0.0.1"});
    auto& secure = httpsServer(files);
    auto& plain = httpServer();
    UrlLoader::setTrustedCaFile(files.caFile);

    // A signed form that went out encrypted is not sent again in clear text.
    UrlRequest form;
    // The https server answers with a 307 to the plain server's /echo, which would carry the
    // method and body along.
    form.url = at(secure, "/redirect-to?to=" + at(plain, "/echo"), "https");
    form.method = "POST";
    form.body = "user=1&token=secret";
    auto rec = std::make_shared<Recorder>();
    start(form, rec);
    ASSERT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));
    EXPECT_TRUE(rec->failed);
    EXPECT_EQ(rec->error.code, UrlError::Code::UnsupportedScheme) << rec->error.message;
    // An empty last method shows the plain server never got the request.
    EXPECT_EQ(plain.lastMethod(), "");

    // A redirect that keeps the method gets the body again: the server answered the first send.
    form.url = at(plain, "/redirect-to?to=/echo");
    rec = std::make_shared<Recorder>();
    start(form, rec);
    ASSERT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));
    EXPECT_TRUE(rec->finished) << rec->error.message;
    EXPECT_EQ(plain.lastMethod(), "POST");
    EXPECT_EQ(plain.lastBody(), form.body);

    struct Case {
        std::string url;
    };
    // The allowed directions: https to https, http to https, and http to http.
    for (const Case& c : {Case{at(secure, "/redirect-to?to=" + at(secure, "/ok", "https"), "https")},
                          Case{at(plain, "/redirect-to?to=" + at(secure, "/ok", "https"))},
                          Case{at(plain, "/redirect-to?to=" + at(plain, "/ok"))}}) {
        SCOPED_TRACE(c.url);
        rec = load(c.url);
        EXPECT_TRUE(rec->finished) << rec->error.message;
        EXPECT_EQ(rec->body, "hello");
    }
}

TEST_F(UrlLoaderTest, TheRequestGoesOutWhileTheLoopIsHeld)
{
    // The main thread may be busy in a long task: connecting, the TLS handshake and sending the
    // request must not wait for its next turn.
    auto holdTheLoopUntil = [](const std::function<bool()>& done) {
        // Sleeps on the test thread without turning the loop, for up to kWait, so only work done
        // off the loop can make done() true.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
        while (!done() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };

    SilentServer plain([](int, int) { return SilentServer::kNow; });
    auto rec = std::make_shared<Recorder>();
    UrlRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(plain.port()) + "/";
    start(r, rec);
    // The plain server counts the request while the loop has not turned since start.
    EXPECT_TRUE(holdTheLoopUntil([&] { return plain.requests() == 1; }));
    ASSERT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));
    EXPECT_TRUE(rec->finished) << rec->error.message;
    EXPECT_EQ(rec->body, "ok");

    const auto files = tlscert::makeSelfSigned(tempDir(), {"127.0.0.1"});
    auto& secure = httpsServer(files);
    UrlLoader::setTrustedCaFile(files.caFile);
    rec = std::make_shared<Recorder>();
    r.url = at(secure, "/echo", "https");
    start(r, rec);
    // lastMethod reads GET only once the TLS server has the request, so the handshake also went
    // ahead without the loop.
    EXPECT_TRUE(holdTheLoopUntil([&] { return secure.lastMethod() == "GET"; }));
    ASSERT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));
    EXPECT_TRUE(rec->finished) << rec->error.message;
    EXPECT_EQ(rec->body, "echo");
}

TEST_F(UrlLoaderTest, ASilentReusedConnectionIsGivenUpForANewOneOnce)
{
    // A 0.3 s silence limit, well under the 1 s load timeout, so giving up on a reused connection
    // and retrying fits inside one load.
    UrlLoader::setReuseSilenceLimit(0.3);
    constexpr double kTimeout = 1;  // longer than the silence limit
    struct Case {
        const char* what;
        SilentServer::Policy answers;
        bool secondFinishes;
    };
    auto firstOnly = [](bool answered) { return answered ? SilentServer::kNow : SilentServer::kNever; };
    const std::vector<Case> cases = {
        {"only the first request of each connection is answered",
         [=](int, int request) { return firstOnly(request == 0); }, true},
        {"only the very first request is answered",
         [=](int connection, int request) { return firstOnly(connection == 0 && request == 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SilentServer server(c.answers);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
        auto first = load(url, kTimeout);
        EXPECT_TRUE(first->finished) << first->error.message;
        auto second = load(url, kTimeout);  // goes out on the first one's kept-alive connection
        EXPECT_EQ(second->finished, c.secondFinishes) << second->error.message;
        if (c.secondFinishes)
            EXPECT_EQ(second->body, "ok");
        else
            EXPECT_EQ(second->error.code, UrlError::Code::Timeout) << second->error.message;
        EXPECT_EQ(server.requests(), 3);
        EXPECT_EQ(server.connections(), 2);
    }

    // Silence on a connection made for the load is only a slow server: nothing is sent twice.
    SilentServer mute([](int, int) { return SilentServer::kNever; });
    auto rec = load("http://127.0.0.1:" + std::to_string(mute.port()) + "/", kTimeout);
    EXPECT_EQ(rec->error.code, UrlError::Code::Timeout) << rec->error.message;
    // One request on one connection: a connection made for the load is not given up on.
    EXPECT_EQ(mute.requests(), 1);
    EXPECT_EQ(mute.connections(), 1);
}

TEST_F(UrlLoaderTest, TrustedCaDoesNotWaiveTheHostNameCheck)
{
    const auto files = tlscert::makeSelfSigned(tempDir(), {"localhost"});
    auto& server = httpsServer(files);
    UrlLoader::setTrustedCaFile(files.caFile);

    auto rec = load(at(server, "/ok", "https", "127.0.0.1"));
    EXPECT_TRUE(rec->failed);
    EXPECT_EQ(rec->error.code, UrlError::Code::Tls) << rec->error.message;
}

TEST_F(UrlLoaderTest, APostIsSentOnceHoweverLongItsReusedConnectionIsSilent)
{
    UrlLoader::setReuseSilenceLimit(0.3);
    // The second request on a kept-alive connection is answered late: past the silence limit,
    // within the load's timeout.
    struct Case {
        const char* method;
        int requests;
        int connections;
    };
    // The POST stays on one connection and waits for the late answer. The GET is sent again on a
    // new connection, giving three requests over two.
    for (const Case& c : {Case{"POST", 2, 1}, Case{"GET", 3, 2}}) {
        SCOPED_TRACE(c.method);
        // Request 1 on each connection is answered after 0.6 s: past the 0.3 s silence limit but
        // within the 5 s timeout.
        SilentServer server([](int, int request) { return request == 1 ? 0.6 : SilentServer::kNow; });
        std::shared_ptr<Recorder> rec;
        for (int i = 0; i < 2; ++i) {
            UrlRequest r;
            r.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
            r.method = c.method;
            r.body = c.method == std::string("POST") ? "form" : "";
            r.timeout = 5;
            rec = std::make_shared<Recorder>();
            start(r, rec);
            ASSERT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));
        }
        // A POST's late answer is the one used; a GET went again on a new connection at once.
        EXPECT_TRUE(rec->finished) << rec->error.message;
        EXPECT_EQ(rec->body, "ok");
        EXPECT_EQ(server.requests(), c.requests);
        EXPECT_EQ(server.connections(), c.connections);
    }
}

TEST_F(UrlLoaderTest, AReusedConnectionThatClosesUnderARequestSendsOnlyAGetAgain)
{
    // Each connection's first request is answered; the second is read whole, and 0.2 s later the
    // connection closes without a word, as when a server's keep-alive ran out meanwhile.
    struct Case {
        const char* method;
        bool withBody;  // a POST without one has nothing for libcurl to rewind
        std::vector<std::string> bodiesSeen;
        bool secondFinishes;
    };
    // A POST, with or without a body, is read twice and never a third time, and its second load
    // fails. A GET is read three times, being sent again on a new connection, and finishes.
    for (const Case& c : {Case{"POST", true, {"first", "second"}, false}, Case{"POST", false, {"", ""}, false},
                          Case{"GET", false, {"", "", ""}, true}}) {
        SCOPED_TRACE(std::string(c.method) + (c.withBody ? " with a body" : ""));
        SilentServer server([](int, int request) {
            // Request 0 on each connection gets an answer; any later request gets the connection
            // closed 0.2 s after it is read.
            return request == 0 ? SilentServer::Answer(SilentServer::kNow) : SilentServer::hangUpAfter(0.2);
        });
        std::shared_ptr<Recorder> rec;
        for (const char* body : {"first", "second"}) {
            UrlRequest r;
            r.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
            r.method = c.method;
            if (c.withBody)
                r.body = body;
            rec = std::make_shared<Recorder>();
            start(r, rec);
            ASSERT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));
        }
        EXPECT_EQ(server.bodies(), c.bodiesSeen);
        EXPECT_EQ(rec->finished, c.secondFinishes) << rec->error.message;
        if (!c.secondFinishes) {
            // The failed second load surfaces no status to the delegate.
            EXPECT_TRUE(rec->statuses.empty());
        }
    }
}

TEST_F(UrlLoaderTest, AConnectionIdleForFourSecondsIsNotUsedAgain)
{
    // Servers commonly close a connection idle for 5 s; one idle nearly that long could close just
    // as a request goes out on it. libcurl's idle check counts whole seconds.
    SilentServer server([](int, int) { return SilentServer::kNow; });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    EXPECT_TRUE(load(url)->finished);
    EXPECT_TRUE(load(url)->finished);
    // The second load reused the first one's connection.
    EXPECT_EQ(server.connections(), 1);
    const auto idleFrom = std::chrono::steady_clock::now();
    // Idle for 4.1 s while the loop keeps turning, just past four whole seconds.
    loop_->runUntil([&] { return std::chrono::steady_clock::now() - idleFrom >= std::chrono::milliseconds(4100); }, kWait);
    EXPECT_TRUE(load(url)->finished);
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(UrlLoaderTest, TheEndpointsConnectionOutlivesABurstOfPictures)
{
    SilentServer endpoint([](int, int) { return SilentServer::kNow; });
    // Pictures end one by one, as they do in a grid: the last ones end with few loads in flight.
    // Each is in flight long enough for all six to be sent side by side, on connections of their own.
    SilentServer pictures([](int connection, int) { return 0.2 + 0.02 * connection; });
    auto call = [&] {
        UrlRequest r;
        r.url = "http://127.0.0.1:" + std::to_string(endpoint.port()) + "/";
        r.method = "POST";
        auto rec = std::make_shared<Recorder>();
        start(r, rec);
        EXPECT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));
        EXPECT_TRUE(rec->finished) << rec->error.message;
    };
    call();
    std::vector<std::shared_ptr<Recorder>> burst;
    for (int i = 0; i < 6; ++i) {
        UrlRequest r;
        r.url = "http://127.0.0.1:" + std::to_string(pictures.port()) + "/" + std::to_string(i) + ".jpg";
        burst.push_back(std::make_shared<Recorder>());
        start(r, burst.back());
    }
    ASSERT_TRUE(loop_->runUntil([&] { return std::all_of(burst.begin(), burst.end(), [](auto& r) { return r->done(); }); },
                                kWait));
    // More than two connections shows the pictures went out side by side.
    EXPECT_GT(pictures.connections(), 2);
    call();
    EXPECT_EQ(endpoint.requests(), 2);
    EXPECT_EQ(endpoint.connections(), 1);  // no new connection, so no new handshake
}

TEST_F(UrlLoaderTest, AnUnusableTrustedCaFileIsSaidOnceAndTheSystemsCasStillApply)
{
    const auto files = tlscert::makeSelfSigned(tempDir(), {"127.0.0.1"});
    auto& server = httpsServer(files);
    const std::string url = at(server, "/ok", "https");
    // The server's CA is not the system's: refused as when no file is named, for the same reason.
    auto unnamed = load(url);
    ASSERT_TRUE(unnamed->failed);
    // Writes the bytes to a file in the test's folder, replacing any earlier content, and returns
    // its path; the stream closes at the end of the statement.
    auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = tempDir() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    std::ifstream keyIn(files.keyFile);
    // The private key alone, a PEM file that holds no certificate.
    const std::string key((std::istreambuf_iterator<char>(keyIn)), std::istreambuf_iterator<char>());
    const char garbage[] = "\x30\x82\xff\x00-----BEGIN CERTIFICATE-----\n%%%\n";  // a NUL inside
    struct Case {
        std::string path;
        bool usable;
    };
    // A missing path, a folder, an empty file, plain text, bytes that are not a certificate, and a
    // key without a certificate must each fail exactly as the unnamed case did.
    const std::vector<Case> cases = {
        {tempDir() + "/missing-ca.pem", false},
        {tempDir(), false},
        {write("empty-ca.pem", ""), false},
        {write("text-ca.pem", "the CA of the test server\n"), false},
        {write("garbage-ca.pem", std::string(garbage, sizeof garbage - 1)), false},
        {write("key-only-ca.pem", key), false},
        {files.caFile, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        UrlLoader::setTrustedCaFile(c.path);
        ::testing::internal::CaptureStderr();
        auto first = load(url);
        auto second = load(url);
        const std::string said = ::testing::internal::GetCapturedStderr();
        for (const auto& rec : {first, second}) {
            if (c.usable) {
                EXPECT_TRUE(rec->finished) << rec->error.message;
            } else {
                EXPECT_TRUE(rec->failed);
                EXPECT_EQ(rec->error.code, unnamed->error.code);
                EXPECT_EQ(rec->error.message, unnamed->error.message);
            }
        }
        const auto at = said.find(c.path);
        if (c.usable) {
            // A usable file is never mentioned.
            EXPECT_EQ(at, std::string::npos) << said;
        } else {
            EXPECT_NE(at, std::string::npos) << said;
            // The first and last occurrence coincide, so the path appears exactly once.
            EXPECT_EQ(at, said.rfind(c.path)) << said;
        }
    }

    // A file put right while the program runs is trusted from then on.
    std::ifstream caIn(files.caFile);
    const std::string ca((std::istreambuf_iterator<char>(caIn)), std::istreambuf_iterator<char>());
    // Named while still empty: refused first, then trusted once filled, without being named again.
    UrlLoader::setTrustedCaFile(write("late-ca.pem", ""));
    EXPECT_TRUE(load(url)->failed);
    write("late-ca.pem", ca);
    auto late = load(url);
    EXPECT_TRUE(late->finished) << late->error.message;
}

TEST_F(UrlLoaderTest, ALoaderThatGoesLeavesTheLoop)
{
    SilentServer answering([](int, int) { return SilentServer::kNow; });
    SilentServer mute([](int, int) { return SilentServer::kNever; });
    for (const bool inFlight : {false, true}) {
        SCOPED_TRACE(inFlight ? "a load in flight" : "its loads ended");
        // A loader of its own each pass, held only through install, so the weak pointer shows when
        // it is destroyed.
        auto loader = std::make_shared<platform::CurlUrlLoader>();
        std::weak_ptr<UrlLoader> gone = loader;
        UrlLoader::install(std::move(loader));
        auto rec = std::make_shared<Recorder>();
        UrlRequest r;
        r.url = "http://127.0.0.1:" + std::to_string((inFlight ? mute : answering).port()) + "/";
        start(r, rec);
        // In flight, the mute server has accepted the connection and never answers; otherwise the
        // answering server's load has already completed.
        if (inFlight)
            EXPECT_TRUE(mute.waitForConnections(1, kWait));
        else
            ASSERT_TRUE(loop_->runUntil([&] { return rec->done(); }, kWait));

        UrlLoader::install(nullptr);  // replaced: the last reference goes
        EXPECT_TRUE(gone.expired());
        EXPECT_FALSE(loop_->hasIoInFlight());  // asks every source the loop knows
        // One more turn of the loop with a zero argument after the loader is gone.
        loop_->runOnce(0);
    }
}

}  // namespace
