#include "catalogue/SingleImageDonwloader.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Device.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/ui/ImageView.h"

namespace {

// Passes the connection's callbacks on while the page lives; the connection holds this, not the
// page, so dropping a page ends it.
class PageConnectionRelay : public platform::UrlConnectionDelegate {
public:
    explicit PageConnectionRelay(std::weak_ptr<SingleImageDonwloader> page) : page_(std::move(page)) {}
    void didReceiveResponse(int status) override
    {
        if (auto page = page_.lock())
            page->connection_didReceiveResponse(status);
    }
    void didFinishLoading(std::string body) override
    {
        if (auto page = page_.lock())
            page->connectionDidFinishLoading(std::move(body));
    }
    void didFail(const platform::UrlError& error) override
    {
        if (auto page = page_.lock())
            page->connection_didFailWithError(error);
    }

private:
    std::weak_ptr<SingleImageDonwloader> page_;
};

}  // namespace

SingleImageDonwloader::SingleImageDonwloader(platform::Rect frame) : View(frame) {}

SingleImageDonwloader::~SingleImageDonwloader()
{
    cancelDownload();
}

std::string SingleImageDonwloader::loadingErrorPictureName()
{
    if (platform::Device::isPad())
        return "loding-error-ipad.png";
    if (platform::Screen::bounds().size.height == 568)
        return "loding-error-iphone.png";
    return "loding-error-iphone5.png";
}

void SingleImageDonwloader::loadImageFromURL(const std::string& url)
{
    imageLoadingType_ = kLoading;
    setBackgroundColor(platform::Color::black());

    dropSpinner();
    loadingIndicator_ = std::make_shared<platform::ActivityIndicator>(platform::ActivityIndicatorStyle::WhiteLarge);
    loadingIndicator_->setCenter({frame().size.width / 2, frame().size.height / 2});
    loadingIndicator_->startAnimating();
    addSubview(loadingIndicator_);

    cancelDownload();

    platform::UrlRequest request;
    request.url = url;
    request.timeout = kTimeout;
    request.maxBodyBytes = kMaxBodyBytes;
    auto self = std::static_pointer_cast<SingleImageDonwloader>(shared_from_this());
    connection_ = platform::UrlConnection::start(request, std::make_shared<PageConnectionRelay>(self));
}

void SingleImageDonwloader::cancelDownload()
{
    dropConnection();
    if (auto decoding = std::move(decoding_))
        decoding->cancel();
}

void SingleImageDonwloader::dropConnection()
{
    if (auto connection = std::move(connection_))
        connection->cancel();
}

void SingleImageDonwloader::dropSpinner()
{
    if (auto spinner = std::move(loadingIndicator_)) {
        spinner->stopAnimating();
        spinner->removeFromSuperview();
    }
}

void SingleImageDonwloader::connection_didReceiveResponse(int statusCode)
{
    if (statusCode != 200)
        connection_didFailWithError({platform::UrlError::Code::Network, "pageLoadingError " + std::to_string(statusCode)});
}

void SingleImageDonwloader::connectionDidFinishLoading(std::string body)
{
    dropConnection();
    const double scale = platform::Screen::scale();
    const platform::Size page = bounds().size;
    const platform::Size pixels{std::ceil(page.width * scale), std::ceil(page.height * scale)};
    if (body.empty() || pixels.width <= 0 || pixels.height <= 0) {
        showDecoded(nullptr);
        return;
    }
    // Decoded off the main thread at no more than the page's pixel size: a wallpaper larger than
    // the screen would only cost memory while several pages stay alive. The page stays loading
    // until the picture is in.
    const std::int64_t limit = platform::Image::screenPixelLimit();
    std::weak_ptr<View> weak = weak_from_this();
    decoding_ = platform::ImageDecoder::start(
        [bytes = std::move(body), scale, pixels, limit]() {
            auto picture = platform::Image::decode(bytes, scale, pixels, limit);
            if (picture && (picture->pixelWidth() > pixels.width || picture->pixelHeight() > pixels.height)) {
                // Shrunk whole, keeping its proportions: the page stretches it anyway, but saving,
                // sharing and the editor take this picture as it is.
                const double f =
                    std::min(pixels.width / picture->pixelWidth(), pixels.height / picture->pixelHeight());
                const double w = std::max(1.0, std::round(picture->pixelWidth() * f));
                const double h = std::max(1.0, std::round(picture->pixelHeight() * f));
                picture = picture->scaledTo({w / picture->scale(), h / picture->scale()});
            }
            return picture;
        },
        [weak](platform::ImagePtr picture) {
            if (auto self = std::static_pointer_cast<SingleImageDonwloader>(weak.lock()))
                self->showDecoded(std::move(picture));
        });
}

void SingleImageDonwloader::showDecoded(platform::ImagePtr picture)
{
    decoding_.reset();
    if (!picture) {
        // Bytes that are no picture: a failed page, so no action acts on nothing.
        connection_didFailWithError({platform::UrlError::Code::Network, "not a picture"});
        return;
    }
    imageLoadingType_ = kLoaded;
    dropSpinner();
    showPicture(std::move(picture));
    tellDelegate();
}

void SingleImageDonwloader::connection_didFailWithError(const platform::UrlError&)
{
    imageLoadingType_ = kFailed;
    dropSpinner();
    dropConnection();
    showPicture(platform::Image::named(loadingErrorPictureName()));
    setUserInteractionEnabled(false);
    tellDelegate();
}

void SingleImageDonwloader::showPicture(platform::ImagePtr picture)
{
    auto imageView = std::make_shared<platform::ImageView>(bounds());
    imageView->setImage(std::move(picture));
    imageView->setAlpha(1.0);
    addSubview(imageView);
    bringSubviewToFront(imageView.get());
}

void SingleImageDonwloader::tellDelegate()
{
    // The delegate may trim this page: keep it until we return.
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->nextImageDonwload(tag());
}
