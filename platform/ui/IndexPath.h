#pragma once

namespace platform {

// A row of a table: its section and its place in the section.
struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath&) const = default;
    auto operator<=>(const IndexPath&) const = default;
};

}  // namespace platform
