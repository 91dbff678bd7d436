#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/LocalNotification.h"

namespace platform {

class Window;

enum class ApplicationState { NotRunning, Active, Inactive, Background };

// The running app: its delegate and life cycle (driven by the host), windows, icon badge, URL
// opening, push registration and local notifications. One per process.
class Application {
public:
    // Notification types for registration.
    enum NotificationType : int { Badge = 1, Sound = 2, Alert = 4 };

    static Application& shared();
    // Drops the delegate, timers and state (tests; the next shared() starts afresh).
    static void reset();

    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    ApplicationState state() const { return state_; }

    // ---- Life cycle, driven by the host ----
    // didFinishLaunching with the options, then didBecomeActive on the next turn.
    void launch(const json& options = json::object());
    // willResignActive, didEnterBackground.
    void enterBackground();
    // willEnterForeground, didBecomeActive.
    void enterForeground();
    // willTerminate (after leaving the foreground when active); the loop is asked to quit.
    void terminate();
    void receiveRemoteNotification(const json& userInfo);
    // The delegate, then every view controller, hear of it.
    void receiveMemoryWarning();

    // ---- Windows ----
    std::vector<Window*> windows() const;
    Window* keyWindow() const;

    // ---- Icon badge ----
    int iconBadgeNumber() const { return badge_; }
    void setIconBadgeNumber(int n) { badge_ = n; }

    // ---- URLs ----
    // Web, mail and store-review links open on the desktop; other apps' schemes answer no.
    bool canOpenURL(const std::string& url) const;
    // False when it cannot be opened; the opener is called on the next turn.
    bool openURL(const std::string& url);
    // What opens a URL on the desktop (xdg-open by default); tests record the calls.
    void setURLOpener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }
    // Answers canOpenURL in place of the desktop's rule (tests: another app is installed).
    void setCanOpenURLCheck(std::function<bool(const std::string&)> check) { canOpen_ = std::move(check); }

    // ---- Push registration ----
    void registerUserNotificationSettings(int types);
    int registeredNotificationTypes() const { return types_; }
    // Answers the delegate on a later turn with the device token of this app home.
    void registerForRemoteNotifications();
    void registerForRemoteNotificationTypes(int types);
    // 32 bytes made once per app home and kept there.
    static std::string deviceToken();

    // ---- Local notifications (kept in the app home) ----
    // As on the phone, only this many of the soonest are kept; later ones are dropped.
    static constexpr std::size_t kMaxScheduledLocalNotifications = 64;
    void scheduleLocalNotification(const LocalNotification& n);
    // Schedules several with one read and one write of the kept list.
    void scheduleLocalNotifications(const std::vector<LocalNotification>& batch);
    std::vector<LocalNotification> scheduledLocalNotifications() const;
    void cancelAllLocalNotifications();

private:
    Application() = default;
    void armNextNotification();
    void save(const std::vector<LocalNotification>& list) const;

    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::NotRunning;
    int badge_ = 0;
    int types_ = 0;
    std::function<void(const std::string&)> opener_;
    std::function<bool(const std::string&)> canOpen_;
    std::uint64_t notificationTimer_ = 0;
};

}  // namespace platform
