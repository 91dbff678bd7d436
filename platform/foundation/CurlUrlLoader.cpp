#include "platform/foundation/CurlUrlLoader.h"

namespace platform {

struct CurlUrlLoader::State {};

CurlUrlLoader::CurlUrlLoader() : state_(std::make_unique<State>()) {}
CurlUrlLoader::~CurlUrlLoader() = default;

void CurlUrlLoader::start(std::shared_ptr<UrlConnection> connection)
{
    RunLoop::main().post([connection] {
        connection->deliverFailure({UrlError::Code::Network, "network loading is not available yet"});
    });
}

void CurlUrlLoader::cancel(UrlConnection&) {}
bool CurlUrlLoader::busy() const { return false; }
void CurlUrlLoader::pump(double) {}

}  // namespace platform
