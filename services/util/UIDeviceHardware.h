#pragma once

#include <optional>
#include <string>

// The hardware machine name and what the app derives from it.
class UIDeviceHardware {
public:
    // The machine name ("iPhone7,2").
    static std::string deviceModel();
    // Marketing name for deviceModel(); an unknown name is returned as it is.
    static std::string platformString();
    // Model number for deviceModel() as decimal text; nullopt on the simulator; an unknown
    // name is returned as it is.
    static std::optional<std::string> deviceModelNumber();
};
