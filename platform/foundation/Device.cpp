/*
 * Keeps one process-wide current device profile, copied out of a fixed table of built-in profiles.
 * Lookups scan the table by profile name, and select, setCurrent and reset overwrite the single
 * copy that current() refers to.
 */
#include "platform/foundation/Device.h"

#include <memory>

namespace platform {

namespace {

std::vector<DeviceProfile> makeProfiles()
{
    using enum UserInterfaceIdiom;
    return {
        {"phone-3.5", {320, 480}, 2, true, Phone, "iPhone", "iPhone", "iOS", "7.1", "iPhone4,1"},
        {"phone-4", {320, 568}, 2, true, Phone, "iPhone", "iPhone", "iOS", "8.1", "iPhone5,2"},
        {"phone-4.7", {375, 667}, 2, true, Phone, "iPhone", "iPhone", "iOS", "8.1", "iPhone7,2"},
        {"phone-5.5", {414, 736}, 3, true, Phone, "iPhone", "iPhone", "iOS", "8.1", "iPhone7,1"},
        {"tablet", {768, 1024}, 2, true, Pad, "iPad", "iPad", "iOS", "8.1", "iPad3,4"},
    };
}

DeviceProfile& currentSlot()
{
    // Built on first use by copying the default profile, so profileNamed must find that name in
    // the table or this dereferences null.
    static DeviceProfile current = *Device::profileNamed(Device::kDefaultProfileName);
    return current;
}

}  // namespace

const std::vector<DeviceProfile>& Device::profiles()
{
    static const std::vector<DeviceProfile> all = makeProfiles();
    return all;
}

const DeviceProfile* Device::profileNamed(std::string_view name)
{
    for (const auto& p : profiles())
        if (p.profileName == name)
            return &p;
    return nullptr;
}

const DeviceProfile& Device::current() { return currentSlot(); }

bool Device::select(std::string_view name)
{
    const DeviceProfile* p = profileNamed(name);
    if (!p)
        return false;
    // A copy, so the slot never aliases the table and setCurrent can hold profiles the table
    // lacks.
    currentSlot() = *p;
    return true;
}

void Device::setCurrent(const DeviceProfile& profile) { currentSlot() = profile; }

void Device::reset() { select(kDefaultProfileName); }

}  // namespace platform
