/*
 * Covers the XML property list reader and writer built on the file helpers. Values are JSON,
 * written atomically and read back equal, while missing, damaged or wrong-kind files read as null.
 * Before building values, the parser guards against deep nesting and large element counts,
 * counting only the markup it actually reads. Dates come out as Unix seconds and data as binary,
 * and a dictionary can be written with chosen keys stored as dates. The fixture gives each test a
 * fresh TempHome, and path() names files inside it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TempHome.h"

using platform::PropertyList;
namespace files = platform::files;

class PropertyListTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) { return files::join(home.path(), name); }
    testing_support::TempHome home;
};

TEST_F(PropertyListTest, ListsAndDictionariesRoundTrip)
{
    // The rows mix string and integer values, text full of characters that need escaping, a value
    // beyond 32 bits, reals, booleans, empty containers and an empty string; each must come back
    // with the same kind.
    json list = json::array({
        {{"advertiser_name", "admob"}, {"priority_serial", "2"}},
        {{"advertiser_name", "iAd <&> \"quoted\" é"}, {"priority_serial", 1}},
        {{"negative", -5}, {"big", 9'000'000'000LL}, {"real", 0.5}, {"yes", true}, {"no", false}},
        {{"nested", {{"inner", json::array({"x", json::object(), json::array()})}}}, {"empty", ""}},
    });
    ASSERT_TRUE(PropertyList::writeFile(path("BannerAdAdvitiserList"), list));
    EXPECT_EQ(PropertyList::readArray(path("BannerAdAdvitiserList")), list);

    json dict = {{"Root", list}, {"count", 4}};
    ASSERT_TRUE(PropertyList::writeFile(path("d.plist"), dict));
    EXPECT_EQ(PropertyList::readDictionary(path("d.plist")), dict);
    // parse of toXml gives the same value without going through a file.
    EXPECT_EQ(PropertyList::parse(PropertyList::toXml(dict)), dict);
}

TEST_F(PropertyListTest, MissingDamagedOrOtherKindReadsAsNull)
{
    ASSERT_TRUE(PropertyList::writeFile(path("dict"), json{{"a", 1}}));
    ASSERT_TRUE(PropertyList::writeFile(path("list"), json::array({1})));
    // The damaged file closes the array while a string is still open, so the whole read fails
    // instead of giving a partial list.
    ASSERT_TRUE(files::writeAtomically(path("damaged"), "<?xml version=\"1.0\"?><plist><array><string>x</array>"));
    ASSERT_TRUE(files::writeAtomically(path("text"), "just some text"));
    ASSERT_TRUE(files::writeAtomically(path("empty"), ""));

    EXPECT_TRUE(PropertyList::readArray(path("never-written")).is_null());
    // readArray and readDictionary also check the kind of the root, so a valid file of the other
    // kind reads as null.
    EXPECT_TRUE(PropertyList::readArray(path("dict")).is_null());
    EXPECT_TRUE(PropertyList::readDictionary(path("list")).is_null());
    for (auto name : {"damaged", "text", "empty"})
        EXPECT_TRUE(PropertyList::readFile(path(name)).is_null()) << name;
    EXPECT_TRUE(PropertyList::readFile(home.path()).is_null());  // a folder
}

TEST_F(PropertyListTest, WritingANullOrAScalarFailsAndKeepsTheOldFile)
{
    json good = json::array({{{"a", "1"}}});
    ASSERT_TRUE(PropertyList::writeFile(path("list"), good));
    // A null anywhere inside the value fails the whole write, as does a null or scalar root, and
    // the earlier file is left untouched.
    EXPECT_FALSE(PropertyList::writeFile(path("list"), json::array({{{"a", nullptr}}})));
    EXPECT_FALSE(PropertyList::writeFile(path("list"), nullptr));
    EXPECT_FALSE(PropertyList::writeFile(path("list"), "text"));
    EXPECT_EQ(PropertyList::readArray(path("list")), good);

    // Into a folder that does not exist: nothing written, nothing created.
    EXPECT_FALSE(PropertyList::writeFile(path("missing/list"), good));
    EXPECT_FALSE(files::exists(path("missing")));

    // Failed writes leave no temporary file behind; entries are checked for names containing
    // "tmp-".
    for (const auto& entry : std::filesystem::directory_iterator(home.path()))
        EXPECT_EQ(entry.path().filename().string().find("tmp-"), std::string::npos) << entry.path();
}

TEST_F(PropertyListTest, ATextWithNulLosesOnlyTheNulNotTheFile)
{
    using namespace std::string_literals;
    // One string and one key hold an embedded NUL; the write succeeds, and the reader sees both
    // with only that character removed.
    const json list = json::array({{{"name", "App\0 One"s}, {"appId", "1"}}, {{"k\0ey"s, "v"}}});
    ASSERT_TRUE(PropertyList::writeFile(path("moreAppsDataList"), list));
    EXPECT_EQ(PropertyList::readArray(path("moreAppsDataList")),
              json::parse(R"([{"name":"App One","appId":"1"},{"key":"v"}])"));
}

TEST_F(PropertyListTest, DatesBeyondTheFilesRangeAreStoredAsItsNearestOne)
{
    // The file counts 32-bit seconds from 2001-01-01: 1932-12-13T20:45:52Z to 2069-01-19T03:14:07Z.
    const json dict = {{"ahead", 4'102'444'800.0}, {"behind", -2'208'988'800.0}, {"within", 1'700'000'000.5}, {"n", 1}};
    // The third argument names the keys written as dates, so "n" stays an integer. Times out of
    // range are clamped: 3,125,790,847 is 2,147,483,647 plus 978,307,200, and -1,169,176,448 is
    // -2,147,483,648 plus the same offset, the two 32-bit limits moved into Unix seconds. The half
    // second of "within" is lost.
    ASSERT_TRUE(PropertyList::writeDictionary(path("d.plist"), dict, {"ahead", "behind", "within"}));
    std::set<std::string> dates;
    // This overload also fills dates with the keys whose values were read from date elements.
    const json back = PropertyList::readDictionary(path("d.plist"), dates);
    EXPECT_EQ(back, json({{"ahead", 3'125'790'847.0}, {"behind", -1'169'176'448.0}, {"within", 1'700'000'000.0}, {"n", 1}}));
    EXPECT_EQ(dates, (std::set<std::string>{"ahead", "behind", "within"}));
}

TEST_F(PropertyListTest, DatesAndDataBecomeUnixTimesAndBinary)
{
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>when</key><date>2023-11-14T22:13:20Z</date>
<key>bytes</key><data>AAEC</data>
</dict></plist>)";
    // A date element becomes a double of Unix seconds, and a data element becomes a JSON binary
    // value.
    json v = PropertyList::parse(xml);
    EXPECT_EQ(v["when"], 1'700'000'000.0);
    EXPECT_EQ(v["bytes"], json::binary({0, 1, 2}));
}

TEST_F(PropertyListTest, AbsurdNestingIsRefusedBeforeItCanExhaustTheStack)
{
    auto nested = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i)
            open += i % 2 ? "<dict><key>k</key>" : "<array>";
        for (int i = depth - 1; i >= 0; --i)
            close += i % 2 ? "</dict>" : "</array>";
        return "<plist version=\"1.0\">" + open + close + "</plist>";
    };
    // Arrays and dicts alternate so that both kinds count toward depth; 200 levels parse, 300 are
    // refused, and two million must be refused without recursing that deep.
    EXPECT_TRUE(PropertyList::parse(nested(200)).is_array());
    EXPECT_TRUE(PropertyList::parse(nested(300)).is_null());
    EXPECT_TRUE(PropertyList::parse(nested(2'000'000)).is_null());
    std::string wide = "<plist><array>";
    for (int i = 0; i < 1000; ++i)
        wide += "<array/><dict/>";
    // The 2000 empty children of one array sit at the same depth, so only containers still open
    // count, not how many there are.
    EXPECT_EQ(PropertyList::parse(wide + "</array></plist>").size(), 2000u);  // siblings are no depth
}

TEST_F(PropertyListTest, AFileFarWiderThanAnyWeWriteIsRefused)
{
    auto list = [](int n) {
        std::string xml = "<plist><array>";
        for (int i = 0; i < n; ++i)
            xml += "<string>x</string>";
        return xml + "</array></plist>";
    };
    // The element cap lies between these two counts, and each string counts as one element.
    EXPECT_EQ(PropertyList::parse(list(99'000)).size(), 99'000u);
    EXPECT_TRUE(PropertyList::parse(list(101'000)).is_null());
    std::string dict = "<plist><dict>";  // keys count as elements too
    for (int i = 0; i < 60'000; ++i)
        dict += "<key>k" + std::to_string(i) + "</key><true/>";
    // 60,000 keys plus 60,000 values make 120,000 elements, so keys must count for this dictionary
    // to be refused.
    EXPECT_TRUE(PropertyList::parse(dict + "</dict></plist>").is_null());
}

TEST_F(PropertyListTest, NestingIsCountedOnTheMarkupTheReaderSees)
{
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        out.reserve(s.size() * std::size_t(n));
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    // Each hostile text puts 300,000 closing tags either where the reader skips them (a comment,
    // CDATA, a processing instruction, a DOCTYPE or an attribute value) or before the root, then
    // adds 300,000 opening tags. A depth count that subtracted those closers would see no nesting
    // and let the deep part through. Every case must give null, including the comment that is
    // never closed.
    const int n = 300'000;
    const std::string deep = repeat("<array>", n);
    const std::string hostile[] = {
        "<!--" + repeat("</array>", n) + "-->" + deep,
        "<plist version=\"1.0\"><!--" + repeat("</array>", n) + "-->" + deep + repeat("</array>", n) + "</plist>",
        "<plist><array><string><![CDATA[" + repeat("</array>", n) + "]]></string>" + deep,
        "<?pi " + repeat("</array>", n) + "?>" + deep,
        "<!DOCTYPE plist [" + repeat("</array>", n) + "]>" + deep,
        "<plist a=\"" + repeat("</array>", n) + "\">" + deep,
        "</array></array><plist>" + deep,
        "<!-- never closed " + deep,
    };
    for (const auto& xml : hostile)
        EXPECT_TRUE(PropertyList::parse(xml).is_null()) << xml.substr(0, 40);

    // What the reader skips may still hold markup-like text.
    const std::string fine = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                             "<plist version=\"1.0\"><!-- <array> </dict> --><array>"
                             "<string><![CDATA[</array><dict>]]></string><array/></array></plist>";
    // The comment, CDATA, XML declaration and DOCTYPE are skipped, so the result holds the CDATA
    // text literally, followed by the empty array.
    EXPECT_EQ(PropertyList::parse(fine), json::array({"</array><dict>", json::array()}));
}
