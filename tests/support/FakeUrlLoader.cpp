/*
 * Records each connection the code under test starts and answers it only when a test calls the
 * scripting methods. Each entry in started_ keeps the request, the connection, and the cancelled
 * and answered flags. sendResponse, sendFinished and fail post a task to the main run loop instead
 * of calling the connection directly, so delivery happens only when the test runs the loop.
 * sendData only adds to the entry's body, which sendFinished moves into its task, so the delegate
 * gets the body whole. A URL lookup picks the oldest entry that is neither answered nor cancelled.
 */
#include "tests/support/FakeUrlLoader.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "tests/support/RunningLoads.h"

namespace testing_support {

using platform::RunLoop;
using platform::UrlConnection;
using platform::UrlError;

std::shared_ptr<FakeUrlLoader> FakeUrlLoader::install()
{
    auto fake = std::make_shared<FakeUrlLoader>();
    platform::UrlLoader::install(fake);
    return fake;
}

FakeUrlLoader::~FakeUrlLoader() { cancelRunning(); }

void FakeUrlLoader::cancelRunning() { cancelRunningLoads(*this); }

void FakeUrlLoader::start(std::shared_ptr<UrlConnection> connection)
{
    Started s;
    // The request is stored by value in the entry, so request(i) stays readable for as long as the
    // fake lives.
    s.request = connection->request();
    s.connection = std::move(connection);
    started_.push_back(std::move(s));
}

void FakeUrlLoader::cancel(UrlConnection& connection)
{
    // This only marks the entry, which stays in started_, so an index a test holds keeps its
    // meaning. pendingCount and find skip the entry from then on.
    for (auto& s : started_)
        if (s.connection.get() == &connection)
            s.cancelled = true;
}

const platform::UrlRequest& FakeUrlLoader::request(std::size_t index) const
{
    // On a bad index the test is marked failed but goes on running, so a static empty request is
    // returned instead of a dangling reference.
    static const platform::UrlRequest none;
    if (index >= started_.size()) {
        ADD_FAILURE() << "FakeUrlLoader: no request " << index << " (" << started_.size() << " started)";
        return none;
    }
    return started_[index].request;
}

std::vector<std::shared_ptr<platform::UrlConnection>> FakeUrlLoader::runningConnections() const
{
    // An answer posted but not yet delivered has not ended the load.
    std::vector<std::shared_ptr<platform::UrlConnection>> running;
    for (const auto& s : started_)
        if (s.connection->isRunning())
            running.push_back(s.connection);
    return running;
}

std::size_t FakeUrlLoader::pendingCount() const
{
    std::size_t n = 0;
    // Each entry that is neither cancelled nor answered adds 1.
    for (const auto& s : started_)
        n += !s.cancelled && !s.answered;
    return n;
}

std::size_t FakeUrlLoader::find(const std::string& url) const
{
    for (std::size_t i = 0; i < started_.size(); ++i)
        if (!started_[i].cancelled && !started_[i].answered && started_[i].request.url == url)
            return i;
    return npos;
}

std::size_t FakeUrlLoader::indexFor(const std::string& url) const
{
    std::size_t i = find(url);
    // npos is still returned after the failure is reported; at() then turns it into nullptr
    // without a second failure.
    if (i == npos)
        ADD_FAILURE() << "FakeUrlLoader: no pending request for " << url;
    return i;
}

FakeUrlLoader::Started* FakeUrlLoader::at(std::size_t index)
{
    if (index >= started_.size()) {
        // npos comes from a URL lookup whose failure was already reported, so only other
        // out-of-range indexes add a failure here.
        if (index != npos)
            ADD_FAILURE() << "FakeUrlLoader: no request " << index << " (" << started_.size() << " started)";
        return nullptr;
    }
    return &started_[index];
}

void FakeUrlLoader::sendResponse(std::size_t index, int status)
{
    if (auto* s = at(index))
        RunLoop::main().post([c = s->connection, status] { c->deliverResponse(status); });
}

void FakeUrlLoader::sendData(std::size_t index, const std::string& chunk)
{
    // Nothing is posted here; the chunk only joins the body that sendFinished later hands over.
    if (auto* s = at(index))
        s->body += chunk;
}

void FakeUrlLoader::sendFinished(std::size_t index)
{
    if (auto* s = at(index)) {
        // The entry is marked answered at once, before the posted task runs, so pendingCount and
        // find already skip it.
        s->answered = true;
        // mutable lets the task move the body on into deliverFinished instead of copying it.
        RunLoop::main().post([c = s->connection, body = std::move(s->body)]() mutable {
            c->deliverFinished(std::move(body));
        });
    }
}

void FakeUrlLoader::respond(std::size_t index, int status, const std::string& body, std::size_t chunkSize)
{
    // The index is checked first, so a bad index reports one failure and not one per step.
    if (!at(index))
        return;
    sendResponse(index, status);
    // chunkSize 0 means a single chunk. For example, a 10-byte body with chunkSize 4 is sent as 4,
    // 4 and 2 bytes. An empty body makes step 0, but the loop never runs, so no chunk is sent.
    const std::size_t step = chunkSize ? chunkSize : body.size();
    for (std::size_t pos = 0; pos < body.size(); pos += step)
        sendData(index, body.substr(pos, step));
    sendFinished(index);
}

void FakeUrlLoader::respond(const std::string& url, int status, const std::string& body, std::size_t chunkSize)
{
    respond(indexFor(url), status, body, chunkSize);
}

void FakeUrlLoader::fail(std::size_t index, UrlError::Code code, const std::string& message)
{
    if (auto* s = at(index)) {
        // This also marks the entry answered, so a later respond(url) or fail(url) passes over
        // this load.
        s->answered = true;
        RunLoop::main().post([c = s->connection, error = UrlError{code, message}] { c->deliverFailure(error); });
    }
}

void FakeUrlLoader::fail(const std::string& url, UrlError::Code code, const std::string& message)
{
    fail(indexFor(url), code, message);
}

}  // namespace testing_support
