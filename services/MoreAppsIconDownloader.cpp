/*
 * Loads a picture into an image view, using a cached copy named by appName_ when there is one and
 * otherwise fetching the URL while a spinner shows. The connection callbacks record the status and
 * cache only a 200 reply that looks decodable. They then decode the bytes off the main thread at
 * the view's pixel size and set the result if the view still exists. The connection and the decode
 * job are both held so the destructor can cancel them.
 */
#include "services/MoreAppsIconDownloader.h"

#include <cmath>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/ui/ActivityIndicator.h"
#include "services/util/ReadNWrite.h"

namespace {

bool isWebUrl(const std::string& url)
{
    auto lower = url.substr(0, 8);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

}  // namespace

MoreAppsIconDownloader::MoreAppsIconDownloader(platform::Rect frame) : platform::ImageView(frame) {}

MoreAppsIconDownloader::~MoreAppsIconDownloader()
{
    if (connection_)
        connection_->cancel();
    if (decoding_)
        decoding_->cancel();
}

void MoreAppsIconDownloader::loadImageFromURL(const std::string& url)
{
    // A cache hit returns before any spinner or request is made; an empty name never hits the
    // cache.
    if (auto cached = readFromDoucmentDirectory(appName_)) {
        setImage(cached);
        return;
    }
    setBackgroundColor(platform::Color::gray());
    // Removing first keeps repeated calls from stacking spinners.
    removeSpinner();
    auto spinner = std::make_shared<platform::ActivityIndicator>(platform::ActivityIndicatorStyle::White);
    spinner->setCenter({bounds().width() / 2, bounds().height() / 2});
    addSubview(spinner);
    spinner->startAnimating();

    // A running download is cancelled and the status reset, so a late response cannot mix with the
    // new request.
    if (connection_)
        connection_->cancel();
    connection_.reset();
    status_ = 0;

    // A URL that is not http or https ends with the gray background and no spinner.
    if (!isWebUrl(url)) {
        removeSpinner();
        return;
    }
    platform::UrlRequest request;
    request.url = url;
    request.cachePolicy = platform::UrlRequest::CachePolicy::ReloadIgnoringCache;
    request.timeout = kTimeout;
    request.maxBodyBytes = kMaxBodyBytes;
    // The connection gets a shared pointer to this view, so the view must already be owned by a
    // shared_ptr.
    auto self = std::static_pointer_cast<MoreAppsIconDownloader>(shared_from_this());
    connection_ = platform::UrlConnection::start(request, self);
}

std::string MoreAppsIconDownloader::iconCacheName(IconSource source, const std::string& serverName)
{
    // Fixed cache names start with neither prefix, and made-safe names start with a dot.
    if (serverName.empty())
        return "";
    // For example, a server name "Foo" becomes "app-icon-Foo" for an app and "category-icon-Foo"
    // for a category.
    return (source == IconSource::App ? "app-icon-" : "category-icon-") + serverName;
}

std::shared_ptr<platform::Image> MoreAppsIconDownloader::readFromDoucmentDirectory(const std::string& name)
{
    if (name.empty())
        return nullptr;
    auto bytes = platform::files::read(ReadNWrite::cacheFilePath(name));
    // A cached file is decoded at scale 1 with no target size, within the thumbnail pixel limit.
    return bytes ? platform::Image::decode(*bytes, 1, std::nullopt, platform::Image::thumbnailPixelLimit()) : nullptr;
}

void MoreAppsIconDownloader::writeToDucumentDirectory_imageData(const std::string& name, const std::string& bytes)
{
    if (name.empty())
        return;
    // A cache: fetched again when missing.
    platform::files::writeAtomically(ReadNWrite::cacheFilePath(name), bytes, platform::files::Durability::Unsynced);
}

void MoreAppsIconDownloader::didReceiveResponse(int statusCode)
{
    status_ = statusCode;
}

void MoreAppsIconDownloader::didFinishLoading(std::string body)
{
    connection_.reset();
    removeSpinner();
    if (body.empty())
        return;
    // Only a picture the server meant to send goes into the cache; an error page never does. Its
    // headers tell: a view that shows nothing (the featured app's picture, fetched for later)
    // decodes nothing now.
    if (status_ == 200 && platform::Image::looksDecodable(body, platform::Image::thumbnailPixelLimit()))
        writeToDucumentDirectory_imageData(appName_, body);
    const double scale = platform::Screen::scale();
    const platform::Size pixels{std::ceil(bounds().width() * scale), std::ceil(bounds().height() * scale)};
    // A 30 by 30 view at scale 2 decodes to 60 by 60 pixels; a view with the default empty frame
    // gets 0 and decodes nothing.
    if (pixels.width > 0 && pixels.height > 0) {
        const std::int64_t limit = platform::Image::thumbnailPixelLimit();
        // The completion holds only a weak pointer, so the decode does not keep a removed view
        // alive, and a failed decode leaves the image unchanged.
        std::weak_ptr<View> weak = weak_from_this();
        decoding_ = platform::ImageDecoder::start(
            [bytes = std::move(body), scale, pixels, limit] {
                return platform::Image::decode(bytes, scale, pixels, limit);
            },
            [weak](platform::ImagePtr picture) {
                auto self = std::static_pointer_cast<MoreAppsIconDownloader>(weak.lock());
                if (self && picture)
                    self->setImage(std::move(picture));
            });
    }
}

void MoreAppsIconDownloader::didFail(const platform::UrlError& /*error*/)
{
    connection_.reset();
    removeSpinner();
}

void MoreAppsIconDownloader::removeSpinner()
{
    if (!subviews().empty())
        subviews().front()->removeFromSuperview();
}
