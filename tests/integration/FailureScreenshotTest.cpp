// The program's headless screenshot with the endpoint unreachable on a fresh app home: the
// waiting overlay has turned into the failure view. The reference is the same tree rendered here.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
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
#include "tests/support/FakeUrlLoader.h"
#include "tests/support/TempHome.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Runs the program until `ready` holds and a moment more, then ends it with SIGTERM.
int runProgram(std::vector<std::string> args, const std::function<bool()>& ready)
{
    args.insert(args.begin(), (testing_support::buildDirectory() / "hdwallpapers").string());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The refused connection reports within a few turns of the launch.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
    int status = runProgram({"--headless", "--home", home.string(), "--settings", settings.string(), "--screenshot",
                             shot.string()},
                            [&] { return fs::exists(home / "Library/Preferences/UserDefaults.plist"); });
    ASSERT_EQ(status, 0);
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
