#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace endpoint {

// Writes the property list a client is started with (--settings): "EndpointHost", "EndpointKey"
// and, when the server speaks TLS, "TrustedCAFile". Written to a temporary file and renamed, so a
// reader never sees half of it.
bool writeSettingsFile(const std::filesystem::path& file, const std::string& host, const std::string& key,
                       const std::optional<std::filesystem::path>& caFile);

// A text value of a property-list file, when the file and the key exist.
std::optional<std::string> readPlistString(const std::filesystem::path& file, const std::string& key);

}  // namespace endpoint
