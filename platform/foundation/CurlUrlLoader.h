#pragma once

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"

namespace platform {

// The real loader: libcurl's multi interface on a network thread; every callback comes on the main
// run loop.
class CurlUrlLoader : public UrlLoader, public IoSource {
public:
    CurlUrlLoader();
    ~CurlUrlLoader() override;
    CurlUrlLoader(const CurlUrlLoader&) = delete;
    CurlUrlLoader& operator=(const CurlUrlLoader&) = delete;

    void start(std::shared_ptr<UrlConnection> connection) override;
    void cancel(UrlConnection& connection) override;
    std::vector<std::shared_ptr<UrlConnection>> runningConnections() const override;

    bool busy() const override;
    void deliver() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
