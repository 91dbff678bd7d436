/*
 * Tests the file cache kept in a folder named after the bundle's display name inside the document
 * path. Lists written there read back equal, while absent keys, objects and files nested too
 * deeply read as null. Writes store something only once makeFolder has created that folder, and
 * one test writes before that to show nothing is made. Display names that are not one plain folder
 * name, or that match the store's own files, fall back to the bundled name. safeFileName maps
 * arbitrary server names to stable, distinct names that stay inside the folder.
 */
#include "services/util/ReadNWrite.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TempHome.h"

using platform::files::exists;
using platform::files::join;

namespace {

// Holds home as a member so the temporary home lasts for the whole test.
class ReadNWriteTest : public ::testing::Test {
protected:
    // Creating the folder again keeps what is already in it, as the folder creation test checks.
    void makeFolder() { ReadNWrite::folderCreateOnDocumentDirecotoryWithName(displayName()); }
    // Read at each call, so a display name changed through setInfoValue is picked up.
    static std::string displayName() { return platform::Bundle::main().infoString("CFBundleDisplayName"); }

    testing_support::TempHome home;
    // The two entries hold priority_serial once as a string and once as a number, and json
    // equality compares kinds, so the round trip must keep each kind.
    const json banners = json::parse(R"([{"advertiser_name":"admob","priority_serial":"1"},
                                         {"advertiser_name":"iAd","priority_serial":2}])");
};

}  // namespace

TEST_F(ReadNWriteTest, AListWrittenReadsBackEqualInTheDisplayNamedFolder)
{
    makeFolder();
    // The folder path is the document path joined with the display name.
    EXPECT_EQ(ReadNWrite::cacheFolderPath(), join(ReadNWrite::getPath(), displayName()));
    ReadNWrite::writeToDucumentDirectory("BannerAdAdvitiserList", banners);
    // A plain key is stored under its own name, since safeFileName keeps plain names as they are.
    EXPECT_TRUE(exists(join(ReadNWrite::cacheFolderPath(), "BannerAdAdvitiserList")));
    EXPECT_EQ(ReadNWrite::readFromDoucmentDirectory("BannerAdAdvitiserList"), banners);
    // A key never written reads as null rather than failing.
    EXPECT_TRUE(ReadNWrite::readFromDoucmentDirectory("moreAppsDataList").is_null());
}

TEST_F(ReadNWriteTest, AFileNestedDeepBehindACommentReadsAsNoList)
{
    makeFolder();
    std::string bytes = "<!--", deep;
    // Each pass adds 8 bytes inside the comment and 7 after it, so the file holds 2.4 MB of
    // closing tags and then 2.1 MB of opening tags nested 300,000 deep.
    for (int i = 0; i < 300'000; ++i) {
        bytes += "</array>";
        deep += "<array>";
    }
    // Writes the bytes straight to the cache path, so the reader meets a file that
    // writeToDucumentDirectory never produced.
    ASSERT_TRUE(platform::files::writeAtomically(ReadNWrite::cacheFilePath("BannerAdAdvitiserList"), bytes + "-->" + deep));
    EXPECT_TRUE(ReadNWrite::readFromDoucmentDirectory("BannerAdAdvitiserList").is_null());
}

TEST_F(ReadNWriteTest, ADisplayNameThatIsNoSingleFolderNameOrAStoreFileFallsBackToTheBundledOne)
{
    // The shipped value, which setInfoValue leaves untouched; every refused name must fall back to
    // it.
    const std::string bundled = platform::Bundle::main().bundledInfoString("CFBundleDisplayName");
    ASSERT_FALSE(bundled.empty());
    const json refused[] = {"", ".", "..", "../../escape", "a/b", "/abs", std::string("nul\0x", 5),
                            // the store and the files kept beside it in the same folder
                            "RUVuziveziv.sqlite", "RUVuziveziv.sqlite-journal", "RUVuziveziv.sqlite-wal",
                            "RUVuziveziv.sqlite.damaged",
                            // no text at all: not its JSON text either
                            json::object({{"a", "b"}}), json::array({"x"}), true};
    // Each refused value must change both the folder name and the path built from it.
    for (const auto& name : refused) {
        platform::Bundle::main().setInfoValue("CFBundleDisplayName", name);
        EXPECT_EQ(ReadNWrite::cacheFolderName(), bundled) << name;
        EXPECT_EQ(ReadNWrite::cacheFolderPath(), join(ReadNWrite::getPath(), bundled)) << name;
    }
    // Two dots inside a longer name form no path component, so this name is kept.
    platform::Bundle::main().setInfoValue("CFBundleDisplayName", "My Walls .. 2");
    EXPECT_EQ(ReadNWrite::cacheFolderName(), "My Walls .. 2");
    // Reloads the bundle info, dropping the values set above.
    platform::Bundle::main().reload();
}

TEST_F(ReadNWriteTest, WritesThatCannotBeStoredLeaveNoFileOrTheOldOne)
{
    // The folder does not exist yet, so the write stores nothing and does not create the folder
    // either.
    ReadNWrite::writeToDucumentDirectory("featureAdList", banners);  // no folder yet
    EXPECT_FALSE(exists(ReadNWrite::cacheFolderPath()));

    makeFolder();
    ReadNWrite::writeToDucumentDirectory("featureAdList", banners);
    // An entry holding null and a bare string are both refused, so the earlier list stays on disk
    // unchanged.
    ReadNWrite::writeToDucumentDirectory("featureAdList", json::parse(R"([{"appId":null}])"));
    ReadNWrite::writeToDucumentDirectory("featureAdList", "text");
    EXPECT_EQ(ReadNWrite::readFromDoucmentDirectory("featureAdList"), banners);

    // Whatever the write does with an object, reading this key yields null.
    ReadNWrite::writeToDucumentDirectory("textAdList", json::object({{"a", "b"}}));
    EXPECT_TRUE(ReadNWrite::readFromDoucmentDirectory("textAdList").is_null()) << "a dictionary is no list";
}

TEST_F(ReadNWriteTest, FolderCreationKeepsWhatIsThereAndMakesNoIntermediates)
{
    makeFolder();
    ReadNWrite::writeToDucumentDirectory("BannerAdAdvitiserList", banners);
    // Making the folder a second time leaves the stored list in place.
    makeFolder();
    EXPECT_EQ(ReadNWrite::readFromDoucmentDirectory("BannerAdAdvitiserList"), banners);

    // A name with a separator is no single folder name, so no parent folder a is made.
    ReadNWrite::folderCreateOnDocumentDirecotoryWithName("a/b");
    EXPECT_FALSE(exists(join(ReadNWrite::getPath(), "a")));
}

TEST_F(ReadNWriteTest, ServerNamesStayInsideTheCacheFolderAndDoNotCollide)
{
    // Spaces, an ampersand, non-ASCII letters and an inner dot all pass through unchanged.
    const std::string plain[] = {"featureAppImage", "Nature & Sky", "Ünïcode name", "a.b"};
    for (const auto& name : plain)
        EXPECT_EQ(ReadNWrite::safeFileName(name), name);

    const std::string hostile[] = {"",  ".",   "..",  "../../Preferences/x", "a/b", "/etc/passwd", ".hidden",
                                   "a..b", "tab\there", "nl\n", std::string(200, 'x'), std::string("nul\0x", 5)};
    // Collects each mapped name; the size check at the end shows the twelve inputs give twelve
    // different names.
    std::set<std::string> mapped;
    for (const auto& name : hostile) {
        const std::string safe = ReadNWrite::safeFileName(name);
        EXPECT_EQ(safe, ReadNWrite::safeFileName(name)) << "stable";
        EXPECT_EQ(safe.find('/'), std::string::npos) << name;
        // Starting with a dot keeps a mapped name from ever equalling a plain name, which maps to
        // itself.
        EXPECT_EQ(safe.front(), '.') << "never a plain name: " << name;
        EXPECT_NE(safe, ".");
        EXPECT_NE(safe, "..");
        // Names stay within the usual 255-byte per-name limit of file systems, even for the
        // 200-character input.
        EXPECT_LE(safe.size(), 255u);
        mapped.insert(safe);
        // cacheFilePath applies the same mapping, so any key lands directly in the cache folder.
        EXPECT_EQ(ReadNWrite::cacheFilePath(name), join(ReadNWrite::cacheFolderPath(), safe));
    }
    EXPECT_EQ(mapped.size(), std::size(hostile));
}
