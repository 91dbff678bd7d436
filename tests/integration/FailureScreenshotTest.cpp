// The program's headless screenshot with the endpoint unreachable on a fresh app home: the
// waiting overlay has turned into the failure view. The reference is the same tree rendered here.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/inotify.h>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "tests/support/BuildDirectory.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeUrlLoader.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;

namespace {

// Tells when a file has been opened by any process.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& file) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            inotify_add_watch(fd_, file.c_str(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool opened()
    {
        alignas(inotify_event) char events[4096];
        opened_ = opened_ || (fd_ >= 0 && ::read(fd_, events, sizeof events) > 0);
        return opened_;
    }

private:
    int fd_;
    bool opened_ = false;
};

}  // namespace

class FailureScreenshot : public testing_support::FakeUrlLoaderTest {
protected:
    ~FailureScreenshot() override
    {
        platform::Application::reset();
        RUVuzivezivDB::resetDatabase();
        platform::Bundle::main().reload();
        platform::Device::reset();
    }
    testing_support::TempHome scratch;
};

TEST_F(FailureScreenshot, TheProgramShowsTheFailureViewWhenTheEndpointIsDown)
{
    fs::path home = fs::path(scratch.path()) / "app-home";
    fs::create_directories(home);
    fs::path settings = fs::path(scratch.path()) / "down.plist";
    ASSERT_TRUE(platform::PropertyList::writeFile(settings.string(), {{"EndpointHost", "127.0.0.1:1"}}));
    fs::path shot = fs::path(scratch.path()) / "shot.png";
    // The failure view is the one user of the reload picture; the house banner, made a second after
    // the launch, notes its entry in the defaults.
    const auto reloadPicture = platform::Bundle::main().pathForResource("reloadIcon@2x.png");
    ASSERT_TRUE(reloadPicture);
    OpenWatch failureView(*reloadPicture);
    testing_support::ChildProcess app({(testing_support::buildDirectory() / "hdwallpapers").string(), "--headless",
                                       "--home", home.string(), "--settings", settings.string(), "--screenshot",
                                       shot.string()});
    const auto defaults = home / "Library/Preferences/UserDefaults.plist";
    EXPECT_TRUE(testing_support::waitFor(
        [&] {
            return app.ended() || (failureView.opened() &&
                                   platform::PropertyList::readDictionary(defaults.string()).contains("LocalBannerAdShow"));
        },
        60));
    ASSERT_EQ(app.stop(), 0);
    ASSERT_TRUE(fs::exists(shot));

    // The same launch here, with the request refused, drawn the way the host draws.
    platform::Device::select("phone-4");
    platform::Image::setScreenScale(platform::Device::current().scale);
    RUVuzivezivDB::resetDatabase();
    auto delegate = std::make_shared<AppDelegate>();
    platform::Application::shared().setDelegate(delegate);
    platform::Application::shared().launch();
    ASSERT_GE(fake->count(), 1u);
    for (std::size_t i = 0; i < fake->count(); ++i)
        fake->fail(i, platform::UrlError::Code::CannotConnect);
    advance(1.0);
    ASSERT_TRUE(delegate->reloadButton());
    platform::Canvas frame(platform::Screen::bounds().size, platform::Device::current().scale, true);
    frame.clear(platform::Color::black());
    platform::Renderer::drawTree(*delegate->window(), frame);
    fs::path reference = fs::path(scratch.path()) / "reference.png";
    ASSERT_TRUE(frame.writePng(reference.string()));

    EXPECT_EQ(platform::files::read(shot.string()), platform::files::read(reference.string()))
        << "compare " << shot << " with " << reference;
}
