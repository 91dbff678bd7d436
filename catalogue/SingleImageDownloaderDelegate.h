#pragma once

// Told once by a page view when its loading has ended, loaded or failed.
class SingleImageDownloaderDelegate {
public:
    virtual ~SingleImageDownloaderDelegate() = default;
    // `index`: the page view's tag.
    virtual void nextImageDonwload(int index) = 0;
};
