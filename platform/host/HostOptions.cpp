/*
 * Turns the program's arguments into HostOptions, taking each valued option as either "--opt
 * value" or "--opt=value" and stopping at the first bad argument with a message. The argc/argv
 * form drops the program name and hands the rest to the vector form. usage() builds the help text,
 * listing the known device profiles.
 */
#include "platform/host/HostOptions.h"

#include "platform/foundation/Device.h"

namespace platform {

std::optional<HostOptions> HostOptions::parse(const std::vector<std::string>& args, std::string* error)
{
    auto fail = [&](std::string message) -> std::optional<HostOptions> {
        if (error)
            *error = std::move(message);
        return std::nullopt;
    };
    HostOptions o;
    // A repeated option overwrites the earlier value, so the last one wins.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Both "--opt value" and "--opt=value".
        std::string name = a, value;
        bool inlineValue = false;
        // Only arguments that start with "--" and contain '=' are split: "--home=/tmp" gives name
        // "--home" and value "/tmp".
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        // An empty inline value ("--home=") counts as missing. Otherwise it consumes the next
        // argument and advances i past it, so the loop does not read that value as an option.
        auto takeValue = [&]() -> bool {
            if (inlineValue)
                return !value.empty();
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        // "--headless=1" misses this branch and the list below, so it fails as an unknown option.
        if (name == "--headless" && !inlineValue) {
            o.headless = true;
        } else if (name == "--device" || name == "--home" || name == "--settings" || name == "--screenshot" ||
                   name == "--notification") {
            if (!takeValue())
                return fail(name + " needs a value");
            if (name == "--device") {
                // Device names are checked against the profiles here, so any name that gets
                // through is a known profile.
                if (!Device::profileNamed(value))
                    return fail("unknown device \"" + value + "\"");
                o.device = value;
            } else if (name == "--home") {
                o.home = value;
            } else if (name == "--settings") {
                o.settings = value;
            } else if (name == "--notification") {
                o.notification = value;
            } else {
                o.screenshot = value;
            }
        } else {
            return fail("unknown option \"" + a + "\"");
        }
    }
    return o;
}

std::optional<HostOptions> HostOptions::parse(int argc, const char* const* argv, std::string* error)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return parse(args, error);
}

std::string HostOptions::usage()
{
    std::string devices;
    for (const auto& p : Device::profiles())
        devices += (devices.empty() ? "" : ", ") + p.profileName;
    return "usage: hdwallpapers [--device NAME] [--home DIR] [--settings FILE] [--headless] [--screenshot FILE]\n"
           "                    [--notification FILE]\n"
           "  NAME: " + devices + " (default phone-4)\n";
}

}  // namespace platform
