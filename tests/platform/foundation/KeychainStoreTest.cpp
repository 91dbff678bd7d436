/*
 * Checks the file-backed KeychainStore and KeyedArchiver. Items are keyed by service and account
 * and stored as files in a Keychains folder under the app home. An item is added only when absent,
 * read back byte for byte, and removed once. The folder and the item files end up owner-only,
 * whatever the umask or the folder's earlier mode. The fixture points AppHome at a fresh mkdtemp
 * folder and deletes the whole tree afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "platform/foundation/KeychainStore.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Paths.h"

using platform::KeychainStore;
using platform::KeyedArchiver;

namespace {

class KeychainStoreTest : public ::testing::Test {
protected:
    KeychainStoreTest()
    {
        char pattern[] = "/tmp/keychain-test-XXXXXX";
        // mkdtemp replaces the XXXXXX in pattern and creates the folder; home_ copies the result
        // before pattern goes out of scope.
        home_ = ::mkdtemp(pattern);
        platform::AppHome::setRoot(home_);
    }
    ~KeychainStoreTest() override { std::filesystem::remove_all(home_); }

    static mode_t modeOf(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        // Masking with 07777 drops the file-type bits, so the result compares directly with modes
        // such as 0700.
        return st.st_mode & 07777;
    }

    std::string home_;
};

}  // namespace

TEST_F(KeychainStoreTest, ItemsAreFoundByServiceAndAccountAndAddNeverOverwrites)
{
    const KeychainStore::Query a{"com.example.app", "com.example.app"};
    const KeychainStore::Query b{"com.example.app", "other"};
    // Service and account hold path separators and dot-dot parts; the item must still land
    // directly inside directory(), as checked below.
    const KeychainStore::Query traversal{"../../etc", "/passwd"};
    // Ten bytes, starting with a zero byte, so the length must be given; this shows values are
    // stored as binary and not as C strings.
    const std::string binary("\0\xff secret\n", 10);

    EXPECT_EQ(KeychainStore::copyMatching(a), std::nullopt);
    EXPECT_TRUE(KeychainStore::add(a, binary));
    // add never overwrites, so the second add fails and the first value stays.
    EXPECT_FALSE(KeychainStore::add(a, "second"));
    EXPECT_TRUE(KeychainStore::add(b, "b"));
    EXPECT_TRUE(KeychainStore::add(traversal, "t"));
    EXPECT_EQ(KeychainStore::copyMatching(a), binary);
    EXPECT_EQ(KeychainStore::copyMatching(b), "b");
    EXPECT_EQ(KeychainStore::copyMatching(traversal), "t");
    EXPECT_EQ(std::filesystem::path(KeychainStore::itemPath(traversal)).parent_path(), KeychainStore::directory());

    EXPECT_TRUE(KeychainStore::remove(a));
    // A second remove of the same item reports false.
    EXPECT_FALSE(KeychainStore::remove(a));
    EXPECT_EQ(KeychainStore::copyMatching(a), std::nullopt);
    EXPECT_EQ(KeychainStore::copyMatching(b), "b");
}

TEST_F(KeychainStoreTest, ItemsArePrivateWhateverTheUmaskOrAnExistingFolder)
{
    // The folder is created in advance with mode 0755 and the umask is cleared, so the 0700 and
    // 0600 results can only come from the store setting them itself.
    std::filesystem::create_directories(home_ + "/Library/Keychains");
    ::chmod((home_ + "/Library/Keychains").c_str(), 0755);
    mode_t old = ::umask(0);
    const KeychainStore::Query q{"svc", "acct"};
    bool added = KeychainStore::add(q, "data");
    ::umask(old);
    ASSERT_TRUE(added);

    EXPECT_EQ(KeychainStore::directory(), home_ + "/Library/Keychains");
    EXPECT_EQ(modeOf(KeychainStore::directory()), 0700u);
    EXPECT_EQ(modeOf(KeychainStore::itemPath(q)), 0600u);
    // Nothing else (no temporary file) is left beside the item.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(KeychainStore::directory()), {}), 1);
}

TEST(KeyedArchiverTest, RoundTripsAnObjectAndTreatsAnythingElseAsAbsent)
{
    // Each kind of JSON value survives archivedData followed by unarchivedObject. Empty input,
    // plain text, bare JSON, objects without the archive's layout, non-UTF-8 bytes and a truncated
    // archive all unarchive to null.
    for (const json& v : {json("abcdefghij-0123456789-123456"), json(""), json(42), json::array({1, "x"})})
        EXPECT_EQ(KeyedArchiver::unarchivedObject(KeyedArchiver::archivedData(v)), v);
    for (const std::string bad : {"", "plain text", "\"abc\"", "{}", "{\"root\":\"x\"}", "[1,2]", "\xff\xfe"})
        EXPECT_TRUE(KeyedArchiver::unarchivedObject(bad).is_null()) << bad;
    std::string truncated = KeyedArchiver::archivedData("abc");
    truncated.pop_back();
    EXPECT_TRUE(KeyedArchiver::unarchivedObject(truncated).is_null());
}
