#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/DeviceProfile.h"

namespace platform {

// The device the process runs as: one of the built-in profiles, chosen once at start
// (--device NAME); "phone-4" until then.
class Device {
public:
    static constexpr std::string_view kDefaultProfileName = "phone-4";

    // The built-in profiles: phone-3.5, phone-4, phone-4.7, phone-5.5, tablet.
    static const std::vector<DeviceProfile>& profiles();
    // Null for an unknown name.
    static const DeviceProfile* profileNamed(std::string_view name);

    // The current profile; the reference stays valid until the next select/setCurrent/reset.
    static const DeviceProfile& current();
    // Makes a built-in profile current; false (and nothing changes) for an unknown name.
    static bool select(std::string_view name);
    // Makes any profile current (tests: an unknown machine, a screen without a scale).
    static void setCurrent(const DeviceProfile& profile);
    // Back to the default profile.
    static void reset();

    static UserInterfaceIdiom userInterfaceIdiom() { return current().idiom; }
    static bool isPad() { return current().idiom == UserInterfaceIdiom::Pad; }
    static const std::string& name() { return current().deviceName; }
    static const std::string& model() { return current().model; }
    static const std::string& systemName() { return current().systemName; }
    static const std::string& systemVersion() { return current().systemVersion; }
    // Stand-in for the kernel's hardware machine name ("hw.machine").
    static const std::string& machine() { return current().machine; }
};

}  // namespace platform
