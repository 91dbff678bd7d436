/*
 * Tests the user id, which is ten letters, ten digits and the six-digit microseconds of the
 * current time, joined by dashes and drawn from an injectable random source. getUserId stores the
 * id in the keychain item and returns the stored value on later calls, also after a simulated
 * restart. A deleted, unreadable or non-text item is replaced by a new id. When storing fails,
 * each call makes a fresh id.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/foundation/KeychainStore.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "services/ZovuruAsyncData.h"
#include "services/util/Keychain.h"
#include "tests/services/EndpointFixture.h"

namespace {

// Also set as the bundle identifier after the simulated restart, so the same item is looked up.
constexpr const char* kItem = "org.example.hdwallpapers";

class UserIdTest : public EndpointFixture {
protected:
    void useRandom(std::vector<std::uint32_t> values)
    {
        // Installs a source that returns the given values in turn.
        platform::RandomSource::install(std::make_shared<platform::ScriptedRandomSource>(std::move(values)));
    }
};

bool looksLikeUserId(const std::string& id)
{
    // 10 + 1 + 10 + 1 + 6 = 28 characters.
    return std::regex_match(id, std::regex("[a-zA-Z]{10}-[0-9]{10}-[0-9]{6}"));
}

}  // namespace

TEST_F(UserIdTest, NewIdIsTenLettersTenDigitsAndTheMicroseconds)
{
    // The fractional 0.25 s gives the microsecond field 250000.
    clock().set(1'700'000'123.25);
    // Values 0 to 9 give letters a to j, and 10 to 19 give digits 0 to 9, the value mod 10.
    useRandom({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    EXPECT_EQ(ZovuruAsyncData::generateUniqUserId(), "abcdefghij-0123456789-250000");
    // The three values repeat. As letters, the index mod 52 gives Z (51), z (77 mod 52 = 25) and V
    // (4294967295 mod 52 = 47). The digits carry on the cycle from 77, giving 7, 5 and 1, each
    // value mod 10.
    useRandom({51, 52 + 25, 0xffffffffu});
    EXPECT_EQ(ZovuruAsyncData::generateUniqUserId(), "ZzVZzVZzVZ-7517517517-250000");
    // A count of zero or below gives an empty string.
    EXPECT_EQ(ZovuruAsyncData::getRandomNumber(0), "");
    EXPECT_EQ(ZovuruAsyncData::getRandomNumber(-3), "");
    EXPECT_EQ(ZovuruAsyncData::getUniqueTimeInterval(), "250000");

    // With no source installed the real generator runs, so only the shape is checked.
    platform::RandomSource::install(nullptr);
    std::string id = ZovuruAsyncData::generateUniqUserId();
    EXPECT_EQ(id.size(), 28u);
    EXPECT_TRUE(looksLikeUserId(id)) << id;
}

TEST_F(UserIdTest, IdIsStoredOnceAndSurvivesRestartsUntilTheItemIsDeleted)
{
    std::string first = ZovuruAsyncData::getUserId();
    EXPECT_TRUE(looksLikeUserId(first)) << first;
    EXPECT_EQ(Keychain::load(kItem), first);
    EXPECT_EQ(ZovuruAsyncData::getUserId(), first);

    // A restart: nothing in memory survives, the keychain item does.
    platform::Bundle::main().reload();
    platform::UserDefaults::resetStandard();
    // Sets the identifier to the item name again after the reload, so the lookup uses the same
    // item.
    platform::Bundle::main().setInfoValue("CFBundleIdentifier", kItem);
    EXPECT_EQ(ZovuruAsyncData::getUserId(), first);

    // Once the item is gone, a new id is made and stored, and later calls return it.
    Keychain::delete_(kItem);
    EXPECT_TRUE(Keychain::load(kItem).is_null());
    std::string second = ZovuruAsyncData::getUserId();
    EXPECT_TRUE(looksLikeUserId(second));
    EXPECT_NE(second, first);
    EXPECT_EQ(ZovuruAsyncData::getUserId(), second);
}

TEST_F(UserIdTest, AnUndecodableOrNonTextItemIsReplacedByANewId)
{
    // Three payloads that do not decode to text: bytes that are no archive, an archived number and
    // an archived object.
    for (const std::string& data : {std::string("garbage"), platform::KeyedArchiver::archivedData(12345),
                                    platform::KeyedArchiver::archivedData(json::object())}) {
        // Removes any earlier item, so each payload starts from an empty slot.
        platform::KeychainStore::remove(Keychain::getKeychainQuery(kItem));
        ASSERT_TRUE(platform::KeychainStore::add(Keychain::getKeychainQuery(kItem), data));
        std::string id = ZovuruAsyncData::getUserId();
        EXPECT_TRUE(looksLikeUserId(id)) << id;
        // The replacement is written back, so the item now holds the new id.
        EXPECT_EQ(Keychain::load(kItem), id);
    }
}

TEST_F(UserIdTest, WhenTheItemCannotBeStoredEachCallMakesANewId)
{
    // A file where the keychain folder should be.
    std::filesystem::create_directories(home.path() + "/Library");
    std::ofstream(platform::KeychainStore::directory()) << "not a folder";
    // Saving cannot succeed, so the next call finds no stored id and makes another, which is why a
    // and b differ.
    std::string a = ZovuruAsyncData::getUserId();
    std::string b = ZovuruAsyncData::getUserId();
    EXPECT_TRUE(looksLikeUserId(a));
    EXPECT_TRUE(looksLikeUserId(b));
    EXPECT_NE(a, b);
}
