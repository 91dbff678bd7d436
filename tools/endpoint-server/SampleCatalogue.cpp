/*
 * Keeps a JSON catalogue of groups, categories and wallpapers and answers the server's queries
 * from it. loadOrCreate either keeps a readable file or writes the output of generate. groups and
 * images turn stored records into client records, building picture links from the base URL they
 * are given. addImpression changes counts in memory only, and the two look queries return the
 * style and seed a picture is painted from. Each query and update takes the one mutex, so
 * concurrent calls run one after another. Counts and ids are stored as strings, style and seed as
 * numbers.
 */
#include "tools/endpoint-server/SampleCatalogue.h"

#include <fstream>
#include <random>

namespace endpoint {
namespace {

using nlohmann::json;

// Every category gets this many wallpapers, with ids running on across categories: the first holds
// 1 to 25, the second 26 to 50, and 13 categories give 325.
constexpr int kPerCategory = 25;
// The last three wallpapers of each category in an active group go to the home list, e.g. 23, 24
// and 25 for the first category.
constexpr int kHomePerCategory = 3;

// Accepts a count stored as an integer or as a numeric string; anything else, or a string stol
// cannot parse or that overflows a long, counts as 0.
long asNumber(const json& value) {
    if (value.is_number_integer()) return value.get<long>();
    if (value.is_string()) {
        try {
            return std::stol(value.get<std::string>());
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

// Home entries may be strings or numbers; a non-string is compared by its JSON text, so the number
// 24 matches the id "24".
std::string text(const json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

SampleCatalogue::SampleCatalogue(json content) : content_(std::move(content)) {}

json SampleCatalogue::generate() {
    struct Group {
        const char* name;
        bool active;
        std::vector<const char*> categories;
    };
    // The last group is inactive, so clients see a group that must not be shown.
    const std::vector<Group> layout = {
        {"Nature", true, {"Sunsets", "Mountains", "Ocean Waves", "Night Sky"}},
        {"Abstract", true, {"Bokeh", "Low Poly", "Sunburst", "Spirals"}},
        {"Patterns", true, {"Stripes", "Polka Dots", "Hexagons", "Plaid"}},
        {"Archive", false, {"Retro"}},
    };
    // The fixed seed gives the same view and download counts each time the file has to be made
    // anew; the two draws per wallpaper happen in a fixed order, so adding a draw shifts every
    // later count.
    std::mt19937 random(19);
    json groups = json::array(), categories = json::array(), wallpapers = json::array(), home = json::array();
    int categoryId = 0, wallpaperId = 0;
    for (size_t g = 0; g < layout.size(); ++g) {
        groups.push_back({{"id", std::to_string(g + 1)},
                          {"name", layout[g].name},
                          {"priority", std::to_string(g + 1)},
                          {"is_active", layout[g].active ? "1" : "0"}});
        for (size_t c = 0; c < layout[g].categories.size(); ++c) {
            // style is the category's zero-based position across all groups, taken before the
            // increment. Category "1" gets style 0, and the thirteenth, "Retro", gets style 12.
            const int style = categoryId;
            ++categoryId;
            categories.push_back({{"id", std::to_string(categoryId)},
                                  {"name", layout[g].categories[c]},
                                  {"priority", std::to_string(c + 1)},
                                  {"group_id", std::to_string(g + 1)},
                                  {"is_active", "1"},
                                  {"style", style}});
            for (int i = 0; i < kPerCategory; ++i) {
                ++wallpaperId;
                // The seed comes from the wallpaper id, e.g. id 1 gets 1 * 7919 + 17 = 7936, so
                // pictures stay the same across runs and across hand edits of the counts.
                wallpapers.push_back({{"id", std::to_string(wallpaperId)},
                                      {"category_id", std::to_string(categoryId)},
                                      {"no_of_View", std::to_string(random() % 5000)},
                                      {"no_of_download", std::to_string(random() % 1500)},
                                      {"style", style},
                                      {"seed", wallpaperId * 7919 + 17}});
                // Wallpapers of the inactive "Archive" group never reach the home list.
                if (layout[g].active && i >= kPerCategory - kHomePerCategory)
                    home.push_back(std::to_string(wallpaperId));
            }
        }
    }
    return {{"groups", groups}, {"categories", categories}, {"wallpapers", wallpapers}, {"home", home}};
}

// A readable file that parses to an object with a "wallpapers" array is used as it is. A missing
// file, unparsable JSON or any other shape leads to a freshly generated catalogue, which is
// written over the file.
SampleCatalogue SampleCatalogue::loadOrCreate(const std::filesystem::path& file) {
    {
        std::ifstream in(file);
        if (in) {
            // With exceptions off, a parse error gives a discarded value, which is not an object,
            // so the check below refuses it.
            json content = json::parse(in, nullptr, false);
            if (content.is_object() && content.value("wallpapers", json()).is_array())
                return SampleCatalogue(std::move(content));
        }
    }
    json content = generate();
    std::ofstream out(file, std::ios::trunc);
    out << content.dump(1) << '\n';
    return SampleCatalogue(std::move(content));
}

json SampleCatalogue::groups(const std::string& baseUrl) const {
    std::lock_guard lock(mutex_);
    json result = json::array();
    for (const json& group : content_.value("groups", json::array())) {
        json record = {{"id", group.value("id", "")},
                       {"name", group.value("name", "")},
                       {"priority", group.value("priority", "0")},
                       {"is_active", group.value("is_active", "0")}};
        json members = json::array();
        for (const json& category : content_.value("categories", json::array())) {
            // Categories are matched to their group by comparing id strings, so a category whose
            // group_id fits no group appears under none.
            if (category.value("group_id", "") != record["id"]) continue;
            const std::string id = category.value("id", "");
            members.push_back({{"id", id},
                               {"name", category.value("name", "")},
                               {"icon", baseUrl + "/images/icons/" + id + ".png"},
                               {"priority", category.value("priority", "0")},
                               {"group_id", category.value("group_id", "")},
                               {"is_active", category.value("is_active", "1")}});
        }
        // The member list is stored under a key named after the group, e.g. "Nature", beside id,
        // name, priority and is_active.
        record[record["name"].get<std::string>()] = members;
        result.push_back(std::move(record));
    }
    return result;
}

json SampleCatalogue::images(const std::string& categoryId, bool tablet, const std::string& baseUrl) const {
    std::lock_guard lock(mutex_);
    // Each record's links are built from its id, with the large picture taken from the tablet or
    // the phone folder. category_id is the category asked for, so home records carry "0".
    auto record = [&](const json& w, const std::string& listedUnder) {
        const std::string id = w.value("id", "");
        return json{{"id", id},
                    {"small_link", baseUrl + "/images/thumbs/" + id + ".jpg"},
                    {"large_link", baseUrl + (tablet ? "/images/tablet/" : "/images/phone/") + id + ".jpg"},
                    {"category_id", listedUnder},
                    {"no_of_View", w.value("no_of_View", "0")},
                    {"no_of_download", w.value("no_of_download", "0")}};
    };
    json result = json::array();
    // Catalogues are made only by loadOrCreate, which keeps content with a "wallpapers" array, so
    // this key is present.
    const json& wallpapers = content_["wallpapers"];
    // Home records follow the order of the home list; an id with no wallpaper yields nothing, and
    // an id listed twice yields two records.
    if (categoryId == "0") {
        for (const json& id : content_.value("home", json::array())) {
            for (const json& w : wallpapers) {
                if (w.value("id", "") == text(id)) result.push_back(record(w, "0"));
            }
        }
        return result;
    }
    for (const json& w : wallpapers) {
        if (w.value("category_id", "") == categoryId) result.push_back(record(w, categoryId));
    }
    return result;
}

void SampleCatalogue::addImpression(const std::string& id, long views, long downloads) {
    std::lock_guard lock(mutex_);
    // Every record with this id is updated. The sums are stored back as strings, e.g. "40" plus 2
    // views becomes "42".
    for (json& w : content_["wallpapers"]) {
        if (w.value("id", "") != id) continue;
        w["no_of_View"] = std::to_string(asNumber(w["no_of_View"]) + views);
        w["no_of_download"] = std::to_string(asNumber(w["no_of_download"]) + downloads);
    }
}

std::optional<SampleCatalogue::Look> SampleCatalogue::wallpaperLook(const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const json& w : content_["wallpapers"]) {
        // A missing style or seed comes back as 0.
        if (w.value("id", "") == id) return Look{w.value("style", 0), w.value("seed", 0u)};
    }
    return std::nullopt;
}

std::optional<SampleCatalogue::Look> SampleCatalogue::categoryLook(const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const json& c : content_.value("categories", json::array())) {
        if (c.value("id", "") == id)
            return Look{c.value("style", 0), static_cast<uint32_t>(asNumber(c["id"]) * 31 + 5)};
    }
    return std::nullopt;
}

size_t SampleCatalogue::wallpaperCount() const {
    std::lock_guard lock(mutex_);
    return content_["wallpapers"].size();
}

}  // namespace endpoint
