// The endpoint's reply: the check every request makes, then the settings handler that turns a
// reply into user defaults, cache files and reminders. Any bytes give a clear outcome (a result
// or a failure), never a crash; the run loop and the network are fakes, the app home a temporary
// folder made afresh for every input.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RandomSource.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "services/Zovuru.h"
#include "services/ZovuruAsyncData.h"
#include "services/util/ReadNWrite.h"
#include "tests/support/RunningLoads.h"

namespace {

// Keeps what is started (the featured picture's download) unanswered until the input is done.
class HeldLoads : public platform::UrlLoader {
public:
    void start(std::shared_ptr<platform::UrlConnection> c) override { running_.push_back(std::move(c)); }
    void cancel(platform::UrlConnection& c) override
    {
        std::erase_if(running_, [&](const auto& r) { return r.get() == &c; });
    }
    std::vector<std::shared_ptr<platform::UrlConnection>> runningConnections() const override { return running_; }

private:
    std::vector<std::shared_ptr<platform::UrlConnection>> running_;
};

std::shared_ptr<platform::RunLoop> gLoop;
std::shared_ptr<HeldLoads> gLoads;
std::filesystem::path gHome;

void removeHome() { std::filesystem::remove_all(gHome); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gLoop = std::make_shared<platform::RunLoop>(std::make_shared<platform::VirtualClock>());
    platform::RunLoop::installMain(gLoop);
    gLoads = std::make_shared<HeldLoads>();
    platform::UrlLoader::install(gLoads);
    platform::RandomSource::install(std::make_shared<platform::ScriptedRandomSource>(std::vector<std::uint32_t>{7}));
    // No other app is installed unless its scheme says so.
    Zovuru::setCanOpenUrlCheck([](const std::string& url) { return url.rfind("installed", 0) == 0; });

    std::string home = (std::filesystem::temp_directory_path() / "hdw-fuzz-XXXXXX").string();
    if (!mkdtemp(home.data()))
        std::abort();
    gHome = home;
    std::atexit(removeHome);
    platform::AppHome::setRoot(home);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::UserDefaults::resetStandard();
    platform::Application::reset();
    ReadNWrite::folderCreateOnDocumentDirecotoryWithName(platform::Bundle::main().infoString("CFBundleDisplayName"));

    auto request = std::make_shared<ZovuruAsyncData>();
    request->setDelegate(Zovuru::sharedZovuru());
    request->jsonDataParser(std::string(reinterpret_cast<const char*>(data), size));
    gLoop->runUntilIdle();
    testing_support::cancelRunningLoads(*gLoads);
    gLoop->runUntilIdle();

    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(gHome, ec))
        std::filesystem::remove_all(entry.path(), ec);
    return 0;
}
