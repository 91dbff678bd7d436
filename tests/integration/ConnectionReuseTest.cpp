// The real loader against the stand-in's executable: kept-alive connections the server has closed
// while they sat idle in the pool.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;
using platform::RunLoop;
using platform::UrlConnection;
using platform::UrlError;
using platform::UrlLoader;
using platform::UrlRequest;

namespace {

// This machine's open client connections to `port` on loopback (state ESTABLISHED in the
// kernel's table; once the server closes its end they move on to CLOSE_WAIT).
int establishedTo(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // column titles
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const auto colon = remote.find(':');
        if (colon != std::string::npos && std::stoi(remote.substr(colon + 1), nullptr, 16) == port && state == "01")
            ++count;
    }
    return count;
}

class Outcome : public platform::UrlConnectionDelegate {
public:
    void didReceiveResponse(int s) override { status = s; }
    void didFinishLoading(std::string body) override
    {
        bytes = body.size();
        finished = true;
    }
    void didFail(const UrlError& e) override
    {
        failed = true;
        error = e.message;
    }
    bool done() const { return finished || failed; }

    int status = 0;
    std::size_t bytes = 0;
    bool finished = false;
    bool failed = false;
    std::string error;
};

class ConnectionReuseTest : public ::testing::Test {
protected:
    ConnectionReuseTest()
    {
        std::signal(SIGPIPE, SIG_IGN);
        loop_ = std::make_shared<RunLoop>();
        RunLoop::installMain(loop_);
        UrlLoader::install(nullptr);
    }
    ~ConnectionReuseTest() override
    {
        UrlLoader::setTrustedCaFile("");
        RunLoop::installMain(nullptr);
    }

    // `count` pictures loaded at once; all of them must arrive.
    void loadBatch(const testing_support::StandInProcess& standIn, int count, const char* label)
    {
        std::vector<std::shared_ptr<Outcome>> outcomes;
        std::vector<std::shared_ptr<UrlConnection>> connections;
        for (int i = 1; i <= count; ++i) {
            UrlRequest request;
            request.url = "https://127.0.0.1:" + std::to_string(standIn.port()) + "/images/thumbs/" +
                          std::to_string(i) + ".jpg";
            request.timeout = 40;
            outcomes.push_back(std::make_shared<Outcome>());
            connections.push_back(UrlConnection::start(request, outcomes.back()));
        }
        const bool ended = loop_->runUntil(
            [&] {
                for (const auto& o : outcomes)
                    if (!o->done())
                        return false;
                return true;
            },
            60);
        ASSERT_TRUE(ended) << label;
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(std::string(label) + ", picture " + std::to_string(i + 1));
            EXPECT_TRUE(outcomes[i]->finished) << outcomes[i]->error;
            EXPECT_EQ(outcomes[i]->status, 200);
            EXPECT_GT(outcomes[i]->bytes, 0u);
        }
    }

    testing_support::TempHome home_;
    std::shared_ptr<RunLoop> loop_;
};

TEST_F(ConnectionReuseTest, RequestsAfterThePoolOutlivedTheServersKeepAliveSucceed)
{
    // The shortest keep-alive the stand-in offers, so the idle pause below stays short; more pooled
    // connections than libcurl's own retries on dead ones.
    testing_support::StandInProcess standIn(fs::path(home_.path()) / "stand-in", "", {"--keep-alive", "1"});
    ASSERT_TRUE(standIn.running());
    const json settings = platform::PropertyList::readDictionary(standIn.settingsFile().string());
    UrlLoader::setTrustedCaFile(settings.value("TrustedCAFile", ""));

    constexpr int kBatch = 12;
    loadBatch(standIn, kBatch, "before the pause");
    ASSERT_GT(establishedTo(standIn.port()), 0) << "nothing was kept alive";
    // Idle until the server has closed every connection kept in the pool.
    ASSERT_TRUE(loop_->runUntil([&] { return establishedTo(standIn.port()) == 0; }, 30));
    loadBatch(standIn, kBatch, "after the pause");
}

}  // namespace
