/*
 * Keeps one JSON value per name in the platform keychain: save archives it and replaces the item,
 * load unarchives it, delete removes it, each building its query through getKeychainQuery.
 */
#include "services/util/Keychain.h"

#include "platform/foundation/KeyedArchiver.h"

platform::KeychainStore::Query Keychain::getKeychainQuery(const std::string& name) { return {name, name}; }

void Keychain::save_data(const std::string& name, const json& data)
{
    auto query = getKeychainQuery(name);
    // Removing first means the add always starts with no item under this query.
    platform::KeychainStore::remove(query);
    platform::KeychainStore::add(query, platform::KeyedArchiver::archivedData(data));
}

json Keychain::load(const std::string& name)
{
    auto data = platform::KeychainStore::copyMatching(getKeychainQuery(name));
    if (!data)
        return nullptr;
    return platform::KeyedArchiver::unarchivedObject(*data);
}

void Keychain::delete_(const std::string& name) { platform::KeychainStore::remove(getKeychainQuery(name)); }
