#include "platform/services/StoreProductViewController.h"

#include <cctype>

#include "platform/foundation/RunLoop.h"
#include "platform/services/SheetBar.h"

namespace platform {

namespace {
bool g_available = true;

bool isStoreId(const std::string& id)
{
    // Accepts 1 to 20 ASCII digits: "123456789" passes, while "", "12a" and a 21-digit id fail.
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
    // `this` is used only after the lock succeeds, so a controller released before that turn skips
    // the answer and the completion.
    RunLoop::main().post([this, weak, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self)
            return;
        // Reads itemId_ when the task runs, so if loadProduct is called twice before that turn,
        // both answers judge the later id.
        loaded_ = isStoreId(itemId_);
        answered_ = true;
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
    // Keeps the controller alive while the delegate dismisses it.
    auto self = shared_from_this();
    // Moved out so the delegate is released after this call and a repeated done cannot reach it.
    auto delegate = std::move(delegate_);
    if (delegate)
        delegate->productViewControllerDidFinish(*this);
    else
        dismissViewController(true);  // nobody to close it: do not leave the user stuck on it
}

void StoreProductViewController::viewDidLoad()
{
    auto v = view();
    v->setBackgroundColor(Color::whiteColor());
    const double width = v->bounds().width();
    auto bar = std::make_shared<SheetBar>(width, "Store", "Done", "");
    std::weak_ptr<ViewController> weak = weak_from_this();
    bar->leftButton()->addAction(ControlEvent::TouchUpInside, [weak](View*) {
        if (auto self = std::static_pointer_cast<StoreProductViewController>(weak.lock()))
            self->done();
    });
    v->addSubview(bar);
    idLabel_ = std::make_shared<Label>(Rect{20, 80, width - 40, 30});
    idLabel_->setFont(Font::boldSystemFont(20));
    idLabel_->setTextAlignment(TextAlignment::Center);
    v->addSubview(idLabel_);
    statusLabel_ = std::make_shared<Label>(Rect{20, 120, width - 40, 60});
    statusLabel_->setNumberOfLines(0);
    statusLabel_->setTextAlignment(TextAlignment::Center);
    statusLabel_->setTextColor(Color::white(0.4));
    v->addSubview(statusLabel_);
    refresh();
}

void StoreProductViewController::refresh()
{
    if (!idLabel_)
        return;
    // Shows the id before the load is answered as well, since loadProduct sets it at once.
    idLabel_->setText("Product " + itemId_);
    statusLabel_->setText(!answered_  ? "Loading..."
                          : loaded_ ? "Available in the store."
                                    : "There is no product with this id.");
}

}  // namespace platform
