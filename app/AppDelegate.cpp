/*
 * Starts the app and keeps the wallpaper catalogue in step with the server. Launch places the
 * store first and handles a launching push, then starts analytics and the ad networks. It builds
 * the window around the phone or tablet home grid, checks whether to sync and adds the banner a
 * second later. A sync asks the server for categories; the reply reaches returnResult or
 * requestFailed, and both end in finishSync. That call removes the waiting overlay once the store
 * holds a catalogue, or turns it into a failure view whose reload button repeats the request.
 */
#include "app/AppDelegate.h"

#include <cstdlib>

#include "ads/BannerAdController.h"
#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/services/AdColonyClient.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppLovinClient.h"
#include "platform/services/AppsfireClient.h"
#include "platform/services/RevMobClient.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/ViewController.h"
#include "screens/ViewController_iPad.h"
#include "services/Zovuru.h"
#include "services/ZovuruAsyncData.h"

namespace {

// Reads a string from the main bundle's info dictionary; the keys used below name the ad and
// analytics identifiers.
std::string info(const std::string& key) { return platform::Bundle::main().infoString(key); }

}  // namespace

AppDelegate::AppDelegate() = default;

// The banner's delayed call holds only a weak reference, so nothing is left to cancel.
AppDelegate::~AppDelegate() = default;

// ---- Life cycle ----

bool AppDelegate::application_didFinishLaunchingWithOptions(platform::Application& application, const json& options)
{
    // Runs first because the push handling and the sync check below both read the store.
    dataBaseStore();

    // A push that started the app is handled before anything else exists.
    const json& aps = platform::JsonValue::member(platform::JsonValue::member(options, "remoteNotification"), "aps");
    // Only a non-empty "aps" dictionary is handled; an absent or empty one leaves launch
    // unchanged.
    if (aps.is_object() && !aps.empty())
        pushDataHandle(json(aps));

    adNetworkStatup();

    auto& defaults = platform::UserDefaults::standard();
    // The flag reads false until it is first set, so the page-browse limit of 20 is written on the
    // first launch only and is not overwritten later.
    if (!defaults.boolForKey("isFirstTime")) {
        defaults.setInteger("pageBrowseLimit", 20);
        defaults.setBool("isFirstTime", true);
        defaults.synchronize();
    }
    // Refreshed from the bundle on every launch, unlike the limit above.
    defaults.setString("applicationId", info("APP id"));

    window_ = std::make_shared<platform::Window>(platform::Screen::bounds());
    std::shared_ptr<platform::ViewController> home;
    // The phone gets ViewController and any other idiom gets the tablet grid, so only one of the
    // two pointers is set.
    if (platform::Device::userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone) {
        viewController_ = std::make_shared<ViewController>();
        home = viewController_;
    } else {
        viewController_iPad_ = std::make_shared<ViewController_iPad>();
        home = viewController_iPad_;
    }
    applicationNavController_ = std::make_shared<platform::NavigationController>(home);
    applicationNavController_->setNavigationBarHidden(true);

    application.setIconBadgeNumber(0);
    const int badgeSoundAlert = platform::Application::Badge | platform::Application::Sound |
                                platform::Application::Alert;
    // strtod reads the leading number: "8.1.2" gives 8.1 and takes the newer registration, "7.1"
    // takes the older call, and an unreadable version gives 0.
    if (std::strtod(platform::Device::systemVersion().c_str(), nullptr) >= 8.0) {
        application.registerUserNotificationSettings(badgeSoundAlert);
        application.registerForRemoteNotifications();
    } else {
        application.registerForRemoteNotificationTypes(badgeSoundAlert);
    }

    // The root is set before the sync check so that an overlay for an empty store has a view to
    // cover.
    window_->setRootViewController(applicationNavController_);
    wallpaperDataLoad();

    // Held weakly, so the one-second delayed banner setup runs only while the delegate lives.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    platform::RunLoop::main().after(
        kBannerDelay,
        [weak] {
            if (auto self = weak.lock())
                self->bannerAdConfigure();
        });

    window_->makeKeyAndVisible();
    return true;
}

void AppDelegate::application_didRegisterForRemoteNotificationsWithDeviceToken(platform::Application&,
                                                                              const std::string& token)
{
    // The raw token bytes are stored as hex, replacing any earlier token.
    platform::UserDefaults::standard().setString("DeviceToken", deviceTokenText(token));
}

void AppDelegate::application_didFailToRegisterForRemoteNotificationsWithError(platform::Application&,
                                                                              const std::string&)
{
}

void AppDelegate::application_didReceiveRemoteNotification(platform::Application& application, const json& userInfo)
{
    application.setIconBadgeNumber(0);
    const json& aps = platform::JsonValue::member(userInfo, "aps");
    // A notification without an "aps" dictionary is passed on as an empty one, so it forces no
    // sync.
    pushDataHandle(aps.is_object() ? aps : json::object());
}

void AppDelegate::applicationDidEnterBackground(platform::Application&)
{
    Zovuru::insertUserStayTime();
}

void AppDelegate::applicationWillEnterForeground(platform::Application&)
{
    // No catalogue sync here: only the settings object starts again.
    Zovuru::startWithApplicationId(info("APP id"));
}

void AppDelegate::applicationWillTerminate(platform::Application&)
{
    // Flushes the user defaults so that values set during the run are written before exit.
    Zovuru::insertUserStayTime();
    platform::UserDefaults::standard().synchronize();
}

// ---- Launch steps ----

void AppDelegate::dataBaseStore()
{
    // A store file without the catalogue's tables (an earlier open of a missing file made an
    // empty one) or with a damaged page would keep the app empty for good: it is set aside and the
    // seed takes its place. One that is only busy is the user's and is kept.
    if (auto seed = platform::Bundle::main().pathForResource("RUVuziveziv", "sqlite"))
        RUVuzivezivDB::putStoreInPlace(RUVuzivezivDB::getDocumentDirectoryPath(kStoreFileName), *seed);
}

void AppDelegate::adNetworkStatup()
{
    auto& analytics = platform::Analytics::shared();
    analytics.setTrackUncaughtExceptions(true);
    analytics.setDispatchInterval(20.0);
    auto tracker = analytics.trackerWithTrackingId(info("GoogleAnalyticsId"));
    tracker->set("&av", info("CFBundleVersion"));
    tracker->set("&sf", "50.0");

    Zovuru::startWithApplicationId(info("APP id"));

    platform::RevMobClient::startSession(info("REVMOB_ID"));
    platform::AppsfireClient::connect(info("AppsfireSDK_SDKToken"), info("AppsfireSDK_secretKey"), 2);
    // This delegate is passed weakly, and zone changes arrive in zoneAvailabilityChanged.
    platform::AdColonyClient::configure(info("AdColony_AppID"), {info("AdColony_zoneIDs_1")}, weak_from_this(), true);
    platform::AppLovinClient::initialize();
}

void AppDelegate::bannerAdConfigure()
{
    // Does nothing until launch has built the navigation controller.
    if (!applicationNavController_)
        return;
    auto banner = std::make_shared<BannerAdController>();
    // Published through sharedBannerAd before it is framed, replacing any earlier banner there.
    sharedBannerAd() = banner;
    banner->setController(applicationNavController_);
    banner->setUserInteractionEnabled(true);

    double screenHeight = platform::Screen::bounds().height();
    std::shared_ptr<platform::View> homeView =
        viewController_ ? viewController_->view() : viewController_iPad_ ? viewController_iPad_->view() : nullptr;
    // The width follows the home screen's view, or is 0 when neither grid exists.
    double width = homeView ? homeView->frame().width() : 0;
    // On the phone the banner is 50 high with its top 100 above the screen bottom (568 gives y
    // 468); on the tablet it is 90 high at 190 above (1024 gives y 834); other idioms keep the
    // default frame.
    if (platform::Device::userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone)
        banner->setFrame({0, screenHeight - 100, width, 50});
    else if (platform::Device::userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
        banner->setFrame({0, screenHeight - 190, width, 90});

    banner->initWithiAd();
    banner->zovuruAdWithSerialTag(8);
    applicationNavController_->view()->addSubview(banner);
    banner->setHidden(false);
}

void AppDelegate::pushDataHandle(const json& aps)
{
    long long type = platform::JsonValue::integerValue(platform::JsonValue::member(aps, "type"));
    // Any other type, including a missing one, is ignored; these two also set the one-shot flag
    // that isDataLoadFromServer reads.
    if (type == 1 || type == 2) {
        isPushEnable_ = true;
        wallpaperDataLoad();
    }
}

std::string AppDelegate::deviceTokenText(const std::string& tokenBytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(tokenBytes.size() * 2);
    // Each byte gives its high nibble, then its low one: bytes 0x0a 0xff give "0aff", and an empty
    // token gives an empty string.
    for (unsigned char byte : tokenBytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

// ---- Catalogue sync ----

bool AppDelegate::storeHasCatalogue() { return !RUVuzivezivDB::database()->getRuVuzivezivsCategories().empty(); }

bool AppDelegate::isDataLoadFromServer()
{
    // The push flag is consumed here, so one push forces one sync.
    if (isPushEnable_) {
        isPushEnable_ = false;
        return true;
    }
    if (!storeHasCatalogue())
        return true;
    // Otherwise a sync is due when no time is stored or once kSyncInterval has passed: a stamp
    // 90000 s old is due, one 3600 s old is not.
    auto lastSync = platform::UserDefaults::standard().dateForKey("SYNC_TIME");
    return !lastSync || platform::Dates::hasElapsed(*lastSync, kSyncInterval);
}

void AppDelegate::wallpaperDataLoad()
{
    if (!isDataLoadFromServer())
        return;
    // The overlay appears only for an empty store; a store that already has a catalogue syncs
    // silently and the grid stays usable.
    if (!storeHasCatalogue())
        showWaitingOverlay();
    categoryDataLoader();
}

void AppDelegate::showWaitingOverlay()
{
    // A sync forced by the push that started the app runs before there is a window to cover.
    if (!window_ || !window_->rootViewController())
        return;
    // Touches stay blocked until finishSync turns them back on.
    setWindowInteraction(false);
    // A sync started while an overlay is still up (a notification during the wait): only the new
    // one is taken off when the catalogue arrives, so the old one must not stay over the grid.
    if (dataLoadingView_)
        dataLoadingView_->removeFromSuperview();

    platform::Rect screen = platform::Screen::bounds();
    dataLoadingView_ = std::make_shared<platform::View>(screen);
    dataLoadingView_->setBackgroundColor(platform::Color::black());
    dataLoadingView_->setAlpha(0.65);

    loadingIndicator_ = std::make_shared<platform::ActivityIndicator>(platform::ActivityIndicatorStyle::WhiteLarge);
    loadingIndicator_->setCenter(dataLoadingView_->center());
    platform::Rect spinner = loadingIndicator_->frame();
    // The spinner is centred and then raised by 100; the label starts 10 below the spinner's top
    // and is inset 10 on each side.
    loadingIndicator_->setFrame(spinner.offsetBy(0, -100));
    double spinnerTop = loadingIndicator_->frame().y();

    textLabel_ = std::make_shared<platform::Label>(platform::Rect{10, spinnerTop + 10, screen.width() - 20, 200});
    textLabel_->setText(kWaitingText);
    textLabel_->setBackgroundColor(platform::Color::clear());
    textLabel_->setFont(platform::Font::boldSystemFont(platform::Device::isPad() ? 24 : 12));
    textLabel_->setTextColor(platform::Color::whiteColor());
    textLabel_->setNumberOfLines(0);
    textLabel_->setTextAlignment(platform::TextAlignment::Center);

    dataLoadingView_->addSubview(textLabel_);
    dataLoadingView_->addSubview(loadingIndicator_);
    loadingIndicator_->setHidesWhenStopped(true);
    loadingIndicator_->startAnimating();

    window_->rootViewController()->view()->addSubview(dataLoadingView_);
    // The grid is marked as covered; finishSync clears the mark only if this overlay was still
    // showing.
    if (auto* grid = homeGrid())
        grid->setCoveredBySync(true);
}

ThumbnailGridController* AppDelegate::homeGrid() const
{
    // The phone grid comes first; this is null before launch has built either grid.
    if (viewController_)
        return viewController_.get();
    return viewController_iPad_.get();
}

void AppDelegate::categoryDataLoader()
{
    auto request = std::make_shared<ZovuruAsyncData>();
    // This object is set as the request's delegate, so the reply arrives in returnResult and a
    // failure in requestFailed.
    request->setDelegate(shared_from_this());
    request->initwithData_withMethod({{"id", "19"}}, "gethdCategories");
}

void AppDelegate::returnResult(const json& data)
{
    // Cleared first so that the failure text reflects only this reply.
    catalogueRefused_ = false;
    if (data.is_array() && !data.empty()) {
        auto store = RUVuzivezivDB::database();
        store->resetNewCategories();
        // Read before inserting: groups get status "1" when the store already had a catalogue, and
        // "0" when this is its first.
        bool hadCatalogue = !store->getRuVuzivezivsCategories().empty();
        const json& groups = platform::JsonValue::member(data[0], "WallpaperData");
        // A catalogue the store refused (busy, damaged) is not stamped, so it is fetched again.
        catalogueRefused_ = groups.is_array() && !store->insertRuVuzivezivGroups_wihtNewStatus(groups, hadCatalogue ? "1" : "0");
        // When the first element has no "WallpaperData" array, nothing is inserted, the flag stays
        // false and the time is still stamped; a reply that is not a non-empty array stamps
        // nothing.
        if (!catalogueRefused_)
            platform::UserDefaults::standard().setDate("SYNC_TIME", platform::Dates::now());
    }
    finishSync();
}

void AppDelegate::requestFailed(const std::string& /*method*/)
{
    // A failed request never counts as a store refusal, so the general failure text is used.
    catalogueRefused_ = false;
    finishSync();
}

void AppDelegate::finishSync()
{
    // Success needs both an overlay and a stored catalogue; a silent sync with no overlay only
    // restores touches and returns below.
    if (dataLoadingView_ && storeHasCatalogue()) {
        // The last overlay is kept after it went; only one still up was covering the grid.
        const bool covered = dataLoadingView_->superview() != nullptr;
        dataLoadingView_->removeFromSuperview();
        dataLoadingView_->setAlpha(0);
        setWindowInteraction(true);
        if (auto* grid = homeGrid(); grid && covered)
            grid->setCoveredBySync(false);
        return;
    }
    // There is no catalogue yet: touches come back so that the reload button can be tapped.
    setWindowInteraction(true);
    if (!dataLoadingView_)
        return;
    // The network delivered when the store refused the catalogue: the message must not blame it.
    textLabel_->setText(catalogueRefused_ ? kStoreFailureText : kFailureText);
    loadingIndicator_->stopAnimating();
    // The button takes the spinner's frame; each failure adds a new one, and only the latest is
    // kept for relaodData to hide.
    auto button = std::make_shared<platform::Button>(loadingIndicator_->frame());
    button->setImage(platform::Image::named("reloadIcon"), platform::ControlState::Normal);
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    button->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::View*) {
        if (auto self = weak.lock())
            self->relaodData();
    });
    dataLoadingView_->addSubview(button);
    reloadButton_ = button;
}

void AppDelegate::relaodData()
{
    // Puts the overlay back in its waiting state before the new request; touches stay enabled
    // during the retry.
    if (reloadButton_)
        reloadButton_->setHidden(true);
    if (loadingIndicator_)
        loadingIndicator_->startAnimating();
    if (textLabel_)
        textLabel_->setText(kWaitingText);
    // A seed copy that failed at launch (a full disk) is tried again, so the reply has a store.
    RUVuzivezivDB::database()->putSeedBackIfMissing();
    categoryDataLoader();
}

void AppDelegate::setWindowInteraction(bool on)
{
    if (window_)
        window_->setUserInteractionEnabled(on);
}

// ---- Video-ad zones ----

void AppDelegate::zoneAvailabilityChanged(bool available, const std::string&)
{
    // Observers get "ZoneReady" or "ZoneLoading"; the zone id is not passed on.
    platform::NotificationCenter::defaultCenter().post(available ? "ZoneReady" : "ZoneLoading");
}
