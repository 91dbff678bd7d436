/*
 * Keeps the single Application in a lazily created static slot and drives the delegate through
 * launch, backgrounding, foregrounding and termination, tracked in state_. Opening a URL goes
 * through a replaceable check and opener; by default xdg-open is spawned on the next run-loop
 * turn. Local notifications live in a JSON file in the app home's Library folder. Each change
 * rewrites that file and re-arms one run-loop timer for the earliest fire date; when it fires, due
 * entries are removed before the delegate hears of them. The device token is 32 random bytes kept
 * in the same folder.
 */
#include "platform/ui/Application.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/foundation/Paths.h"
#include "platform/foundation/RandomSource.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

extern char** environ;

namespace platform {

namespace {

std::unique_ptr<Application>& slot()
{
    // A unique_ptr lets reset destroy the instance so the next shared call creates a new one.
    static std::unique_ptr<Application> app;
    return app;
}

std::string libraryFile(const std::string& name)
{
    std::string library = files::join(AppHome::root(), "Library");
    // The folder is created on every call, so reads and writes also work on a fresh app home.
    files::createDirectories(library);
    return files::join(library, name);
}

void openOnDesktop(const std::string& url)
{
    // Straight to the program, no shell: the URL is one argument whatever it holds.
    pid_t pid = 0;
    std::string arg = url;
    char prog[] = "xdg-open";
    char* argv[] = {prog, arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout and stderr go to /dev/null, keeping the opener's output out of the app's.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    // The app ignores SIGPIPE, and an ignored signal stays ignored across exec: the opener and the
    // programs it starts get the default back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // posix_spawnp looks the program up on PATH. If the spawn fails, nothing is left to reap.
    if (posix_spawnp(&pid, prog, &actions, &attributes, argv, environ) == 0) {
        // Reap it whenever it ends, without waiting here.
        auto reap = std::make_shared<std::uint64_t>(0);
        *reap = RunLoop::main().every(0.5, [pid, reap] {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) != 0)
                RunLoop::main().cancel(*reap);
        });
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

std::string schemeOf(const std::string& url)
{
    // For example, "MailTo:x" gives "mailto". A URL without a colon gives an empty scheme, which
    // matches none of the allowed ones.
    auto colon = url.find(':');
    if (colon == std::string::npos)
        return "";
    std::string s = url.substr(0, colon);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

Application& Application::shared()
{
    auto& app = slot();
    // The constructor is private, so the instance is made with new here rather than through
    // make_unique.
    if (!app)
        app.reset(new Application());
    return *app;
}

void Application::reset()
{
    auto& app = slot();
    // The pending timer's callback captures the instance, so it is cancelled before the instance
    // is destroyed.
    if (app && app->notificationTimer_)
        RunLoop::main().cancel(app->notificationTimer_);
    app.reset();
}

// ---- Life cycle ----

void Application::launch(const json& options)
{
    // Launching again has no effect until terminate puts the app back in NotRunning.
    if (state_ != ApplicationState::NotRunning)
        return;
    state_ = ApplicationState::Inactive;
    // Reminders that came due while the app was not running were the system's to show.
    auto list = scheduledLocalNotifications();
    double now = RunLoop::main().now();
    // Entries due at or before now are dropped without telling the delegate.
    std::erase_if(list, [now](const LocalNotification& n) { return n.fireDate <= now; });
    save(list);
    armNextNotification();
    if (auto d = delegate_)
        d->application_didFinishLaunchingWithOptions(*this, options.is_object() ? options : json::object());
    // Posted so that didBecomeActive comes on a later turn. The check skips it if the app was
    // backgrounded or terminated in between.
    RunLoop::main().post([this] {
        if (state_ != ApplicationState::Inactive)
            return;
        state_ = ApplicationState::Active;
        if (auto d = delegate_)
            d->applicationDidBecomeActive(*this);
    });
}

void Application::enterBackground()
{
    // From Inactive, for example before the posted activation, willResignActive is skipped and
    // only didEnterBackground is sent.
    if (state_ == ApplicationState::Background || state_ == ApplicationState::NotRunning)
        return;
    // The local copy keeps the same delegate alive for both calls, even if the first call replaces
    // it.
    auto d = delegate_;
    if (state_ == ApplicationState::Active && d)
        d->applicationWillResignActive(*this);
    state_ = ApplicationState::Background;
    if (d)
        d->applicationDidEnterBackground(*this);
}

void Application::enterForeground()
{
    if (state_ != ApplicationState::Background)
        return;
    auto d = delegate_;
    state_ = ApplicationState::Inactive;
    if (d)
        d->applicationWillEnterForeground(*this);
    state_ = ApplicationState::Active;
    if (d)
        d->applicationDidBecomeActive(*this);
}

void Application::terminate()
{
    if (state_ == ApplicationState::NotRunning)
        return;
    // Terminating an active app sends willResignActive and didEnterBackground before
    // willTerminate.
    enterBackground();
    state_ = ApplicationState::NotRunning;
    if (notificationTimer_)
        RunLoop::main().cancel(notificationTimer_);
    notificationTimer_ = 0;
    if (auto d = delegate_)
        d->applicationWillTerminate(*this);
    RunLoop::main().quit();
}

void Application::receiveRemoteNotification(const json& userInfo)
{
    if (auto d = delegate_)
        d->application_didReceiveRemoteNotification(*this, userInfo);
}

void Application::receiveMemoryWarning()
{
    if (auto d = delegate_)
        d->applicationDidReceiveMemoryWarning(*this);
    for (auto& c : ViewController::allControllers())
        c->receiveMemoryWarning();
}

// ---- Windows ----

std::vector<Window*> Application::windows() const { return Window::allWindows(); }

Window* Application::keyWindow() const { return Window::keyWindow(); }

// ---- URLs ----

bool Application::canOpenURL(const std::string& url) const
{
    // An injected check replaces the whole rule, including the NUL test.
    if (canOpen_)
        return canOpen_(url);
    static const std::vector<std::string> ours = {"http", "https", "mailto", "itms-apps", "itms"};
    std::string scheme = schemeOf(url);
    // The URL reaches the spawned program as a C string, so an embedded NUL would cut it short;
    // such URLs are refused.
    return std::find(ours.begin(), ours.end(), scheme) != ours.end() && url.find('\0') == std::string::npos;
}

bool Application::openURL(const std::string& url)
{
    if (!canOpenURL(url))
        return false;
    auto opener = opener_ ? opener_ : std::function<void(const std::string&)>(openOnDesktop);
    // The opener and URL are captured by value, so a later setURLOpener does not change this
    // pending call.
    RunLoop::main().post([opener, url] { opener(url); });
    return true;
}

// ---- Push registration ----

void Application::registerUserNotificationSettings(int types) { types_ = types; }

void Application::registerForRemoteNotificationTypes(int types)
{
    types_ = types;
    registerForRemoteNotifications();
}

void Application::registerForRemoteNotifications()
{
    // The delegate is read when the posted task runs; if there is none then, nothing is reported.
    RunLoop::main().post([this] {
        auto d = delegate_;
        if (!d)
            return;
        std::string token = deviceToken();
        if (token.empty())
            d->application_didFailToRegisterForRemoteNotificationsWithError(*this, "no device token could be kept");
        else
            d->application_didRegisterForRemoteNotificationsWithDeviceToken(*this, token);
    });
}

std::string Application::deviceToken()
{
    std::string path = libraryFile("device-token");
    // A kept token is reused only when it is exactly 32 bytes; anything else is replaced.
    if (auto bytes = files::read(path); bytes && bytes->size() == 32)
        return *bytes;
    std::string token;
    for (int i = 0; i < 8; ++i) {
        std::uint32_t v = RandomSource::current().next();
        // Each 32-bit value adds its bytes lowest first; 8 values of 4 bytes make 32.
        for (int k = 0; k < 4; ++k)
            token.push_back(char((v >> (8 * k)) & 0xff));
    }
    // A failed write yields an empty token, which registerForRemoteNotifications reports as a
    // failure.
    if (!files::writeAtomically(path, token))
        return "";
    return token;
}

// ---- Local notifications ----

std::vector<LocalNotification> Application::scheduledLocalNotifications() const
{
    std::vector<LocalNotification> out;
    auto bytes = files::read(libraryFile("local-notifications.json"));
    if (!bytes)
        return out;
    // Parsing without exceptions turns bad JSON into a discarded value. That is not an array, so
    // the result is an empty list.
    json list = json::parse(*bytes, nullptr, false);
    if (!list.is_array())
        return out;
    for (const auto& j : list)
        out.push_back(LocalNotification::fromJson(j));
    return out;
}

void Application::save(const std::vector<LocalNotification>& list) const
{
    json arr = json::array();
    for (const auto& n : list)
        arr.push_back(n.toJson());
    files::writeAtomically(libraryFile("local-notifications.json"), arr.dump(1));
}

void Application::scheduleLocalNotification(const LocalNotification& n) { scheduleLocalNotifications({n}); }

void Application::scheduleLocalNotifications(const std::vector<LocalNotification>& batch)
{
    auto list = scheduledLocalNotifications();
    list.insert(list.end(), batch.begin(), batch.end());
    // The stable sort keeps existing entries ahead of batch entries with the same fire date. The
    // truncation then keeps the soonest 64.
    std::stable_sort(list.begin(), list.end(),
                     [](const LocalNotification& a, const LocalNotification& b) { return a.fireDate < b.fireDate; });
    if (list.size() > kMaxScheduledLocalNotifications)
        list.resize(kMaxScheduledLocalNotifications);
    save(list);
    armNextNotification();
}

void Application::cancelAllLocalNotifications()
{
    save({});
    armNextNotification();
}

void Application::armNextNotification()
{
    if (notificationTimer_)
        RunLoop::main().cancel(notificationTimer_);
    notificationTimer_ = 0;
    // No timer runs before launch; launch arms it.
    if (state_ == ApplicationState::NotRunning)
        return;
    auto list = scheduledLocalNotifications();
    if (list.empty())
        return;
    // The minimum is found by a scan, so it does not depend on the order of the kept file.
    double next = list.front().fireDate;
    for (const auto& n : list)
        next = std::min(next, n.fireDate);
    notificationTimer_ = RunLoop::main().after(next - RunLoop::main().now(), [this] {
        notificationTimer_ = 0;
        double now = RunLoop::main().now();
        auto all = scheduledLocalNotifications();
        std::vector<LocalNotification> due, later;
        for (auto& n : all)
            (n.fireDate <= now ? due : later).push_back(n);
        // Saving and re-arming happen before the delegate calls, so a delegate that reads or
        // schedules notifications sees a list without the due ones.
        save(later);
        armNextNotification();
        for (const auto& n : due)
            if (auto d = delegate_)
                d->application_didReceiveLocalNotification(*this, n);
    });
}

}  // namespace platform
