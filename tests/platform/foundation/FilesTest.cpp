/*
 * Exercises the file helpers under a temporary app home. The tests cover the sandbox folders
 * AppHome creates, single-level directory creation, whole-file replacement with owner-only
 * permissions, removal that tolerates a missing file, capped reads of outside files, path joining
 * and tilde expansion. Each test builds its own TempHome, so AppHome::root() points at a fresh
 * folder while that test runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "platform/foundation/Paths.h"
#include "tests/support/TempHome.h"

using platform::AppHome;
namespace files = platform::files;

TEST(FilesTest, AppHomeCreatesTheSandboxFolders)
{
    testing_support::TempHome home;
    EXPECT_EQ(AppHome::root(), home.path());
    EXPECT_EQ(AppHome::cachesDirectory(), home.path() + "/Library/Caches");
    for (const auto& dir : {AppHome::documentsDirectory(), AppHome::cachesDirectory(), AppHome::preferencesDirectory()})
        EXPECT_TRUE(files::isDirectory(dir)) << dir;
}

TEST(FilesTest, FoldersFilesAndAtomicWrites)
{
    testing_support::TempHome home;
    std::string caches = AppHome::cachesDirectory();
    std::string folder = files::join(caches, "HD Wallpapers");

    // createDirectory makes only the last component; "a" does not exist, so "a/b" fails, while a
    // folder that already exists counts as success.
    EXPECT_FALSE(files::createDirectory(files::join(caches, "a/b")));  // no intermediates
    EXPECT_TRUE(files::createDirectory(folder));
    EXPECT_TRUE(files::createDirectory(folder));  // already there

    std::string file = files::join(folder, "featureAppImage");
    // The first payload holds an embedded zero byte, so its length of 10 must be passed to keep
    // all of it; the second write then replaces it completely.
    EXPECT_TRUE(files::writeAtomically(file, std::string("\x89PNG\0bytes", 10)));
    EXPECT_TRUE(files::writeAtomically(file, "second"));
    EXPECT_EQ(files::read(file), "second");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Masking with 0077 keeps only the group and other permission bits, and all of them must be
    // clear.
    EXPECT_EQ(st.st_mode & 0077, 0u);  // not readable by others

    EXPECT_FALSE(files::writeAtomically(files::join(caches, "missing/file"), "x"));
    EXPECT_FALSE(files::writeAtomically(folder, "x"));  // a folder is not replaced
    EXPECT_EQ(files::read(files::join(caches, "none")), std::nullopt);

    EXPECT_TRUE(files::removeFile(file));
    EXPECT_FALSE(files::exists(file));
    // Removal reports success when the file is already gone, so callers need not check first.
    EXPECT_TRUE(files::removeFile(file));  // missing is no error
    EXPECT_FALSE(files::removeFile(folder));  // folders are not files
}

TEST(FilesTest, AFileFromOutsideIsReadOnlyWhenRegularAndWithinTheCap)
{
    testing_support::TempHome home;
    const std::string file = files::join(home.path(), "payload");
    ASSERT_TRUE(files::writeAtomically(file, "12345678"));
    std::string why;
    // The cap is inclusive: an 8-byte file passes a cap of 8 and fails a cap of 7, and the failure
    // reason is written to why.
    EXPECT_EQ(files::readRegularFile(file, 8), "12345678");
    EXPECT_EQ(files::readRegularFile(file, 7, &why), std::nullopt);
    EXPECT_EQ(why, "larger than the limit");
    // A size that lies (files of /proc say 0) is found out by reading one byte past the cap.
    EXPECT_EQ(files::readRegularFile("/proc/self/status", 16, &why), std::nullopt);
    EXPECT_EQ(why, "larger than the limit");
    auto status = files::readRegularFile("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("SigCgt:"), std::string::npos);
}

TEST(FilesTest, JoinAndTilde)
{
    // Joining drops the doubled separator, and an empty base gives the name alone.
    EXPECT_EQ(files::join("/a/", "/b"), "/a/b");
    EXPECT_EQ(files::join("/a", "b"), "/a/b");
    EXPECT_EQ(files::join("", "b"), "b");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(files::expandTilde("~"), home);
    EXPECT_EQ(files::expandTilde("~/Library/Caches"), files::join(home, "Library/Caches"));
    // Only a leading tilde is expanded.
    EXPECT_EQ(files::expandTilde("/x/~"), "/x/~");
}
