/*
 * Builds the fixed JSON of the sample settings reply and of the store lookup, both drawing on one
 * table of four sample apps. sampleSettings returns constant ad, feature, text-ad and local-push
 * sections; only the featured picture link depends on baseUrl and the tablet flag.
 * sampleStoreLookup puts a publisher record first, then turns each table row into a software
 * record whose icon link uses the row's 1-based position. sampleAppName and sampleAppCount expose
 * the same table by that index.
 */
#include "tools/endpoint-server/SampleSettings.h"

#include <array>

namespace endpoint {
namespace {

using nlohmann::json;

// One row per sample app. trackId is both the numeric id in the lookup record and the number in
// its store link.
struct App {
    const char* name;
    const char* bundleId;
    const char* genre;
    const char* price;
    long trackId;
};

const std::array<App, 4> kApps = {{
    {"Star Puzzle", "com.example.starpuzzle", "Games", "Free", 900000301},
    {"Night Sky Guide", "com.example.nightsky", "Reference", "$0.99", 900000302},
    {"Tide Tables", "com.example.tides", "Weather", "Free", 900000303},
    {"Pocket Sketch", "com.example.pocketsketch", "Entertainment", "$1.99", 900000304},
}};

}  // namespace

std::string sampleAppName(int index) {
    // An index outside 1 to 4 gives an empty name and never reads past the table.
    return index >= 1 && index <= sampleAppCount() ? kApps[static_cast<size_t>(index - 1)].name : "";
}

int sampleAppCount() {
    return static_cast<int>(kApps.size());
}

json sampleSettings(const std::string& baseUrl, bool tablet) {
    // The picture carries the close mark where the ad puts its close area.
    const std::string close = "right";
    // The link carries the screen shape and the close side as query parameters, e.g.
    // ".../images/featured/1.jpg?screen=phone&close=right" for a phone. cancel_position below uses
    // the same close value, so the picture and the record agree.
    const std::string featuredPicture =
        baseUrl + "/images/featured/1.jpg?screen=" + (tablet ? "tablet" : "phone") + "&close=" + close;
    // The appIds in textAd and featureApp are typed out here: they match the trackIds of "Night
    // Sky Guide" and "Star Puzzle" in kApps but do not follow changes to the table. localPush maps
    // the keys "1" and "7" to lists of messages, each with its own id.
    return {
        {"homeNLockScreen", json::array({{{"is_active", "1"}, {"pageBrowseLimit", "20"}}})},
        // Deliberately out of order: clients sort by "priority_serial".
        {"bannerAd", json::array({{{"advertiser_name", "admob"}, {"priority_serial", "2"}},
                                  {{"advertiser_name", "iad"}, {"priority_serial", "1"}},
                                  {{"advertiser_name", "lumvo"}, {"priority_serial", "3"}}})},
        {"fullViewAd", json::array({{{"advertiser_name", "revmob"}, {"priority_serial", "2"}},
                                    {{"advertiser_name", "zovuru"}, {"priority_serial", "1"}},
                                    {{"advertiser_name", "iAd"}, {"priority_serial", "3"}},
                                    {{"advertiser_name", "mobclix"}, {"priority_serial", "4"}}})},
        {"textAd", json::array({{{"appId", "900000302"},
                                 {"app_urlscheme", "nightskyguide"},
                                 {"app_name", "Night Sky Guide"},
                                 {"ad_text", "Find every star tonight"}}})},
        {"featureApp", json::array({{{"appId", "900000301"},
                                     {"app_itunesLink", "https://store.example.com/app/id900000301"},
                                     {"app_urlscheme", "starpuzzle"},
                                     {"imagelink", featuredPicture},
                                     {"cancel_position", close}}})},
        {"localPush",
         json::array(
             {{{"1", json::array({{{"body", "New wallpapers are waiting for you!"}, {"localPushId", "101"}},
                                  {{"body", "Fresh wallpapers just arrived."}, {"localPushId", "102"}}})}},
              {{"7", json::array(
                         {{{"body", "Your screen deserves a new look this week."}, {"localPushId", "701"}}})}}})},
    };
}

json sampleStoreLookup(const std::string& baseUrl) {
    json results = json::array();
    results.push_back({{"wrapperType", "artist"},
                       {"artistType", "Software Artist"},
                       {"artistName", "Example Studio"},
                       {"artistId", 900000001}});
    // The icon link uses the row's 1-based position, so the first app's icon is
    // "/images/apps/1.png", the same index sampleAppName(1) takes.
    for (size_t i = 0; i < kApps.size(); ++i) {
        const App& app = kApps[i];
        const std::string id = std::to_string(app.trackId);
        const std::string icon = baseUrl + "/images/apps/" + std::to_string(i + 1) + ".png";
        results.push_back({{"wrapperType", "software"},
                           {"kind", "software"},
                           {"trackId", app.trackId},
                           {"trackName", app.name},
                           {"trackCensoredName", app.name},
                           {"bundleId", app.bundleId},
                           {"artworkUrl60", icon},
                           {"artworkUrl100", icon},
                           {"primaryGenreName", app.genre},
                           {"trackViewUrl", "https://store.example.com/app/id" + id + "?mt=8&uo=4"},
                           {"formattedPrice", app.price},
                           {"artistName", "Example Studio"}});
    }
    // resultCount includes the publisher record, so it is 5 for four apps.
    return {{"resultCount", results.size()}, {"results", results}};
}

}  // namespace endpoint
