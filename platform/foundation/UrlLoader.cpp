/*
 * Holds process-wide loader state in one lazily made static: an installed loader, a system loader
 * built on first need, the extra CA file, the body cap, the reuse silence limit and the marker for
 * refused loads.
 */
#include "platform/foundation/UrlConnection.h"

#include "platform/foundation/CurlUrlLoader.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
struct LoaderSettings {
    std::shared_ptr<UrlLoader> installed;
    std::shared_ptr<UrlLoader> system;
    std::string trustedCaFile;
    std::size_t maxBodyBytes = UrlConnection::kDefaultMaxBodyBytes;
    double reuseSilenceLimit = UrlLoader::kDefaultReuseSilenceLimit;
    // Held weakly, so a clock that has been destroyed no longer counts as refusing.
    std::weak_ptr<Clock> refusingLoop;  // the main loop (by its clock) whose termination began
};

LoaderSettings& settings()
{
    static LoaderSettings s;
    return s;
}
}  // namespace

std::shared_ptr<UrlLoader> UrlLoader::currentShared()
{
    auto& s = settings();
    if (s.installed)
        return s.installed;
    // Made once and kept even while a test loader is installed, so installing null returns to this
    // same instance.
    if (!s.system)
        s.system = std::make_shared<CurlUrlLoader>();
    return s.system;
}

UrlLoader& UrlLoader::current() { return *currentShared(); }

void UrlLoader::install(std::shared_ptr<UrlLoader> loader) { settings().installed = std::move(loader); }

// Calling RunLoop::main() here creates the main loop if none exists yet.
void UrlLoader::refuseNewLoads() { settings().refusingLoop = RunLoop::main().sharedClock(); }

bool UrlLoader::refusesNewLoads()
{
    const auto loop = settings().refusingLoop.lock();
    // True only while the recorded clock is still alive and still belongs to the current main
    // loop. Installing a main loop with another clock therefore ends the refusal.
    return loop && loop == RunLoop::main().sharedClock();
}

void UrlLoader::setTrustedCaFile(const std::string& path) { settings().trustedCaFile = path; }

std::string UrlLoader::trustedCaFile() { return settings().trustedCaFile; }

void UrlLoader::setMaxBodyBytes(std::size_t bytes) { settings().maxBodyBytes = bytes; }

std::size_t UrlLoader::maxBodyBytes() { return settings().maxBodyBytes; }

void UrlLoader::setReuseSilenceLimit(double seconds) { settings().reuseSilenceLimit = seconds; }

double UrlLoader::reuseSilenceLimit() { return settings().reuseSilenceLimit; }

}  // namespace platform
