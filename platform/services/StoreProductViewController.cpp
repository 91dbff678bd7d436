#include "platform/services/StoreProductViewController.h"

#include <cctype>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
bool g_available = true;

bool isStoreId(const std::string& id)
{
    if (id.empty() || id.size() > 20)
        return false;
    for (char c : id)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}
}  // namespace

StoreProductViewController::StoreProductViewController() = default;
StoreProductViewController::~StoreProductViewController() = default;

bool StoreProductViewController::isAvailable() { return g_available; }
void StoreProductViewController::setAvailable(bool available) { g_available = available; }

void StoreProductViewController::setDelegate(std::shared_ptr<StoreProductViewControllerDelegate> delegate)
{
    delegate_ = std::move(delegate);
}

void StoreProductViewController::loadProduct(const std::string& itemIdentifier,
                                             std::function<void(bool, const std::string&)> completion)
{
    itemId_ = itemIdentifier;
    std::weak_ptr<ViewController> weak = weak_from_this();
    RunLoop::main().post([this, weak, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self)
            return;
        loaded_ = isStoreId(itemId_);
        refresh();
        if (completion)
            completion(loaded_, loaded_ ? "" : "no product with the id \"" + itemId_ + "\"");
    });
}

void StoreProductViewController::done()
{
    if (finished_)
        return;
    finished_ = true;
    auto self = shared_from_this();
    auto delegate = std::move(delegate_);
    if (delegate)
        delegate->productViewControllerDidFinish(*this);
    else
        dismissViewController(true);  // nobody to close it: do not leave the user stuck on it
}

void StoreProductViewController::viewDidLoad()
{
    view()->setBackgroundColor(Color::whiteColor());
    refresh();
}

void StoreProductViewController::refresh() {}

}  // namespace platform
