/*
 * Keeps preferences as a JSON object loaded from a property-list file, plus a set of keys whose
 * numeric values are dates. Each setter updates the object and calls changed(), which marks the
 * data dirty and posts at most one pending save to the main run loop. synchronize() writes the
 * file. standard() lazily creates the shared instance and registers an exit handler that saves
 * changes not yet written.
 */
#include "platform/foundation/UserDefaults.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

std::unique_ptr<UserDefaults>& slot()
{
    static std::unique_ptr<UserDefaults> defaults;
    return defaults;
}

// Whether a value has a property-list form (no null anywhere, finite numbers).
bool storable(const json& v)
{
    // Recurses into arrays and objects: [1, null] fails, and so does any NaN or infinity found at
    // any depth.
    switch (v.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
        return false;
    case json::value_t::number_float:
        return std::isfinite(v.get<double>());
    case json::value_t::array:
    case json::value_t::object:
        for (const auto& item : v)
            if (!storable(item))
                return false;
        return true;
    default:
        return true;
    }
}

}  // namespace

UserDefaults::UserDefaults()
{
    std::string path = filePath();
    if (!files::exists(path))
        return;
    // readDictionary fills dateKeys_ through its reference argument, so those keys are cleared
    // below when the result is not an object.
    json loaded = PropertyList::readDictionary(path, dateKeys_);
    if (loaded.is_object()) {
        values_ = std::move(loaded);
        return;
    }
    // Unreadable: start empty, but keep the damaged file aside instead of overwriting it.
    dateKeys_.clear();
    files::setAside(path);
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    auto& s = slot();
    if (!s) {
        s.reset(new UserDefaults());
        // Changes not yet written go to disk when the process ends normally.
        static bool registered = false;
        // Guarded so the exit handler is registered once even when resetStandard() and standard()
        // recreate the instance. At exit it saves whichever instance the slot then holds.
        if (!registered) {
            registered = true;
            std::atexit([] {
                if (auto& d = slot())
                    d->synchronize();
            });
        }
    }
    return *s;
}

void UserDefaults::changed()
{
    dirty_ = true;
    // Coalesces saves: three setString calls within one turn post a single task and cause one
    // synchronize().
    if (savePending_)
        return;
    savePending_ = true;
    // The posted task captures only a weak pointer. If this instance is destroyed (as by
    // resetStandard()) before the task runs, the task returns without touching `this`.
    std::weak_ptr<bool> alive = alive_;
    RunLoop::main().post([this, alive] {
        if (alive.expired())
            return;
        savePending_ = false;
        if (dirty_)
            synchronize();
    });
}

void UserDefaults::resetStandard() { slot().reset(); }

std::string UserDefaults::filePath() { return files::join(AppHome::preferencesDirectory(), "UserDefaults.plist"); }

bool UserDefaults::hasKey(const std::string& key) const { return values_.contains(key); }

bool UserDefaults::boolForKey(const std::string& key) const { return JsonValue::boolValue(JsonValue::member(values_, key)); }

long long UserDefaults::integerForKey(const std::string& key) const
{
    return JsonValue::integerValue(JsonValue::member(values_, key));
}

double UserDefaults::doubleForKey(const std::string& key) const { return JsonValue::doubleValue(JsonValue::member(values_, key)); }

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    const json& v = JsonValue::member(values_, key);
    // Numbers under date keys are not returned as strings; other numbers are converted to text.
    if (v.is_string() || (v.is_number() && !dateKeys_.count(key)))
        return JsonValue::textValue(v);
    return std::nullopt;
}

std::optional<double> UserDefaults::dateForKey(const std::string& key) const
{
    const json& v = JsonValue::member(values_, key);
    if (!dateKeys_.count(key) || !v.is_number())
        return std::nullopt;
    return v.get<double>();
}

json UserDefaults::objectForKey(const std::string& key) const { return JsonValue::member(values_, key); }

void UserDefaults::setBool(const std::string& key, bool value) { setObject(key, value); }
void UserDefaults::setInteger(const std::string& key, long long value) { setObject(key, value); }
void UserDefaults::setDouble(const std::string& key, double value) { setObject(key, value); }
void UserDefaults::setString(const std::string& key, const std::string& value) { setObject(key, value); }

void UserDefaults::setDate(const std::string& key, double unixTime)
{
    if (!std::isfinite(unixTime))
        return;
    // Written directly rather than through setObject(), which would remove the key from dateKeys_.
    // Non-finite times are dropped without any change.
    values_[key] = unixTime;
    dateKeys_.insert(key);
    changed();
}

bool UserDefaults::setObject(const std::string& key, const json& value)
{
    // Null means removal, and counts as success.
    if (value.is_null()) {
        removeObjectForKey(key);
        return true;
    }
    // An unstorable value returns false and leaves the stored data unchanged.
    if (!storable(value))
        return false;
    values_[key] = value;
    dateKeys_.erase(key);
    changed();
    return true;
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    // changed() runs only when a key was actually present, so removing a missing key schedules no
    // save.
    if (values_.erase(key) > 0)
        changed();
    dateKeys_.erase(key);
}

bool UserDefaults::synchronize()
{
    // A clean instance whose file is missing still writes one, for example on first run or after a
    // damaged file was set aside. On a write failure dirty_ stays set, so a later call tries
    // again.
    if (!dirty_ && files::exists(filePath()))
        return true;
    if (!PropertyList::writeDictionary(filePath(), values_, dateKeys_))
        return false;
    dirty_ = false;
    return true;
}

}  // namespace platform
