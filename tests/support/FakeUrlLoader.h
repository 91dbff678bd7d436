#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/UrlConnection.h"
#include "tests/support/TestLoop.h"

namespace testing_support {

// A scripted network for unit tests. It records every connection started and answers only when told
// to, always through the main run loop (one task per step), never from inside start().
//
//   auto fake = FakeUrlLoader::install();            // or derive the test from FakeUrlLoaderTest
//   ... code under test starts a load ...
//   ASSERT_EQ(fake->count(), 1u);
//   EXPECT_EQ(fake->request(0).method, "POST");
//   fake->respond(0, 200, "{\"status\":200}");      // or respond(url, ...), fail(0, Code::Timeout)
//   runUntilIdle();
class FakeUrlLoader : public platform::UrlLoader {
public:
    struct Started {
        platform::UrlRequest request;
        std::shared_ptr<platform::UrlConnection> connection;
        bool cancelled = false;  // cancelled by the code under test
        bool answered = false;   // finished or failed by the script
        std::string body;        // sent so far; the load's finish hands it over
    };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Makes a fake and installs it as the current loader; UrlLoader::install(nullptr) removes it.
    static std::shared_ptr<FakeUrlLoader> install();

    FakeUrlLoader() = default;
    // Cancels the loads still running (cancelRunning), so a delegate that holds its own connection
    // (a request until its reply) is let go when the test ends without answering it.
    ~FakeUrlLoader() override;
    FakeUrlLoader(const FakeUrlLoader&) = delete;
    FakeUrlLoader& operator=(const FakeUrlLoader&) = delete;

    void start(std::shared_ptr<platform::UrlConnection> connection) override;
    void cancel(platform::UrlConnection& connection) override;
    std::vector<std::shared_ptr<platform::UrlConnection>> runningConnections() const override;

    // Every connection started, in start order (an index below is a position in this list).
    const std::vector<Started>& requests() const { return started_; }
    std::size_t count() const { return started_.size(); }
    const platform::UrlRequest& request(std::size_t index) const;
    // Connections neither answered nor cancelled.
    std::size_t pendingCount() const;
    // The oldest pending connection for `url`, or npos.
    std::size_t find(const std::string& url) const;

    // A whole reply: the status, `body` in chunks of `chunkSize` bytes (0: one chunk; no chunk for an
    // empty body), then finished. The delegate gets the body whole at the finish, as from the real loader.
    void respond(std::size_t index, int status, const std::string& body = "", std::size_t chunkSize = 0);
    void respond(const std::string& url, int status, const std::string& body = "", std::size_t chunkSize = 0);
    // A failure, at any point of a reply.
    void fail(std::size_t index, platform::UrlError::Code code = platform::UrlError::Code::Network,
              const std::string& message = "scripted failure");
    void fail(const std::string& url, platform::UrlError::Code code = platform::UrlError::Code::Network,
              const std::string& message = "scripted failure");

    // Cancels every load still running, answered by the script or not (an answer posted but not yet
    // run goes with the loop). Tests end with this, so no request is left holding its delegate.
    void cancelRunning();

    // A reply step by step (for a load that stops half-way, or a cancel in the middle).
    void sendResponse(std::size_t index, int status);
    void sendData(std::size_t index, const std::string& chunk);
    void sendFinished(std::size_t index);

private:
    Started* at(std::size_t index);
    std::size_t indexFor(const std::string& url) const;

    std::vector<Started> started_;
};

// A virtual-clock test with a fake loader installed for its life.
class FakeUrlLoaderTest : public VirtualLoopTest {
protected:
    FakeUrlLoaderTest() : fake(FakeUrlLoader::install()) {}
    ~FakeUrlLoaderTest() override
    {
        fake->cancelRunning();
        platform::UrlLoader::install(nullptr);
    }

    std::shared_ptr<FakeUrlLoader> fake;
};

}  // namespace testing_support
