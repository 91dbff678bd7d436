#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/services/StoreProductViewControllerDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace platform {

// A store's product page shown inside the app, for one product by its store id. The desktop has
// no store: the page shows the id and a "Done" button. The delegate is kept alive until the page
// has reported that the user is done.
class StoreProductViewController : public ViewController {
public:
    StoreProductViewController();
    ~StoreProductViewController() override;

    std::string className() const override { return "StoreProductViewController"; }

    // Whether the platform offers in-app product pages (configurable; yes by default).
    static bool isAvailable();
    static void setAvailable(bool available);

    void setDelegate(std::shared_ptr<StoreProductViewControllerDelegate> delegate);
    std::shared_ptr<StoreProductViewControllerDelegate> delegate() const { return delegate_; }

    // Starts loading the page of the product with this store id (digits only); `completion` is
    // called on a later turn with whether there is such a product, and an error text when not.
    void loadProduct(const std::string& itemIdentifier,
                     std::function<void(bool loaded, const std::string& error)> completion = {});
    const std::string& itemIdentifier() const { return itemId_; }
    bool isLoaded() const { return loaded_; }

    // The page's "Done" button.
    void done();

    void viewDidLoad() override;

private:
    void refresh();

    std::shared_ptr<StoreProductViewControllerDelegate> delegate_;
    std::string itemId_;
    bool loaded_ = false;
    bool answered_ = false;
    std::shared_ptr<Label> idLabel_;
    std::shared_ptr<Label> statusLabel_;
    bool finished_ = false;
};

}  // namespace platform
