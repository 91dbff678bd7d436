/*
 * Drives UrlConnection against the fake loader from the FakeUrlLoaderTest fixture. Each test
 * starts connections with a Recorder delegate and scripts replies on the fake, by request index or
 * by URL. It then runs the loop until idle and compares the recorded callback text. The tests
 * check four things: start hands the request over unchanged, nothing is delivered before the loop
 * turns, a load ends at most once, and cancel silences later callbacks. They also check how long a
 * connection keeps its delegate alive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/UrlConnection.h"
#include "tests/support/FakeUrlLoader.h"

using platform::UrlConnection;
using platform::UrlError;
using platform::UrlRequest;

namespace {

// Writes down every callback as text, e.g. "response 200", "finished abc", "failed 3".
class Recorder : public platform::UrlConnectionDelegate {
public:
    // Every callback's text in arrival order; tests compare it whole against an Events list.
    std::vector<std::string> events;
    // Optional hook run after each event is recorded, so a test can act from inside a callback,
    // for example by cancelling.
    std::function<void(const std::string&)> onEvent;

    void didReceiveResponse(int status) override { note("response " + std::to_string(status)); }
    void didFinishLoading(std::string body) override { note("finished " + body); }
    // The code is cast to int, so the text carries its numeric value; the second test expects
    // Timeout to read as "failed 2".
    void didFail(const UrlError& e) override { note("failed " + std::to_string(static_cast<int>(e.code))); }

private:
    void note(const std::string& e)
    {
        // Recorded before the hook runs, so a hook that cancels still leaves the triggering event
        // in events.
        events.push_back(e);
        if (onEvent)
            onEvent(e);
    }
};

using Events = std::vector<std::string>;

// Only the URL is set; every other field keeps UrlRequest's defaults.
UrlRequest get(const std::string& url)
{
    UrlRequest r;
    r.url = url;
    return r;
}

class UrlConnectionFakeTest : public testing_support::FakeUrlLoaderTest {};

TEST_F(UrlConnectionFakeTest, RecordsTheRequestAndDeliversOnlyOnLaterTurns)
{
    auto rec = std::make_shared<Recorder>();
    UrlRequest req;
    req.url = "https://example.test/api?";
    req.method = "POST";
    req.headers = {{"User-Agent", "Tester"}};
    req.body = "payload";
    req.timeout = 120;
    req.cachePolicy = UrlRequest::CachePolicy::ReloadIgnoringCache;
    auto c = UrlConnection::start(req, rec);

    ASSERT_EQ(fake->count(), 1u);
    const UrlRequest& seen = fake->request(0);
    EXPECT_EQ(seen.url, req.url);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.headers, req.headers);
    EXPECT_EQ(seen.body, "payload");
    EXPECT_EQ(seen.timeout, 120);
    EXPECT_EQ(seen.cachePolicy, UrlRequest::CachePolicy::ReloadIgnoringCache);
    // find looks a request up by URL and gives its index, 0 for the only request made.
    EXPECT_EQ(fake->find(req.url), 0u);

    fake->respond(req.url, 200, "abcdefg", 3);
    EXPECT_TRUE(rec->events.empty());  // scripting delivers nothing by itself
    runUntilIdle();
    EXPECT_EQ(rec->events, (Events{"response 200", "finished abcdefg"}));  // the body whole, at the end
    EXPECT_FALSE(c->isRunning());
    // Once the load has finished, the fake holds nothing pending for it.
    EXPECT_EQ(fake->pendingCount(), 0u);
}

TEST_F(UrlConnectionFakeTest, ExactlyOneEndAndNothingAfterIt)
{
    auto rec = std::make_shared<Recorder>();
    UrlConnection::start(get("http://a.test/"), rec);
    // Scripted out of order on purpose: the data and finish sent after the failure must be
    // dropped, and "part" never reaches the delegate because only a finish hands over a body.
    fake->sendResponse(0, 200);
    fake->sendData(0, "part");
    fake->fail(0, UrlError::Code::Timeout);
    fake->sendData(0, "late");
    fake->sendFinished(0);
    runUntilIdle();
    EXPECT_EQ(rec->events, (Events{"response 200", "failed 2"}));
}

TEST_F(UrlConnectionFakeTest, CancelStopsCallbacksFromOutsideAndFromInsideOne)
{
    auto outside = std::make_shared<Recorder>();
    auto outsideConn = UrlConnection::start(get("http://a.test/1"), outside);
    auto inside = std::make_shared<Recorder>();
    std::shared_ptr<UrlConnection> insideConn = UrlConnection::start(get("http://a.test/2"), inside);
    // insideConn is captured by reference, so the lambda sees the connection assigned above;
    // cancelling on the first event must also suppress the finish that follows.
    inside->onEvent = [&](const std::string& e) {
        if (e == "response 200")
            insideConn->cancel();
    };

    // Both replies are scripted before either cancel, so the outside connection is cancelled while
    // its reply waits for the loop.
    fake->respond(0, 200, "onetwo", 3);
    fake->respond(1, 200, "onetwo", 3);
    outsideConn->cancel();
    runUntilIdle();

    EXPECT_TRUE(outside->events.empty());
    EXPECT_EQ(inside->events, (Events{"response 200"}));
    // The cancelled flags show that cancel reaches the fake loader in both cases, not only the
    // delegate side.
    EXPECT_TRUE(fake->requests()[0].cancelled);
    EXPECT_TRUE(fake->requests()[1].cancelled);
    EXPECT_FALSE(insideConn->isRunning());
    insideConn->cancel();  // a second cancel is harmless
}

TEST_F(UrlConnectionFakeTest, KeepsTheDelegateAliveUntilTheLastCallbackOnly)
{
    std::weak_ptr<Recorder> finishedOne, cancelledOne;
    {
        auto a = std::make_shared<Recorder>();
        auto b = std::make_shared<Recorder>();
        finishedOne = a;
        cancelledOne = b;
        // The returned connection is dropped at once, so nothing in the test keeps it or a alive.
        UrlConnection::start(get("http://a.test/a"), a);  // the caller keeps nothing
        auto cb = UrlConnection::start(get("http://a.test/b"), b);
        // cb is captured by value, so b holds its own connection through onEvent: a reference
        // cycle.
        b->onEvent = [cb](const std::string&) { cb->cancel(); };  // a delegate holding its connection
    }
    // Both delegates outlive the scope because the running loads still hold them.
    EXPECT_FALSE(finishedOne.expired());
    EXPECT_FALSE(cancelledOne.expired());

    fake->respond(0, 200, "x");
    fake->respond(1, 200, "x");
    runUntilIdle();
    EXPECT_TRUE(finishedOne.expired());
    // Cancelled from inside its first callback: released right after it, which also breaks the cycle.
    EXPECT_TRUE(cancelledOne.expired());
}

TEST_F(UrlConnectionFakeTest, OnceTerminationBeganALoadNeverStartsNorCallsBackUntilANewLoop)
{
    platform::UrlLoader::refuseNewLoads();
    auto rec = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> weakRec = rec;
    auto refused = UrlConnection::start(get("http://a.test/late"), rec);
    // With the test's reference gone, the expired weak pointer shows the refused connection kept
    // no reference to its delegate.
    rec.reset();
    EXPECT_FALSE(refused->isRunning());
    EXPECT_TRUE(weakRec.expired());
    EXPECT_EQ(fake->count(), 0u);

    // The next test's loop loads as usual.
    platform::RunLoop::installMain(std::make_shared<platform::RunLoop>(std::make_shared<platform::VirtualClock>()));
    EXPECT_FALSE(platform::UrlLoader::refusesNewLoads());
    EXPECT_TRUE(UrlConnection::start(get("http://a.test/next"), std::make_shared<Recorder>())->isRunning());
    EXPECT_EQ(fake->count(), 1u);
}

}  // namespace
