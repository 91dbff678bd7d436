#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/AppDelegate.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/host/Host.h"
#include "platform/host/HostOptions.h"
#include "platform/ui/Application.h"
#include "services/EndpointSettings.h"

namespace {

// How long the termination path may keep the loop turning for requests it sent (the stay time).
constexpr double kExitGrace = 5.0;

// The launch options of a start from a remote notification: {"remoteNotification": payload}.
// nullopt (with a message) when the file cannot be read or holds no JSON dictionary.
std::optional<json> launchOptions(const std::string& notificationFile, std::string& error)
{
    json options = json::object();
    if (notificationFile.empty())
        return options;
    auto text = platform::files::read(platform::files::expandTilde(notificationFile));
    if (!text) {
        error = "cannot read the notification file \"" + notificationFile + "\"";
        return std::nullopt;
    }
    json payload = json::parse(*text, nullptr, false);
    if (payload.is_discarded() || !payload.is_object()) {
        error = "the notification file \"" + notificationFile + "\" holds no JSON dictionary";
        return std::nullopt;
    }
    options["remoteNotification"] = std::move(payload);
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    auto options = platform::HostOptions::parse(argc, argv, &error);
    std::optional<json> launch;
    if (options && platform::Host::configure(*options, &error))
        launch = launchOptions(options->notification, error);
    if (!launch) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), platform::HostOptions::usage().c_str());
        return 2;
    }
    // The settings file and its overrides are in place: connections trust its CA bundle.
    EndpointSettings::apply();

    platform::Application& application = platform::Application::shared();
    application.setDelegate(std::make_shared<AppDelegate>());

    platform::Host::AppHooks hooks;
    hooks.launch = [&application, launch] { application.launch(*launch); };
    hooks.terminate = [&application] {
        // Picture downloads are of no use any more, and they would hold the stay-time report up
        // behind them at the server; reports (POST) already on their way may still finish.
        for (const auto& connection : platform::UrlLoader::current().runningConnections())
            if (connection->request().method == "GET")
                connection->cancel();
        application.terminate();
        // The stay-time report is on its way out: let it leave before the process ends.
        platform::RunLoop& loop = platform::RunLoop::main();
        double end = loop.now() + kExitGrace;
        while (loop.hasIoInFlight() && loop.now() < end)
            loop.runOnce(0.05);
    };
    hooks.background = [&application] { application.enterBackground(); };
    hooks.foreground = [&application] { application.enterForeground(); };
    int status = platform::Host(*options, std::move(hooks)).run();
    // The app's objects go now, while the run loop they were made on still exists.
    platform::Application::reset();
    return status;
}
