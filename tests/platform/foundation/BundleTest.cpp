/*
 * Exercises the platform bundle and its helpers: `%@` substitution in `formatText`, the
 * string-table parser, resource lookup, settings reading with overrides, and the shipped
 * resources. `BundleFolderTest` builds a resource folder in a temporary home and points
 * `Bundle::main()` at it, and the destructor hands the empty path back. Tests that change settings
 * call `reload()` so the next test sees the file's values. The `ShippedResourcesTest` cases set
 * the empty directory themselves and check that every key the app reads has a value.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TempHome.h"

using platform::Bundle;
using platform::formatText;
namespace files = platform::files;

// Only `%@` is replaced, in argument order. A missing argument becomes empty and extra arguments
// are ignored. `%%` collapses to `%`, while other `%` sequences, including positional `%1$@`, pass
// through unchanged. Substituted text is never scanned again.
TEST(FormatTextTest, OnlyAtSignPlaceholdersAreReplaced)
{
    const struct {
        const char* text;
        std::vector<std::string> args;
        const char* expected;
    } cases[] = {
        {"Rate %@", {"HD Wallpapers"}, "Rate HD Wallpapers"},
        {"%@ and %@", {"a", "b"}, "a and b"},
        {"%@%@", {"x", "y"}, "xy"},
        {"%s %n %d %x %p %@ %%", {"ok"}, "%s %n %d %x %p ok %"},
        {"%1$@ %*d %.999999f", {"a"}, "%1$@ %*d %.999999f"},
        {"missing %@ and %@", {"one"}, "missing one and "},
        {"extra args", {"a", "b"}, "extra args"},
        {"trailing %", {}, "trailing %"},
        {"%@", {"%@ %n"}, "%@ %n"},  // arguments are never read as formats
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatText(c.text, c.args), c.expected) << c.text;
}

// Block and line comments are skipped, and spaces around `=` and before `;` are allowed. A pair
// without its `;` is dropped, and parsing stops there, so "after" is never read either. An
// unterminated key yields an empty table.
TEST(StringTableTest, ParsesPairsCommentsAndEscapes)
{
    auto table = platform::parseStringTable(R"(/* header
comment */
"Ok" = "OK";
// line comment
"Add To Contact"="Add To Contact" ;
"quote" = "say \"hi\"\n\tnext \\ \u00e9";
"broken" = "no semicolon"
"after" = "never read";
)");
    EXPECT_EQ(table["Ok"], "OK");
    EXPECT_EQ(table["Add To Contact"], "Add To Contact");
    EXPECT_EQ(table["quote"], "say \"hi\"\n\tnext \\ \xc3\xa9");
    EXPECT_EQ(table.count("broken"), 0u);
    EXPECT_EQ(table.count("after"), 0u);
    EXPECT_TRUE(platform::parseStringTable("\"unterminated = ").empty());
}

class BundleFolderTest : public ::testing::Test {
protected:
    BundleFolderTest()
    {
        res = files::join(home.path(), "res");
        files::createDirectories(files::join(res, "pictures/more"));
        // "Company id" is stored as the number 7 to show that `infoString` turns numbers into
        // text.
        write("Info.plist", platform::PropertyList::toXml({{"APP id", "123"}, {"CFBundleDisplayName", "HD Wallpapers"},
                                                           {"Company id", 7}, {"TrustedCAFile", ""}}));
        write("Localizable.strings", "\"Ok\" = \"OK\";\n\"RATETITLE\" = \"Rate %@\";\n");
        // The same file name at the top level and in "pictures" shows which one lookup prefers.
        write("Share-Icon.png", "root");
        write("pictures/Share-Icon.png", "shadowed");
        write("pictures/more/reloadIcon.png", "deep");
        write("pictures/RUVuziveziv.sqlite", "seed");
        Bundle::setResourceDirectory(res);
    }
    // The empty path is the one the shipped-resource tests use to read the real resources.
    ~BundleFolderTest() override { Bundle::setResourceDirectory(""); }

    // A failed write is a fatal failure, but it returns only from this helper.
    void write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(files::writeAtomically(files::join(res, name), bytes)); }

    testing_support::TempHome home;
    std::string res;
};

// A name can be given with its type or with the type inside it. The top level is searched before
// subfolders, at any depth, and a path with a folder finds that exact file. Empty names, folders,
// `..` escapes and absolute paths give no result.
TEST_F(BundleFolderTest, FindsResourcesByNameAndType)
{
    Bundle& b = Bundle::main();
    EXPECT_EQ(b.resourceDirectory(), res);
    EXPECT_EQ(b.pathForResource("RUVuziveziv", "sqlite"), files::join(res, "pictures/RUVuziveziv.sqlite"));
    EXPECT_EQ(b.pathForResource("Share-Icon.png"), files::join(res, "Share-Icon.png"));  // the top level wins
    EXPECT_EQ(b.pathForResource("Share-Icon", "png"), files::join(res, "Share-Icon.png"));
    EXPECT_EQ(b.pathForResource("Share-Icon.png", "png"), files::join(res, "Share-Icon.png"));
    EXPECT_EQ(b.pathForResource("reloadIcon", "png"), files::join(res, "pictures/more/reloadIcon.png"));
    EXPECT_EQ(b.pathForResource("pictures/Share-Icon.png"), files::join(res, "pictures/Share-Icon.png"));
    for (const char* bad : {"missing.png", "", "pictures", "../res/Info.plist", "pictures/../../x", "/etc/passwd"})
        EXPECT_EQ(b.pathForResource(bad), std::nullopt) << bad;
}

// An override adds or replaces keys over the file's values. Here "TrustedCAFile" is replaced and
// "EndpointHost" is added, giving 4 + 1 = 5 keys. A failed override returns false and keeps the
// earlier one; `reload()` drops it.
TEST_F(BundleFolderTest, SettingsFileWithOverridesAndStringTable)
{
    Bundle& b = Bundle::main();
    EXPECT_EQ(b.infoString("APP id"), "123");
    EXPECT_EQ(b.infoString("Company id"), "7");
    EXPECT_EQ(b.infoString("missing"), "");
    EXPECT_TRUE(b.infoValue("missing").is_null());

    std::string over = files::join(home.path(), "local.plist");
    ASSERT_TRUE(platform::PropertyList::writeFile(over, {{"TrustedCAFile", "/tmp/ca.pem"}, {"EndpointHost", "127.0.0.1:8443"}}));
    EXPECT_TRUE(b.overrideSettings(over));
    EXPECT_FALSE(b.overrideSettings(files::join(home.path(), "no-such.plist")));
    EXPECT_EQ(b.infoString("TrustedCAFile"), "/tmp/ca.pem");
    EXPECT_EQ(b.infoString("EndpointHost"), "127.0.0.1:8443");
    EXPECT_EQ(b.infoString("APP id"), "123");
    EXPECT_EQ(b.infoDictionary().size(), 5u);

    EXPECT_EQ(b.localizedString("Ok"), "OK");
    EXPECT_EQ(b.localizedString("NotInTable"), "");
    EXPECT_EQ(formatText(b.localizedString("RATETITLE"), {b.infoString("CFBundleDisplayName")}), "Rate HD Wallpapers");

    b.reload();
    EXPECT_EQ(b.infoString("EndpointHost"), "");
}

// Only strings and numbers read as text (2.5 gives "2.5"). Objects, arrays, booleans and null give
// "", as if missing. `reload` undoes the changed value.
TEST_F(BundleFolderTest, ASettingOfAnotherKindThanTextOrNumberReadsAsMissing)
{
    Bundle& b = Bundle::main();
    const struct {
        json value;
        std::string text;
    } cases[] = {
        {"Walls", "Walls"}, {7, "7"}, {2.5, "2.5"},
        {json::object({{"a", "b"}}), ""}, {json::array({"x"}), ""}, {true, ""}, {nullptr, ""},
    };
    for (const auto& c : cases) {
        b.setInfoValue("CFBundleDisplayName", c.value);
        EXPECT_EQ(b.infoString("CFBundleDisplayName"), c.text) << c.value.dump();
    }
    b.reload();
}

// Each refusal reports its reason through `why`. The huge file is one byte over `kMaxFileBytes`.
// The missing file reports the system error text, and the strings file parses to no dictionary.
// After every refusal the file's settings still stand.
TEST_F(BundleFolderTest, SettingsOverridesAreReadOnlyFromARegularFileWithinTheCap)
{
    Bundle& b = Bundle::main();
    const std::string fifo = files::join(home.path(), "fifo.plist");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = files::join(home.path(), "huge.plist");
    ASSERT_TRUE(files::writeAtomically(huge, ""));
    ASSERT_EQ(truncate(huge.c_str(), off_t(platform::PropertyList::kMaxFileBytes) + 1), 0);  // sparse: costs nothing
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {fifo, "not a regular file"},  // nobody writes it: reading would wait for ever
        {"/dev/zero", "not a regular file"},  // endless
        {home.path(), "not a regular file"},
        {huge, "larger than the limit"},
        {files::join(home.path(), "missing.plist"), "No such file or directory"},
        {files::join(res, "Localizable.strings"), "no property-list dictionary"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(b.overrideSettings(c.path, &why)) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
    EXPECT_EQ(b.infoString("APP id"), "123");
}

// The shipped resources: every key the app reads has a value.
TEST(ShippedResourcesTest, SettingsFileHoldsEveryKeyTheAppReads)
{
    // The empty directory selects the shipped resources.
    Bundle::setResourceDirectory("");
    Bundle& b = Bundle::main();
    for (const char* key : {"APP id", "Company id", "Company Name", "GoogleAnalyticsId", "REVMOB_ID", "REVMOB_FullViewAdID",
             "AppsfireSDK_SDKToken", "AppsfireSDK_secretKey", "AdColony_AppID", "AdColony_zoneIDs_1", "AdmobBannerId",
             "AdmobInterstitialId", "MobfoxPublisherId", "CFBundleDisplayName", "CFBundleName",
             "CFBundleShortVersionString", "CFBundleIdentifier", "CFBundleVersion", "EndpointHost", "EndpointKey"})
        EXPECT_FALSE(b.infoString(key).empty()) << key;
    // "TrustedCAFile" must be present as a string, but it may be empty.
    EXPECT_TRUE(b.infoValue("TrustedCAFile").is_string());
    std::string key = b.infoString("EndpointKey");
    // The key must be 36 characters, with hyphens at 8, 13, 18 and 23 and uppercase hex digits
    // everywhere else.
    ASSERT_EQ(key.size(), 36u);
    for (std::size_t i = 0; i < key.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        EXPECT_TRUE(hyphen ? key[i] == '-' : std::isxdigit(static_cast<unsigned char>(key[i])) && !std::islower(key[i])) << i;
    }
}

// Checks that each key the app looks up has a non-empty text in the shipped table.
TEST(ShippedResourcesTest, StringTableHasATextForEveryKeyTheAppLooksUp)
{
    Bundle::setResourceDirectory("");
    Bundle& b = Bundle::main();
    for (const char* key : {"Ok", "Cancel", "Settings", "Remove", "AppName", "RATETITLE", "RATEBODY", "RATEREMINDLATERTEXT",
             "RATENOWBUTTONTEXT", "NoInternetTitle", "NoInternetMessage", "NoMailAccounts", "SetupMail", "Email",
             "SendingFailed", "Facebook", "Twitter", "Instagram", "Add To Contact", "UnAbleToShare", "YouNeedInstragram",
             "AddedToContact", "SavedToContact", "NoContactsAccessMessage", "ContactPictureNotSavedMessage", "PopularButton", "RecentButton", "RandomButton", "NoFavsTitle",
             "NoFavsMessage", "PreviewTitle", "ImageLoading", "ImageLoadingError", "FavsAddedTitle", "FavsRemoveTitle",
             "FavsRemoveMessage", "FavsNotSavedTitle", "FavsNotSavedMessage", "SlideShowStarted", "SlideShowEnded", "SlideShowStopped", "CANTSAVE",
             "ImageCantSaveMessage", "ImageSavingTitle", "ImageSavedTitle", "ReduceMotionTitle", "ReduceMotionDescription",
             "IUNDERSTAND", "START", "RESET", "Congratulations"})
        EXPECT_FALSE(b.localizedString(key).empty()) << key;
    // The two texts used as formats take exactly one argument.
    for (const char* key : {"RATETITLE", "ImageCantSaveMessage"}) {
        // When `find` and `rfind` give the same position, `%@` occurs exactly once.
        std::string text = b.localizedString(key);
        EXPECT_NE(text.find("%@"), std::string::npos) << key;
        EXPECT_EQ(text.find("%@"), text.rfind("%@")) << key;
    }
}
