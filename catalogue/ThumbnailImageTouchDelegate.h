#pragma once

// Told when the user taps a thumbnail; the index is the thumbnail's tag.
class ThumbnailImageTouchDelegate {
public:
    virtual ~ThumbnailImageTouchDelegate() = default;
    virtual void goToSinglePage(int index) = 0;
};
