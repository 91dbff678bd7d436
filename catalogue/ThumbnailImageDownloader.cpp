#include "catalogue/ThumbnailImageDownloader.h"

#include <cmath>

#include "platform/foundation/Screen.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/PictureBytes.h"
#include "platform/ui/ImageView.h"

int finishedThumbnailCount = 0;

using platform::ImageView;

ThumbnailImageDownloader::ThumbnailImageDownloader(platform::Rect frame) : View(frame) {}

ThumbnailImageDownloader::~ThumbnailImageDownloader()
{
    // A running connection holds this view, so it has ended or been cancelled by now.
    cancelLoad();
}

void ThumbnailImageDownloader::initWithCallBack(std::weak_ptr<void> delegate, Callback callback)
{
    delegate_ = std::move(delegate);
    callback_ = std::move(callback);
}

void ThumbnailImageDownloader::loadImageFromURL(const std::string& url)
{
    setBackgroundPattern(platform::Image::named("bluecolor.jpg"));

    removeSpinner();
    loadingIndicator_ = std::make_shared<platform::ActivityIndicator>(platform::ActivityIndicatorStyle::WhiteLarge);
    loadingIndicator_->setCenter({bounds().size.width / 2, bounds().size.height / 2});
    loadingIndicator_->startAnimating();
    addSubview(loadingIndicator_);

    cancelLoad();

    platform::UrlRequest request;
    request.url = url;
    request.timeout = kTimeout;
    request.maxBodyBytes = kMaxBodyBytes;
    auto self = std::static_pointer_cast<ThumbnailImageDownloader>(shared_from_this());
    connection_ = platform::UrlConnection::start(
        request, std::shared_ptr<platform::UrlConnectionDelegate>(self, static_cast<platform::UrlConnectionDelegate*>(this)));
}

void ThumbnailImageDownloader::cancelLoad()
{
    if (auto connection = std::move(connection_))
        connection->cancel();
    if (auto decoding = std::move(decoding_))
        decoding->cancel();
}

void ThumbnailImageDownloader::didMoveToSuperview()
{
    if (superview())
        hadSuperview_ = true;
    else if (hadSuperview_)
        cancelLoad();
}

void ThumbnailImageDownloader::removeSpinner()
{
    if (auto spinner = std::move(loadingIndicator_)) {
        spinner->stopAnimating();
        spinner->removeFromSuperview();
    }
}

void ThumbnailImageDownloader::didReceiveResponse(int statusCode)
{
    if (statusCode != 200)
        didFail({platform::UrlError::Code::Network, "pageLoadingError " + std::to_string(statusCode)});
}

void ThumbnailImageDownloader::didFinishLoading(std::string body)
{
    connection_.reset();
    const double scale = platform::Screen::scale();
    const platform::Size cell = bounds().size;
    if (body.empty() || cell.width <= 0 || cell.height <= 0) {
        showDecoded(nullptr);
        return;
    }
    // Decoded off the main thread at the cell's size in pixels: a full wallpaper never sits in
    // memory for a thumbnail. The decoder stops at the nearest DCT scale that still covers the
    // cell (and does not scale PNGs); the rest is one small resample.
    const platform::Size pixels{std::ceil(cell.width * scale), std::ceil(cell.height * scale)};
    const std::int64_t limit = platform::Image::thumbnailPixelLimit();
    std::weak_ptr<View> weak = weak_from_this();
    // A page of cells arrives at once and waits for the decoders: its bodies count against the
    // budget of downloaded bytes held.
    decoding_ = platform::ImageDecoder::start(
        [held = platform::PictureBytes::keep(std::move(body)), scale, pixels, cell, limit]() {
            auto picture = platform::Image::decodeInPlace(held->read().bytes(), scale, pixels, limit);
            if (picture && (picture->pixelWidth() > pixels.width || picture->pixelHeight() > pixels.height))
                picture = picture->scaledTo(cell);
            return picture;
        },
        [weak](platform::ImagePtr picture) {
            if (auto self = std::static_pointer_cast<ThumbnailImageDownloader>(weak.lock()))
                self->showDecoded(std::move(picture));
        });
}

void ThumbnailImageDownloader::showDecoded(platform::ImagePtr picture)
{
    decoding_.reset();
    removeSpinner();
    removeAllSubviews();
    if (!picture) {
        // Bytes that are no picture end like a failed load.
        showError();
        completed();
        return;
    }
    auto imageView = std::make_shared<ImageView>(picture);
    imageView->setAlpha(1.0);
    imageView->setFrame(bounds());
    addSubview(imageView);
    bringSubviewToFront(imageView.get());
    completed();
}

void ThumbnailImageDownloader::didFail(const platform::UrlError&)
{
    removeSpinner();
    cancelLoad();
    showError();
    completed();
}

void ThumbnailImageDownloader::showError()
{
    failed_ = true;
    auto errorView = std::make_shared<ImageView>(platform::Image::named("loding-error-thumbnail.png"));
    errorView->setAlpha(1.0);
    errorView->setFrame(bounds());
    addSubview(errorView);
    bringSubviewToFront(errorView.get());
    setUserInteractionEnabled(false);
}

void ThumbnailImageDownloader::completed()
{
    ++finishedThumbnailCount;
    if (finishedThumbnailCount != 9)
        return;
    // The callback may clear the grid and with it this view: keep it until we return.
    auto self = shared_from_this();
    if (callback_ && !delegate_.expired())
        callback_();
}

void ThumbnailImageDownloader::touchesEnded(const platform::TouchSet&)
{
    if (subviews().empty())
        return;
    if (auto delegate = touchDelegate_.lock())
        delegate->goToSinglePage(tag());
}
