#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/services/AdColonyDelegate.h"
#include "platform/ui/ApplicationDelegate.h"
#include "services/AsyncDataLoaderDelegate.h"

namespace platform {
class ActivityIndicator;
class Button;
class Label;
class NavigationController;
class View;
class Window;
}  // namespace platform
class ThumbnailGridController;
class ViewController;
class ViewController_iPad;

// The application delegate: start-up, the life-cycle hooks, the push token and remote
// notifications, and the catalogue sync with its waiting overlay. Made by main and held by the
// application object for the whole run (hold it in a shared_ptr).
class AppDelegate : public platform::ApplicationDelegate,
                    public AsyncDataLoaderDelegate,
                    public platform::AdColonyDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr const char* kStoreFileName = "RUVuziveziv.sqlite";
    static constexpr double kSyncInterval = 86400.0;
    static constexpr double kBannerDelay = 1.0;
    static constexpr const char* kWaitingText =
        "Wait a moment, we are downloading the \"awesome stuff\" of this app!";
    static constexpr const char* kFailureText =
        "Hmmmmm... Interesting! You sure your internet is working? Please try Again!";
    // The failure view's text when the catalogue came but could not be stored.
    static constexpr const char* kStoreFailureText =
        "Hmmmmm... The catalogue arrived, but this device would not let us save it (no room left, or a "
        "folder that cannot be written). Please try Again!";

    AppDelegate();
    ~AppDelegate() override;

    // ---- Life cycle ----
    bool application_didFinishLaunchingWithOptions(platform::Application& application, const json& options) override;
    void application_didRegisterForRemoteNotificationsWithDeviceToken(platform::Application& application,
                                                                     const std::string& token) override;
    void application_didFailToRegisterForRemoteNotificationsWithError(platform::Application& application,
                                                                     const std::string& error) override;
    void application_didReceiveRemoteNotification(platform::Application& application, const json& userInfo) override;
    void applicationDidEnterBackground(platform::Application& application) override;
    void applicationWillEnterForeground(platform::Application& application) override;
    void applicationWillTerminate(platform::Application& application) override;

    // ---- Launch steps ----
    // Puts the seed store in place when the store file is missing, is not a catalogue store or is
    // damaged (the last two are set aside, their readable favourites carried over).
    void dataBaseStore();
    void adNetworkStatup();
    void bannerAdConfigure();
    // The "aps" dictionary of a remote notification: types 1 and 2 force the catalogue sync.
    void pushDataHandle(const json& aps);
    // Token bytes as lower-case hex, two digits per byte.
    static std::string deviceTokenText(const std::string& tokenBytes);

    // ---- Catalogue sync ----
    void wallpaperDataLoad();
    bool isDataLoadFromServer();
    void categoryDataLoader();
    void returnResult(const json& data) override;
    // The catalogue request ended without a usable reply: ends as a reply without a catalogue.
    void requestFailed(const std::string& method) override;
    void relaodData();

    // ---- Video-ad zones ----
    void zoneAvailabilityChanged(bool available, const std::string& zoneId) override;

    // ---- Accessors ----
    const std::shared_ptr<platform::Window>& window() const { return window_; }
    const std::shared_ptr<ViewController>& viewController() const { return viewController_; }
    const std::shared_ptr<ViewController_iPad>& viewController_iPad() const { return viewController_iPad_; }
    const std::shared_ptr<platform::NavigationController>& applicationNavController() const
    {
        return applicationNavController_;
    }
    bool isPushEnable() const { return isPushEnable_; }
    const std::shared_ptr<platform::View>& dataLoadingView() const { return dataLoadingView_; }
    const std::shared_ptr<platform::ActivityIndicator>& loadingIndicator() const { return loadingIndicator_; }
    const std::shared_ptr<platform::Label>& textLabel() const { return textLabel_; }
    const std::shared_ptr<platform::Button>& reloadButton() const { return reloadButton_; }

private:
    // Whether the store holds at least one active group.
    static bool storeHasCatalogue();
    void showWaitingOverlay();
    // Reply steps 2 and 3: the overlay goes when the catalogue arrived, else it shows the failure.
    void finishSync();
    void setWindowInteraction(bool on);
    // The home grid of either device, under the sync's overlay.
    ThumbnailGridController* homeGrid() const;

    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<ViewController> viewController_;
    std::shared_ptr<ViewController_iPad> viewController_iPad_;
    std::shared_ptr<platform::NavigationController> applicationNavController_;

    bool isPushEnable_ = false;
    bool catalogueRefused_ = false;  // the last reply brought a catalogue the store did not take
    std::shared_ptr<platform::View> dataLoadingView_;
    std::shared_ptr<platform::ActivityIndicator> loadingIndicator_;
    std::shared_ptr<platform::Label> textLabel_;
    std::shared_ptr<platform::Button> reloadButton_;
};
