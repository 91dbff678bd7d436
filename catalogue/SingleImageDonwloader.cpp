/*
 * Runs one page of the full-screen viewer from download to picture. loadImageFromURL shows a
 * spinner and starts a connection through a relay that holds the page only weakly. When the body
 * arrives, a page that keeps its pixels decodes it off the main thread and that decode decides
 * between loaded and failed; any other page is judged by the picture's header alone and keeps only
 * the bytes. setKeepsPixels, restorePixels and picture() later drop, re-decode or decode at once
 * from those bytes. Every path that ends a load goes through showDecoded,
 * connectionDidFinishLoading or connection_didFailWithError, each of which tells the delegate.
 */
#include "catalogue/SingleImageDonwloader.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Device.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/PictureBytes.h"
#include "platform/ui/ImageView.h"

namespace {

// Passes the connection's callbacks on while the page lives; the connection holds this, not the
// page, so dropping a page ends it.
class PageConnectionRelay : public platform::UrlConnectionDelegate {
public:
    explicit PageConnectionRelay(std::weak_ptr<SingleImageDonwloader> page) : page_(std::move(page)) {}
    void didReceiveResponse(int status) override
    {
        // Once the page is gone the lock fails and the callback is dropped, so a late response
        // never reaches a destroyed page.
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

// Decoded at no more than the page's pixel size: a wallpaper larger than the screen would only
// cost memory.
platform::ImagePtr decodeForPage(const platform::PictureBytes& bytes, double scale, platform::Size pixels,
                                 std::int64_t limit)
{
    auto picture = platform::Image::decodeInPlace(bytes.read().bytes(), scale, pixels, limit);
    if (picture && (picture->pixelWidth() > pixels.width || picture->pixelHeight() > pixels.height)) {
        // Shrunk whole, keeping its proportions: the page stretches it anyway, but saving,
        // sharing and the editor take this picture as it is.
        const double f = std::min(pixels.width / picture->pixelWidth(), pixels.height / picture->pixelHeight());
        const double w = std::max(1.0, std::round(picture->pixelWidth() * f));
        const double h = std::max(1.0, std::round(picture->pixelHeight() * f));
        // scaledTo takes a size in the picture's points, so the pixel counts are divided by its
        // scale; rounding and the floor of 1 keep a very thin picture from reaching zero pixels.
        picture = picture->scaledTo({w / picture->scale(), h / picture->scale()});
    }
    return picture;
}

platform::Size pagePixels(platform::Size page)
{
    const double scale = platform::Screen::scale();
    // Rounded up so the pixels cover the page: 187.5 points at scale 3 is 562.5, which becomes
    // 563.
    return {std::ceil(page.width * scale), std::ceil(page.height * scale)};
}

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
    // Only a screen 568 points tall gets the "iphone" picture; every other phone height falls
    // through to the "iphone5" name.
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

    // Cancelled after the new spinner is up, so a previous connection or decode cannot report into
    // this load.
    cancelDownload();

    platform::UrlRequest request;
    request.url = url;
    request.timeout = kTimeout;
    request.maxBodyBytes = kMaxBodyBytes;
    // shared_from_this requires the page to be owned by a shared_ptr before this call. The relay
    // receives it and keeps only a weak pointer.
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
    // Any status other than 200 takes the failure path, which also cancels the connection, so no
    // body from it is handled afterwards.
    if (statusCode != 200)
        connection_didFailWithError({platform::UrlError::Code::Network, "pageLoadingError " + std::to_string(statusCode)});
}

void SingleImageDonwloader::connectionDidFinishLoading(std::string body)
{
    dropConnection();
    const platform::Size pixels = pagePixels(bounds().size);
    // An empty body or a page with no area goes through showDecoded(nullptr) and so ends as a
    // failure, not as a loaded page.
    if (body.empty() || pixels.width <= 0 || pixels.height <= 0) {
        showDecoded(nullptr);
        return;
    }
    if (keepsPixels_) {
        decode(platform::PictureBytes::keep(std::move(body)), true);
        return;
    }
    // A page the viewer cannot show next is loaded by its picture's header: its pixels would
    // only be dropped, and decoded again when it comes near.
    if (!platform::Image::looksDecodable(body, platform::Image::screenPixelLimit())) {
        showDecoded(nullptr);
        return;
    }
    bytes_ = platform::PictureBytes::keep(std::move(body));
    // Loaded without pixels: showPicture(nullptr) adds an empty image view that restorePixels or
    // picture() fill later from bytes_.
    imageLoadingType_ = kLoaded;
    dropSpinner();
    showPicture(nullptr);
    tellDelegate();
}

// Off the main thread. The first decode decides whether the page loaded; the page stays loading
// until then. A later one only brings back the pixels.
void SingleImageDonwloader::decode(std::shared_ptr<const platform::PictureBytes> bytes, bool first)
{
    const double scale = platform::Screen::scale();
    const platform::Size pixels = pagePixels(bounds().size);
    const std::int64_t limit = platform::Image::screenPixelLimit();
    // Held weakly, so a page that ends while the worker runs gets no result.
    std::weak_ptr<View> weak = weak_from_this();
    decoding_ = platform::ImageDecoder::start(
        [bytes, scale, pixels, limit] { return decodeForPage(*bytes, scale, pixels, limit); },
        [weak, bytes, first](platform::ImagePtr picture) {
            auto self = std::static_pointer_cast<SingleImageDonwloader>(weak.lock());
            if (!self)
                return;
            // bytes_ is set only from a decode that produced a picture, so a page whose re-decode
            // fails keeps the bytes it already had.
            if (picture)
                self->bytes_ = bytes;
            if (first) {
                self->showDecoded(std::move(picture));
                return;
            }
            // Only for a later decode: the result fills the view only while it is still empty, so
            // a picture set meanwhile, such as an edited one, is not replaced.
            self->decoding_.reset();
            if (auto view = self->pictureView(); view && picture && !view->image()) {
                self->decoded_ = picture;
                view->setImage(std::move(picture));
            }
        });
}

std::shared_ptr<platform::ImageView> SingleImageDonwloader::pictureView() const
{
    // A failed page yields no view here, so picture() returns null and its error picture is never
    // treated as the page's own.
    if (imageLoadingType_ != kLoaded)
        return nullptr;
    for (const auto& sub : subviews())
        if (sub->isMemberOf<platform::ImageView>())
            return std::static_pointer_cast<platform::ImageView>(sub);
    return nullptr;
}

void SingleImageDonwloader::setKeepsPixels(bool keep)
{
    if (keep == keepsPixels_)
        return;
    keepsPixels_ = keep;
    auto view = pictureView();
    if (!view || !bytes_)
        return;
    if (keep) {
        restorePixels();
        return;
    }
    // Letting the pixels go first stops a re-decode in flight. The view is then cleared only when
    // it shows the pixels this page decoded, so an edited picture survives.
    if (auto decoding = std::move(decoding_))
        decoding->cancel();
    if (view->image() && view->image() == decoded_.lock())
        view->setImage(nullptr);
}

void SingleImageDonwloader::restorePixels()
{
    auto view = pictureView();
    // Does nothing when the pixels are already shown, no bytes were kept, or a decode is already
    // running.
    if (view && !view->image() && bytes_ && !decoding_)
        decode(bytes_, false);
}

platform::ImagePtr SingleImageDonwloader::picture()
{
    auto view = pictureView();
    if (!view)
        return nullptr;
    if (!view->image() && bytes_) {
        // Asked for before the worker brought the pixels back: decode here, once.
        if (auto decoding = std::move(decoding_))
            decoding->cancel();
        auto picture = decodeForPage(*bytes_, platform::Screen::scale(), pagePixels(bounds().size),
                                     platform::Image::screenPixelLimit());
        decoded_ = picture;
        if (keepsPixels_)
            view->setImage(picture);
        return picture;
    }
    return view->image();
}

void SingleImageDonwloader::showDecoded(platform::ImagePtr picture)
{
    // The job ends here whatever the outcome, so restorePixels may start a new one.
    decoding_.reset();
    if (!picture) {
        // Bytes that are no picture: a failed page, so no action acts on nothing.
        connection_didFailWithError({platform::UrlError::Code::Network, "not a picture"});
        return;
    }
    imageLoadingType_ = kLoaded;
    dropSpinner();
    decoded_ = picture;
    showPicture(keepsPixels_ ? std::move(picture) : nullptr);
    tellDelegate();
}

void SingleImageDonwloader::connection_didFailWithError(const platform::UrlError&)
{
    // On failure the page also refuses touches and tells the delegate, just as a load that
    // succeeded does.
    imageLoadingType_ = kFailed;
    dropSpinner();
    dropConnection();
    showPicture(platform::Image::named(loadingErrorPictureName()));
    setUserInteractionEnabled(false);
    tellDelegate();
}

void SingleImageDonwloader::showPicture(platform::ImagePtr picture)
{
    // Each call adds a new image view over the whole bounds and brings it to the front;
    // pictureView later returns the first image view among the subviews.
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
