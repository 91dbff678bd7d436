#pragma once

#include <string>

#include "platform/foundation/Json.h"
#include "platform/ui/LocalNotification.h"

namespace platform {

class Application;

// The app's answers to its life cycle. Every operation has an empty default.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // `options` holds "remoteNotification" (a dictionary) when a push started the app.
    virtual bool application_didFinishLaunchingWithOptions(Application&, const json& /*options*/) { return true; }
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual void applicationDidReceiveMemoryWarning(Application&) {}
    // `token` is raw bytes (32 of them).
    virtual void application_didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::string& /*token*/) {}
    virtual void application_didFailToRegisterForRemoteNotificationsWithError(Application&, const std::string& /*error*/) {}
    virtual void application_didReceiveRemoteNotification(Application&, const json& /*userInfo*/) {}
    virtual void application_didReceiveLocalNotification(Application&, const LocalNotification&) {}
};

}  // namespace platform
