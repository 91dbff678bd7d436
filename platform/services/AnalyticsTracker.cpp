/*
 * Keeps a tracker's field map and turns each send into one JSON hit. A hit combines a timestamp,
 * the tracking id, the type, a copy of the current fields and any type-specific keys, and is
 * appended as one line to a file under the app home shared by all trackers. recordedHits() reads
 * that file back line by line.
 */
#include "platform/services/AnalyticsTracker.h"

#include <fstream>
#include <sstream>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Paths.h"

namespace platform {

AnalyticsTracker::AnalyticsTracker(std::string trackingId) : trackingId_(std::move(trackingId)) {}

void AnalyticsTracker::set(const std::string& field, const std::string& value)
{
    // Empty values erase the field, so get() never returns an empty string.
    if (value.empty())
        fields_.erase(field);
    else
        fields_[field] = value;
}

std::optional<std::string> AnalyticsTracker::get(const std::string& field) const
{
    auto it = fields_.find(field);
    if (it == fields_.end())
        return std::nullopt;
    return it->second;
}

void AnalyticsTracker::sendScreenView() { record("screenview", json::object()); }

void AnalyticsTracker::sendEvent(const std::string& category, const std::string& action, const std::string& label,
                                 std::optional<long long> value)
{
    json extra = {{"category", category}, {"action", action}, {"label", label}};
    // "value" is written only when given, so an event without a value has no "value" key.
    if (value)
        extra["value"] = *value;
    record("event", std::move(extra));
}

void AnalyticsTracker::sendException(const std::string& description, bool fatal)
{
    record("exception", {{"description", description}, {"fatal", fatal}});
}

std::string AnalyticsTracker::hitsFilePath()
{
    return files::join(files::join(AppHome::root(), "Library/Analytics"), "hits.jsonl");
}

std::vector<json> AnalyticsTracker::recordedHits()
{
    std::vector<json> hits;
    // A missing file leaves the stream failed, so the loop never runs and the result is empty.
    std::ifstream in(hitsFilePath());
    std::string line;
    while (std::getline(in, line)) {
        // Parsing with exceptions off returns a discarded value for a bad line, and that line is
        // skipped.
        json hit = json::parse(line, nullptr, false);
        if (!hit.is_discarded())
            hits.push_back(std::move(hit));
    }
    return hits;
}

void AnalyticsTracker::record(const std::string& type, json extra)
{
    // The fields are copied when the hit is sent, so later set() calls do not change hits already
    // written.
    json hit = {{"time", Dates::now()}, {"tracker", trackingId_}, {"type", type}, {"fields", json::object()}};
    for (const auto& [k, v] : fields_)
        hit["fields"][k] = v;
    // Extra keys sit at the top level beside "fields" and replace any base key of the same name.
    for (auto& [k, v] : extra.items())
        hit[k] = std::move(v);
    std::string path = hitsFilePath();
    // Creates the directory, taken from the path up to its last '/', before opening the file in
    // append mode.
    files::createDirectories(path.substr(0, path.rfind('/')));
    // Text from anywhere (labels made of server names) must not break the file's one-hit-per-line form.
    std::ofstream out(path, std::ios::app);
    // An indent of -1 writes the hit on a single line. The replace handler swaps invalid UTF-8 for
    // replacement characters instead of throwing.
    out << hit.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace platform
