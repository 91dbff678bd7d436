#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace endpoint {

// The groups, categories and wallpapers the stand-in serves. Made once into a JSON file in the work
// folder (so a run can be inspected or hand-edited) and read back from there afterwards. Picture
// URLs are not stored: the port changes from run to run.
class SampleCatalogue {
public:
    // What a picture is drawn from.
    struct Look {
        int style = 0;
        uint32_t seed = 0;
    };

    static SampleCatalogue loadOrCreate(const std::filesystem::path& file);

    // The group records with their categories under the group's name ("WallpaperData").
    nlohmann::json groups(const std::string& baseUrl) const;

    // The wallpaper records of a category ("0" is the home selection); large pictures at tablet size
    // when tablet is set. An unknown category gives an empty list.
    nlohmann::json images(const std::string& categoryId, bool tablet, const std::string& baseUrl) const;

    // Adds counts reported by the viewers; unknown ids are ignored.
    void addImpression(const std::string& id, long views, long downloads);

    std::optional<Look> wallpaperLook(const std::string& id) const;
    std::optional<Look> categoryLook(const std::string& id) const;

    size_t wallpaperCount() const;

private:
    explicit SampleCatalogue(nlohmann::json content);
    static nlohmann::json generate();

    nlohmann::json content_;
    mutable std::mutex mutex_;
};

}  // namespace endpoint
