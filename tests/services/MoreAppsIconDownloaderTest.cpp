/*
 * Tests MoreAppsIconDownloader, a view that fetches an app or category picture over the fake
 * network, shows it, and keeps it in a cache file named after the app. load builds a 60 by 60
 * view, sets the name and starts the fetch. spinning tells whether the only subview is an activity
 * indicator, which marks a fetch in progress. Each test answers or fails the faked request, runs
 * the loop until idle, then checks the view's image, its subviews and the cache.
 */
#include "services/MoreAppsIconDownloader.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/ui/ActivityIndicator.h"
#include "tests/services/ServicesFixture.h"

namespace {

class MoreAppsIconDownloaderTest : public ServicesFixture {
protected:
    std::shared_ptr<MoreAppsIconDownloader> load(const std::string& name, const std::string& url)
    {
        auto view = std::make_shared<MoreAppsIconDownloader>(platform::Rect(0, 0, 60, 60));
        view->setAppName(name);
        view->loadImageFromURL(url);
        return view;
    }
    static bool spinning(const MoreAppsIconDownloader& view)
    {
        return view.subviews().size() == 1 &&
               dynamic_cast<platform::ActivityIndicator*>(view.subviews().front().get()) != nullptr;
    }
};

}  // namespace

TEST_F(MoreAppsIconDownloaderTest, ADownloadedPictureIsShownAndCachedSoTheNextViewNeedsNoRequest)
{
    auto view = load("Nature", "https://img.test/nature.png");
    // There is one request: a GET with a 40-second timeout that bypasses the URL cache, while a
    // spinner sits at the centre (30, 30) of the gray view.
    ASSERT_EQ(fake->count(), 1u);
    EXPECT_EQ(fake->request(0).method, "GET");
    EXPECT_EQ(fake->request(0).timeout, 40.0);
    EXPECT_EQ(fake->request(0).cachePolicy, platform::UrlRequest::CachePolicy::ReloadIgnoringCache);
    EXPECT_TRUE(spinning(*view));
    EXPECT_EQ(view->backgroundColor(), platform::Color::gray());
    EXPECT_EQ(view->subviews().front()->center(), (platform::Point{30, 30}));

    fake->respond(0, 200, pngBytes(), 7);
    view.reset();  // taken away while loading: the download still fills the cache
    runUntilIdle();
    EXPECT_EQ(platform::files::read(cacheFile("Nature")), pngBytes());

    // With the same name and a different URL, the cached file is used, no request is made and no
    // spinner is added.
    auto again = load("Nature", "https://elsewhere.test/other.png");
    EXPECT_EQ(fake->count(), 1u);
    ASSERT_TRUE(again->image());
    EXPECT_EQ(again->image()->pixelWidth(), 4);
    EXPECT_TRUE(again->subviews().empty());
}

TEST_F(MoreAppsIconDownloaderTest, OnlyA200ThatDecodesIsCachedAndFailuresLeaveAPlainGrayView)
{
    const struct {
        const char* what;
        int status;
        std::string body;
        bool fails, shown, cachedAfter;
    } cases[] = {
        {"picture", 200, pngBytes(), false, true, true},
        {"error page", 200, "<html>Not here</html>", false, false, false},
        {"picture with an error status", 404, pngBytes(), false, true, false},
        {"empty body", 200, "", false, false, false},
        {"transport failure", 0, "", true, false, false},
    };
    for (const auto& c : cases) {
        // Removing the cache file makes each case fetch again, and its request is the newest, at
        // count - 1.
        platform::files::removeFile(cacheFile("featureAppImage"));
        auto view = load("featureAppImage", "http://img.test/f.png");
        const std::size_t index = fake->count() - 1;
        if (c.fails)
            fake->fail(index);
        else
            fake->respond(index, c.status, c.body);
        runUntilIdle();
        // A 404 carrying a picture is still shown but not cached, so caching needs both a 200 and
        // a body that decodes.
        EXPECT_EQ(view->image() != nullptr, c.shown) << c.what;
        EXPECT_EQ(cached("featureAppImage"), c.cachedAfter) << c.what;
        EXPECT_TRUE(view->subviews().empty()) << c.what;
        EXPECT_EQ(view->backgroundColor(), platform::Color::gray()) << c.what;
    }
}

TEST_F(MoreAppsIconDownloaderTest, HostileNamesAndUrlsStayInsideTheCacheAndOffTheNetwork)
{
    // URLs that are not http or https, including the empty one, start no request and show no
    // spinner.
    for (const char* url : {"file:///etc/passwd", "ftp://img.test/a.png", "", "javascript:alert(1)"}) {
        auto view = load("icon", url);
        EXPECT_EQ(fake->count(), 0u) << url;
        EXPECT_TRUE(view->subviews().empty()) << url;
    }

    auto view = load("../../Preferences/evil", "https://img.test/a.png");
    fake->respond(0, 200, pngBytes());
    runUntilIdle();
    // safeFileName maps the dot-dot name to a file inside the cache folder, so nothing is written
    // under Library/Preferences.
    EXPECT_FALSE(platform::files::exists(platform::files::join(home.path(), "Library/Preferences/evil")));
    EXPECT_EQ(platform::files::read(cacheFile("../../Preferences/evil")), pngBytes());
    EXPECT_EQ(platform::files::join(ReadNWrite::cacheFolderPath(), ReadNWrite::safeFileName("../../Preferences/evil")),
              cacheFile("../../Preferences/evil"));
}

TEST_F(MoreAppsIconDownloaderTest, AViewThatShowsNothingKeepsAGoodDownloadWithoutDecodingIt)
{
    // As the featured app's picture is fetched: kept for later, never shown by this view.
    const struct {
        const char* what;
        std::string body;
        bool cached;
    } cases[] = {
        {"picture", pngBytes(), true},
        {"error page", "<html>Not here</html>", false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "hidden" + std::to_string(i);
        // The view is built without a frame. Each loop adds one request, so request i belongs to
        // case i.
        auto view = std::make_shared<MoreAppsIconDownloader>();
        view->setAppName(name);
        view->loadImageFromURL("https://img.test/featured.png");
        fake->respond(i, 200, cases[i].body);
        runUntilIdle();
        EXPECT_EQ(platform::files::read(cacheFile(name)).has_value(), cases[i].cached) << cases[i].what;
        EXPECT_FALSE(view->image()) << cases[i].what;
    }
}

TEST_F(MoreAppsIconDownloaderTest, AppAndCategoryIconsNeverShareACacheFile)
{
    using Source = MoreAppsIconDownloader::IconSource;
    // The set is seeded with the two fixed cache names, so insert returns false if a name clashes
    // with them or if the app and category names for any test name match.
    std::set<std::string> files = {cacheFile("moreAppsDataList"), cacheFile("featureAppImage")};
    for (const char* name : {"moreAppsDataList", "featureAppImage", "a/b", "Sea"}) {
        for (Source source : {Source::App, Source::Category})
            EXPECT_TRUE(files.insert(cacheFile(MoreAppsIconDownloader::iconCacheName(source, name))).second)
                << name << " " << int(source);
    }

    // A category's cached icon is not shown for an app of the same name.
    load(MoreAppsIconDownloader::iconCacheName(Source::Category, "a/b"), "https://img.test/category.png");
    fake->respond(0, 200, pngBytes());
    runUntilIdle();
    // The app's load ignores the category's file and issues its own request, the second one
    // overall.
    auto app = load(MoreAppsIconDownloader::iconCacheName(Source::App, "a/b"), "https://img.test/app.png");
    EXPECT_FALSE(app->image());
    EXPECT_EQ(fake->count(), 2u);
}
