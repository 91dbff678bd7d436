#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/AppDelegate.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Paths.h"
#include "platform/host/Host.h"
#include "platform/host/HostOptions.h"
#include "platform/host/TerminationSignals.h"
#include "platform/ui/Application.h"
#include "services/EndpointSettings.h"

namespace {

// A push payload is a few kilobytes; this leaves room for any real one and keeps a huge file out.
constexpr std::size_t kMaxNotificationBytes = 1u << 20;

// The launch options of a start from a remote notification: {"remoteNotification": payload}.
// nullopt (with a message) when the file cannot be read or holds no JSON dictionary.
std::optional<json> launchOptions(const std::string& notificationFile, std::string& error)
{
    json options = json::object();
    if (notificationFile.empty())
        return options;
    std::string why;
    auto text = platform::files::readRegularFile(platform::files::expandTilde(notificationFile), kMaxNotificationBytes, &why);
    if (!text) {
        error = "cannot read the notification file \"" + notificationFile + "\" (" + why + ")";
        return std::nullopt;
    }
    // The payload comes from outside: nested as deep as an endpoint reply may be, and no deeper.
    if (!platform::JsonValue::nestedWithin(*text)) {
        error = "the notification file \"" + notificationFile + "\" is nested too deeply";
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
    // Before anything that can take long (the settings file, the notification file, fonts): a
    // signal then ends the app through its termination path, not by its default action.
    platform::TerminationSignals::install();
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

    platform::Host::AppHooks hooks = platform::Host::applicationHooks();
    // Shared, not copied with the hook: copying a tree is recursive.
    auto launchOptionsShared = std::make_shared<const json>(std::move(*launch));
    hooks.launch = [&application, launchOptionsShared] { application.launch(*launchOptionsShared); };
    int status = platform::Host(*options, std::move(hooks)).run();
    // The app's objects go now, while the run loop they were made on still exists.
    platform::Application::reset();
    return status;
}
