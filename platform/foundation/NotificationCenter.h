#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Named notifications between parts of the app, posted with no object. Delivery is synchronous:
// post() calls every observer of the name, in the order they were added, before it returns.
class NotificationCenter {
public:
    using Owner = const void*;
    using Observer = std::function<void(const std::string& name)>;

    static NotificationCenter& defaultCenter();

    // `owner` identifies the observer for removal (usually `this`). The same owner may observe
    // several names. An observer added while a post is running sees the next post, not that one.
    void addObserver(Owner owner, const std::string& name, Observer observer);
    // Removes the owner's observers of every name / of one name. An observer removed while a
    // post is running is not called by it any more. Owners must remove themselves before they go.
    void removeObserver(Owner owner);
    void removeObserver(Owner owner, const std::string& name);

    void post(const std::string& name);

    std::size_t observerCount(const std::string& name) const;

private:
    struct Entry {
        std::uint64_t id;
        Owner owner;
        std::string name;
        Observer observer;
    };
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace platform
