#pragma once

#include <memory>
#include <string>

#include "catalogue/SingleImageDownloaderDelegate.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/PictureBytes.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

// One page of the full-screen viewer: loads one wallpaper, shows a spinner meanwhile, then the
// picture stretched over the page, or the device's loading-error picture.
//
// The page does not keep its delegate (the viewer owns the page through its scroll view) and its
// connection does not keep the page: a page that ends cancels its download, and nothing calls back.
// The picture is decoded off the main thread; a page the viewer can show next is loading until
// it is shown.
class SingleImageDonwloader : public platform::View {
public:
    static constexpr double kTimeout = 60.0;
    // A wallpaper is decoded from at most Image::screenPixelLimit() pixels (4x the screen's): as a
    // JPEG, even one of a tablet's 12.6 MP stays under this.
    static constexpr std::size_t kMaxBodyBytes = 16u << 20;
    static constexpr int kLoading = 0;
    static constexpr int kLoaded = 1;
    static constexpr int kFailed = 2;

    explicit SingleImageDonwloader(platform::Rect frame = {});
    ~SingleImageDonwloader() override;

    std::string className() const override { return "SingleImageDonwloader"; }

    void setDelegate(std::weak_ptr<SingleImageDownloaderDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<SingleImageDownloaderDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<platform::UrlConnection>& connection() const { return connection_; }
    void setConnection(std::shared_ptr<platform::UrlConnection> connection) { connection_ = std::move(connection); }
    int imageLoadingType() const { return imageLoadingType_; }
    void setImageLoadingType(int type) { imageLoadingType_ = type; }
    bool isLoading() const { return loadingIndicator_ != nullptr; }

    // Starts the one load of the page. Set the delegate, frame and tag first.
    void loadImageFromURL(const std::string& url);
    // Stops a running download or decode; the delegate then hears nothing.
    void cancelDownload();

    // Whether the page keeps its picture's pixels. A page the viewer cannot show next lets them go
    // and keeps only the downloaded bytes (in memory within their budget, else on disk); kept
    // again, it decodes them anew off the main thread. Its loading state does not change. A page
    // that loads while not keeping them is loaded by its picture's header, undecoded.
    void setKeepsPixels(bool keep);
    bool keepsPixels() const { return keepsPixels_; }
    // The picture shown or, while the pixels are let go or being decoded anew, decoded now from
    // the bytes. Null while loading or after a failure (the error picture is not the page's).
    platform::ImagePtr picture();

    // The error picture for the device the app runs as.
    static std::string loadingErrorPictureName();

    void connection_didReceiveResponse(int statusCode);
    void connectionDidFinishLoading(std::string body);
    void connection_didFailWithError(const platform::UrlError& error);

    // A touch that ends on a page goes no further.
    void touchesEnded(const platform::TouchSet&) override {}

private:
    void dropConnection();
    void dropSpinner();
    void showDecoded(platform::ImagePtr picture);
    void showPicture(platform::ImagePtr picture);
    void tellDelegate();
    std::shared_ptr<platform::ImageView> pictureView() const;
    void decode(std::shared_ptr<const platform::PictureBytes> bytes, bool first);
    void restorePixels();

    std::shared_ptr<platform::UrlConnection> connection_;
    std::shared_ptr<platform::ImageDecoder::Job> decoding_;
    std::weak_ptr<SingleImageDownloaderDelegate> delegate_;
    std::shared_ptr<platform::ActivityIndicator> loadingIndicator_;
    int imageLoadingType_ = kLoading;
    bool keepsPixels_ = true;
    // The downloaded picture, once it loaded: its pixels can be made again from it.
    std::shared_ptr<const platform::PictureBytes> bytes_;
    // The pixels this page decoded, as shown; an edited picture put in their place is kept.
    std::weak_ptr<platform::Image> decoded_;
};
