#pragma once

#include <memory>
#include <string>

#include "platform/foundation/UrlConnection.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/ui/ImageView.h"

// An image view that shows a picture from a URL and keeps its bytes in the cache folder under a
// name the caller chooses, so the next view with that name shows it at once. One load per view.
// Names may come from the server; they are made safe before they touch the disk.
class MoreAppsIconDownloader : public platform::ImageView, public platform::UrlConnectionDelegate {
public:
    static constexpr double kTimeout = 40.0;
    // Icons, and the featured app's picture, are kept only within Image::thumbnailPixelLimit()
    // pixels, as thumbnails are, so they get the thumbnail's cap.
    static constexpr std::size_t kMaxBodyBytes = 8u << 20;

    explicit MoreAppsIconDownloader(platform::Rect frame = {});
    ~MoreAppsIconDownloader() override;

    const std::string& appName() const { return appName_; }
    // The cache file name; an empty one reads and writes no file.
    void setAppName(const std::string& name) { appName_ = name; }
    // Where an icon named by the server comes from: each source has a namespace of its own.
    enum class IconSource { App, Category };
    // The cache name of an icon named by the server (an app's or a category's name). No name can
    // replace one of the app's fixed cache files, nor an icon of the other source; an empty name
    // stays empty (no file).
    static std::string iconCacheName(IconSource source, const std::string& serverName);
    const std::shared_ptr<platform::UrlConnection>& connection() const { return connection_; }

    // Shows the cached picture, or shows a spinner on gray and downloads `url` (http/https only).
    // The running download keeps the view alive, so a view taken off screen still fills the cache.
    // A downloaded picture is decoded off the main thread, at the view's size, and shown when in.
    void loadImageFromURL(const std::string& url);

    // The cached picture `name`; null when missing or not a picture.
    std::shared_ptr<platform::Image> readFromDoucmentDirectory(const std::string& name);
    // Writes the bytes atomically under `name`; a failure is not reported.
    void writeToDucumentDirectory_imageData(const std::string& name, const std::string& bytes);

    void didReceiveResponse(int statusCode) override;
    void didFinishLoading(std::string body) override;
    void didFail(const platform::UrlError& error) override;

private:
    void removeSpinner();

    std::string appName_;
    std::shared_ptr<platform::UrlConnection> connection_;
    std::shared_ptr<platform::ImageDecoder::Job> decoding_;
    int status_ = 0;
};
