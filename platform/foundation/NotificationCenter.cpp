#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(Owner owner, const std::string& name, Observer observer)
{
    if (!observer)
        return;
    entries_.push_back({nextId_++, owner, name, std::move(observer)});
}

void NotificationCenter::removeObserver(Owner owner)
{
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(Owner owner, const std::string& name)
{
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::post(const std::string& name)
{
    // Observers may add or remove observers (themselves included) while being called, so walk
    // a list of ids and look each one up again before calling it.
    std::vector<std::uint64_t> ids;
    for (const auto& e : entries_)
        if (e.name == name)
            ids.push_back(e.id);
    for (auto id : ids) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
        if (it == entries_.end())
            continue;
        Observer call = it->observer;  // a copy: the entry may go while it runs
        call(name);
    }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const
{
    return std::size_t(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }));
}

}  // namespace platform
