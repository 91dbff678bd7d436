#pragma once

namespace platform {

class StoreProductViewController;

// Told when the user closes a store product page; it is up to the delegate to dismiss it.
class StoreProductViewControllerDelegate {
public:
    virtual ~StoreProductViewControllerDelegate() = default;
    virtual void productViewControllerDidFinish(StoreProductViewController& controller) = 0;
};

}  // namespace platform
