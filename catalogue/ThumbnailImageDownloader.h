#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalogue/ThumbnailImageTouchDelegate.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/View.h"

// Completions (finished or failed) of thumbnail views since a grid last set it to 0. The view
// whose completion makes it exactly 9 calls its grid back. Main thread only.
extern int finishedThumbnailCount;

// One cell of a thumbnail grid: a spinner over a tiled background while its picture loads, then
// the picture stretched over the cell, or the error picture. A tap reports the view's tag.
//
// The running load keeps the view alive; taking the view out of its superview cancels the load,
// so a removed cell never counts. The picture is decoded off the main thread at the cell's size
// in pixels; the load completes (and counts) when the decoded picture is shown.
class ThumbnailImageDownloader : public platform::View, public platform::UrlConnectionDelegate {
public:
    static constexpr double kTimeout = 60.0;
    // A thumbnail is decoded from at most Image::thumbnailPixelLimit() pixels (2 MP on a phone): a
    // JPEG of that size stays far below this, and so does even a 32-bit PNG of 2 MP.
    static constexpr std::size_t kMaxBodyBytes = 8u << 20;
    using Callback = std::function<void()>;

    explicit ThumbnailImageDownloader(platform::Rect frame = {});
    ~ThumbnailImageDownloader() override;

    std::string className() const override { return "ThumbnailImageDownloader"; }

    // `callback` runs at the ninth completion while `delegate` is alive.
    void initWithCallBack(std::weak_ptr<void> delegate, Callback callback);
    // Starts the one load of the view's life.
    void loadImageFromURL(const std::string& url);

    // Not retained: the grid outlives its thumbnails, and holding it would make a cycle through
    // the grid's scroll view.
    void setTouchDelegate(std::weak_ptr<ThumbnailImageTouchDelegate> d) { touchDelegate_ = std::move(d); }
    std::shared_ptr<ThumbnailImageTouchDelegate> touchDelegate() const { return touchDelegate_.lock(); }
    std::shared_ptr<void> delegate() const { return delegate_.lock(); }
    const Callback& callback() const { return callback_; }
    const std::shared_ptr<platform::UrlConnection>& connection() const { return connection_; }
    // Cancels a running load or decode; the view then never counts and never calls back.
    void cancelLoad();
    // Whether it shows the error picture (its load or its decode failed).
    bool failed() const { return failed_; }

    void touchesEnded(const platform::TouchSet& touches) override;

    void didReceiveResponse(int statusCode) override;
    void didFinishLoading(std::string body) override;
    void didFail(const platform::UrlError& error) override;

protected:
    void didMoveToSuperview() override;

private:
    void removeSpinner();
    void showDecoded(platform::ImagePtr picture);
    void showError();
    void completed();

    std::shared_ptr<platform::UrlConnection> connection_;
    std::shared_ptr<platform::ImageDecoder::Job> decoding_;
    std::shared_ptr<platform::ActivityIndicator> loadingIndicator_;
    std::weak_ptr<void> delegate_;
    Callback callback_;
    std::weak_ptr<ThumbnailImageTouchDelegate> touchDelegate_;
    bool hadSuperview_ = false;
    bool failed_ = false;
};
