#include "services/Zovuru.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "services/LocalPushNotificationController.h"
#include "services/MoreAppsIconDownloader.h"
#include "services/ZovuruAsyncData.h"
#include "services/util/ReadNWrite.h"

using platform::JsonValue;
using platform::UserDefaults;

namespace {

void send(const std::string& method, const json& params)
{
    auto request = std::make_shared<ZovuruAsyncData>();
    request->setDelegate(Zovuru::sharedZovuru());
    request->initwithData_withMethod(params, method);
}

// A value the readers of the cache can take as text: no null, no list or dictionary.
bool isPlain(const json& v) { return v.is_string() || v.is_number() || v.is_boolean(); }

bool isPlainRecord(const json& record)
{
    return std::all_of(record.begin(), record.end(), [](const json& v) { return isPlain(v); });
}

// The keys the app reads of each cached entry. Only these are kept: an entry with a million other
// keys would make its cache file, and every launch that reads it, huge.
using Keys = std::initializer_list<const char*>;
constexpr Keys kAdvertiserKeys = {"advertiser_name", "priority_serial"};
constexpr Keys kTextAdKeys = {"appId", "app_urlscheme"};
constexpr Keys kFeatureAppKeys = {"appId", "app_itunesLink", "app_urlscheme", "imagelink", "cancel_position"};

// The records of a list part that can be used and stored: dictionaries cut to `keys`, each of
// them holding a plain value where present.
json usableRecords(const json& list, Keys keys)
{
    json out = json::array();
    for (const auto& record : list) {
        if (!record.is_object())
            continue;
        json kept = json::object();
        for (const char* key : keys)
            if (auto it = record.find(key); it != record.end())
                kept[key] = *it;
        if (isPlainRecord(kept))
            out.push_back(std::move(kept));
    }
    return out;
}

// A list part present, of the right kind and with at least one usable record.
std::optional<json> listPart(const json& data, const char* key, Keys keys)
{
    const json& part = JsonValue::member(data, key);
    if (!part.is_array() || part.empty())
        return std::nullopt;
    json records = usableRecords(part, keys);
    if (records.empty())
        return std::nullopt;
    return records;
}

// A server list longer than any real one is cut to its first entries. The advertiser lists are
// walked entry by entry on every ad request, so theirs is the shorter cap.
json capped(json list, std::size_t limit)
{
    if (list.size() > limit)
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(limit), list.end());
    return list;
}

// Stable, so an unchanged list keeps its order.
json sortedByPriority(json list)
{
    std::stable_sort(list.begin(), list.end(), [](const json& a, const json& b) {
        return JsonValue::integerValue(JsonValue::member(a, "priority_serial")) <
               JsonValue::integerValue(JsonValue::member(b, "priority_serial"));
    });
    return list;
}

bool isOwnApp(const json& appId)
{
    const auto own = UserDefaults::standard().stringForKey("applicationId");
    return own && !appId.is_null() && JsonValue::textValue(appId) == *own;
}

std::string removingAll(std::string text, const std::string& what)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

}  // namespace

std::shared_ptr<Zovuru> Zovuru::sharedZovuru()
{
    static const auto shared = std::make_shared<Zovuru>();
    return shared;
}

void Zovuru::startWithApplicationId(const std::string& appId)
{
    auto& defaults = UserDefaults::standard();
    defaults.setDate("appOpenTime", platform::Dates::now());
    defaults.synchronize();
    ReadNWrite::folderCreateOnDocumentDirecotoryWithName(ReadNWrite::cacheFolderName());
    getAppNetworkDataWithAppId(appId);
    getMoreAppsData();
}

void Zovuru::getAppNetworkDataWithAppId(const std::string& /*appId*/)
{
    send("getAppSettings", json::object());
}

void Zovuru::getMoreAppsData()
{
    send("getMorsApps", json::object());
}

void Zovuru::insertUserStayTime()
{
    auto& defaults = UserDefaults::standard();
    // Without an open time (never started) the stretch counts as nothing, and so does one that
    // ends before it began (the clock was set back meanwhile).
    const auto opened = defaults.dateForKey("appOpenTime");
    const double seconds = opened ? std::max(0.0, platform::Dates::secondsSince(*opened)) : 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%f", seconds);
    json params = {{"stayTime", text}};
    if (auto token = defaults.stringForKey("DeviceToken"))
        params["DeviceToken"] = *token;
    send("intsertUserStatistics", params);
    // Leaving from the foreground reports twice (background, then termination): the second
    // report covers only the time since the first.
    defaults.setDate("appOpenTime", platform::Dates::now());
    defaults.synchronize();
}

void Zovuru::returnResult(const json& data)
{
    if (!data.is_object())
        return;

    const json& homeNLock = JsonValue::member(data, "homeNLockScreen");
    if (homeNLock.is_array() && !homeNLock.empty())
        homeAndLockScreenSetUp(homeNLock);

    if (auto list = listPart(data, "bannerAd", kAdvertiserKeys)) {
        ReadNWrite::writeToDucumentDirectory("BannerAdAdvitiserList",
                                             capped(sortedByPriority(*list), kMaxAdvertiserEntries));
        platform::NotificationCenter::defaultCenter().post("bannerUpdateList");
    }

    if (auto list = listPart(data, "fullViewAd", kAdvertiserKeys))
        ReadNWrite::writeToDucumentDirectory("fullViewAdComanySerialList",
                                             capped(filterAdList(sortedByPriority(*list)), kMaxAdvertiserEntries));

    if (auto list = listPart(data, "textAd", kTextAdKeys))
        ReadNWrite::writeToDucumentDirectory("textAdList", capped(filterTextAd(*list), kMaxListEntries));

    const json& moreApps = JsonValue::member(data, "moreApps");
    if (moreApps.is_object() && !moreApps.empty())
        moreAppsDataParse(moreApps);

    if (auto list = listPart(data, "featureApp", kFeatureAppKeys)) {
        const json& first = (*list)[0];
        if (!isAppInstalled(JsonValue::textValue(JsonValue::member(first, "app_urlscheme")))) {
            featureAdImageLoad_withUrl("featureAppImage", JsonValue::textValue(JsonValue::member(first, "imagelink")));
            ReadNWrite::writeToDucumentDirectory("featureAdList", capped(*list, kMaxListEntries));
        }
    }

    const json& localPush = JsonValue::member(data, "localPush");
    if (localPush.is_array() && !localPush.empty())
        LocalPushNotificationController::setVariousDateNotitfication(localPush);
}

void Zovuru::homeAndLockScreenSetUp(const json& list)
{
    const json& first = JsonValue::element(list, 0);
    if (!first.is_object())
        return;
    auto& defaults = UserDefaults::standard();
    const json& active = JsonValue::member(first, "is_active");
    if (active == "0")
        defaults.setBool("homeNLockScreenStatusKey", false);
    else if (active == "1")
        defaults.setBool("homeNLockScreenStatusKey", true);
    defaults.setInteger("pageBrowseLimit", JsonValue::integerValue(JsonValue::member(first, "pageBrowseLimit")));
    defaults.synchronize();
}

json Zovuru::filterAdList(const json& list)
{
    const char* unused = platform::Device::isPad() ? "mobclix" : "iAd";
    json out = json::array();
    for (const auto& entry : list)
        if (JsonValue::member(entry, "advertiser_name") != unused)
            out.push_back(entry);
    return out;
}

json Zovuru::filterTextAd(const json& list)
{
    json out = json::array();
    for (const auto& entry : list)
        if (!isOwnApp(JsonValue::member(entry, "appId")) &&
            !isAppInstalled(JsonValue::textValue(JsonValue::member(entry, "app_urlscheme"))))
            out.push_back(entry);
    return out;
}

json Zovuru::moreAppEntry(const json& lookup)
{
    // Source key, or how the value is made; the first missing source ends the record.
    const json& bundleId = JsonValue::member(lookup, "bundleId");
    const json& viewUrl = JsonValue::member(lookup, "trackViewUrl");
    const std::pair<const char*, json> fields[] = {
        {"appIcon", JsonValue::member(lookup, "artworkUrl60")},
        {"bundleId", bundleId},
        {"urlSchemes", bundleId.is_null() ? json() : json(JsonValue::textValue(bundleId) + ".Schemes")},
        {"categoryName", JsonValue::member(lookup, "primaryGenreName")},
        {"name", JsonValue::member(lookup, "trackCensoredName")},
        {"actionUrl", viewUrl.is_null() ? json() : json(removingAll(JsonValue::textValue(viewUrl), "&uo=4"))},
        {"price", JsonValue::member(lookup, "formattedPrice")},
        {"appId", JsonValue::member(lookup, "trackId")},
    };
    json entry = json::object();
    for (const auto& [key, value] : fields) {
        if (value.is_null())
            break;
        entry[key] = value;
    }
    return entry;
}

void Zovuru::moreAppsDataParse(const json& moreApps)
{
    const json& results = JsonValue::member(moreApps, "results");
    if (!results.is_array() || results.size() < 2)
        return;
    json notInstalled = json::array(), installed = json::array();
    for (std::size_t i = 1; i < results.size(); ++i) {
        if (!results[i].is_object())
            continue;
        json entry = moreAppEntry(results[i]);
        if (!isPlainRecord(entry) || isOwnApp(JsonValue::member(entry, "appId")))
            continue;
        const json& schemes = JsonValue::member(entry, "urlSchemes");
        if (schemes.is_string() && isAppInstalled(schemes.get<std::string>()))
            installed.push_back(std::move(entry));
        else
            notInstalled.push_back(std::move(entry));
    }
    for (auto& entry : installed)
        notInstalled.push_back(std::move(entry));
    if (!notInstalled.empty())
        ReadNWrite::writeToDucumentDirectory("moreAppsDataList", capped(std::move(notInstalled), kMaxListEntries));
}

void Zovuru::featureAdImageLoad_withUrl(const std::string& name, const std::string& url)
{
    removeFileFromDocumentDirectory(name);
    // Never shown: the running download keeps it until the picture is in the cache.
    auto loader = std::make_shared<MoreAppsIconDownloader>();
    loader->setAppName(name);
    loader->loadImageFromURL(url);
}

namespace {

std::function<bool(const std::string&)>& canOpenUrlCheck()
{
    static std::function<bool(const std::string&)> check;
    return check;
}

}  // namespace

void Zovuru::setCanOpenUrlCheck(std::function<bool(const std::string& url)> check)
{
    canOpenUrlCheck() = std::move(check);
}

bool Zovuru::isAppInstalled(const std::string& scheme)
{
    const std::string url = scheme + "://";
    const auto& check = canOpenUrlCheck();
    return check ? check(url) : platform::Application::shared().canOpenURL(url);
}

void Zovuru::removeFileFromDocumentDirectory(const std::string& fileName)
{
    platform::files::removeFile(ReadNWrite::cacheFilePath(fileName));
}
