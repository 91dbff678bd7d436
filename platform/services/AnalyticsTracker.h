#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace platform {

// One analytics tracker (a property id). Nothing goes over the network: every hit is appended as
// one JSON line to the hits file in the app home, where tests and curious users can read it.
//
// A hit: {"time", "tracker", "type": "screenview" | "event" | "exception", "fields": {...}} with
// the tracker's fields at the moment of sending ("&cd" the screen name, "&av", "&sf", ...), plus
// "category", "action", "label" and, when given, "value" for events.
class AnalyticsTracker {
public:
    static constexpr const char* kScreenNameField = "&cd";

    explicit AnalyticsTracker(std::string trackingId);

    const std::string& trackingId() const { return trackingId_; }

    // Fields sent with every later hit; an empty value removes the field.
    void set(const std::string& field, const std::string& value);
    std::optional<std::string> get(const std::string& field) const;

    void setScreenName(const std::string& name) { set(kScreenNameField, name); }
    void clearScreenName() { set(kScreenNameField, ""); }
    std::optional<std::string> screenName() const { return get(kScreenNameField); }

    void sendScreenView();
    void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                   std::optional<long long> value = std::nullopt);
    void sendException(const std::string& description, bool fatal);

    // <app home>/Library/Analytics/hits.jsonl
    static std::string hitsFilePath();
    // Every hit recorded in the current app home, oldest first (lines that do not parse are skipped).
    static std::vector<json> recordedHits();

private:
    void record(const std::string& type, json extra);

    std::string trackingId_;
    std::map<std::string, std::string> fields_;
};

}  // namespace platform
