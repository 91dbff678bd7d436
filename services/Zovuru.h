#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "services/AsyncDataLoaderDelegate.h"

// The app's link to its server-side settings: at every start and return to the foreground it asks
// for the settings and the maker's other apps, and turns the replies into user defaults, cache files
// for the ad screens and local reminders; at every trip to the background it reports the stay time.
// One shared instance is the delegate of all three requests.
class Zovuru : public AsyncDataLoaderDelegate {
public:
    static std::shared_ptr<Zovuru> sharedZovuru();

    // Longest banner or full-screen advertiser list kept (the server's first entries by priority).
    static constexpr std::size_t kMaxAdvertiserEntries = 32;
    // Longest text-ad, more-apps or featured-app list kept (its first entries).
    static constexpr std::size_t kMaxListEntries = 200;

    // Notes the open time, makes the cache folder and sends "getAppSettings" and "getMorsApps".
    static void startWithApplicationId(const std::string& appId);
    // Sends "getAppSettings" (the id is not used).
    static void getAppNetworkDataWithAppId(const std::string& appId);
    // Sends "getMorsApps".
    static void getMoreAppsData();
    // Sends "intsertUserStatistics" with the seconds since the open time and the push token, then
    // takes now as the open time, so no stretch is reported twice.
    static void insertUserStayTime();

    // The reply handler: a dictionary's parts, in a fixed order; anything else is ignored.
    void returnResult(const json& data) override;

    // Writes "homeNLockScreenStatusKey" and "pageBrowseLimit" from element 0.
    void homeAndLockScreenSetUp(const json& list);
    // Drops the network not used on this kind of device ("mobclix" on a tablet, else "iAd").
    json filterAdList(const json& list);
    // Keeps the text ads for other apps that are not installed.
    json filterTextAd(const json& list);
    // Builds and writes the more-apps list.
    void moreAppsDataParse(const json& moreApps);
    // Deletes the cached picture `name` and downloads `url` into it afresh.
    void featureAdImageLoad_withUrl(const std::string& name, const std::string& url);
    // Whether the system can open "<scheme>://".
    bool isAppInstalled(const std::string& scheme);
    // Deletes a file of the cache folder; a missing file is no error.
    void removeFileFromDocumentDirectory(const std::string& fileName);

    // Replaces the application object's answer to "can this URL be opened?" (null restores it).
    // On the desktop no other app is ever installed; tests install some here.
    static void setCanOpenUrlCheck(std::function<bool(const std::string& url)> check);

    // The more-apps record built from one store lookup record (a missing value ends it).
    static json moreAppEntry(const json& lookup);
};
