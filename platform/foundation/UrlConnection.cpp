#include "platform/foundation/UrlConnection.h"

namespace platform {

namespace {
std::uint64_t nextConnectionId = 1;
}  // namespace

UrlConnection::UrlConnection(UrlRequest request, std::shared_ptr<UrlConnectionDelegate> delegate)
    : request_(std::move(request)), delegate_(std::move(delegate)), id_(nextConnectionId++)
{
}

std::shared_ptr<UrlConnection> UrlConnection::start(const UrlRequest& request,
                                                    std::shared_ptr<UrlConnectionDelegate> delegate)
{
    auto connection = std::make_shared<UrlConnection>(request, std::move(delegate));
    if (UrlLoader::refusesNewLoads()) {
        connection->running_ = false;
        connection->delegate_.reset();
        return connection;
    }
    auto loader = UrlLoader::currentShared();
    connection->loader_ = loader;
    loader->start(connection);
    return connection;
}

void UrlConnection::cancel()
{
    if (!running_)
        return;
    running_ = false;
    // The loader may drop its reference to us; keep ourselves and the delegate alive until we return
    // (cancel is often called from inside a callback of that delegate).
    auto self = weak_from_this().lock();
    auto delegate = std::move(delegate_);
    if (auto loader = loader_.lock())
        loader->cancel(*this);
}

void UrlConnection::deliverResponse(int status)
{
    if (!running_ || !delegate_)
        return;
    auto delegate = delegate_;  // survives a cancel from inside the callback
    delegate->didReceiveResponse(status);
}

void UrlConnection::deliverFinished(std::string body)
{
    if (!running_)
        return;
    running_ = false;
    auto delegate = std::move(delegate_);
    if (delegate)
        delegate->didFinishLoading(std::move(body));
}

void UrlConnection::deliverFailure(const UrlError& error)
{
    if (!running_)
        return;
    running_ = false;
    auto delegate = std::move(delegate_);
    if (delegate)
        delegate->didFail(error);
}

}  // namespace platform
