/*
 * Shows the picture fitted to the area below a bar with Cancel and Done. finished_ lets only the
 * first of done and cancel act. Cancel dismisses at once without telling the delegate. Done
 * reports the current image_ to the delegate on a later run-loop turn, or dismisses the editor
 * when there is no delegate.
 */
#include "platform/services/PhotoEditorController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/services/SheetBar.h"

namespace platform {

PhotoEditorController::PhotoEditorController(ImagePtr image) : image_(std::move(image)) {}
PhotoEditorController::~PhotoEditorController() = default;

void PhotoEditorController::setImage(ImagePtr image)
{
    image_ = std::move(image);
    // Before viewDidLoad there is no image view; viewDidLoad then shows whatever image_ holds.
    if (imageView_)
        imageView_->setImage(image_);
}

void PhotoEditorController::done()
{
    if (finished_)
        return;
    finished_ = true;
    // Held weakly, so an editor released before the turn comes reports nothing.
    std::weak_ptr<ViewController> weak = weak_from_this();
    RunLoop::main().post([weak] {
        auto self = std::static_pointer_cast<PhotoEditorController>(weak.lock());
        if (!self)
            return;
        if (auto delegate = self->delegate_.lock())
            delegate->photoEditor_finishedWithImage(*self, self->image_);
        else
            self->dismissViewController(true);
    });
}

void PhotoEditorController::cancel()
{
    if (finished_)
        return;
    finished_ = true;
    dismissViewController(true);
}

void PhotoEditorController::viewDidLoad()
{
    auto v = view();
    v->setBackgroundColor(Color::black());
    const Rect bounds = v->bounds();
    auto bar = std::make_shared<SheetBar>(bounds.width(), "Edit", "Cancel", "Done");
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Both buttons go through this helper, so neither keeps the editor alive.
    auto self = [weak] { return std::static_pointer_cast<PhotoEditorController>(weak.lock()); };
    bar->leftButton()->addAction(ControlEvent::TouchUpInside, [self](View*) {
        if (auto s = self())
            s->cancel();
    });
    bar->rightButton()->addAction(ControlEvent::TouchUpInside, [self](View*) {
        if (auto s = self())
            s->done();
    });
    v->addSubview(bar);
    imageView_ = std::make_shared<ImageView>(
        Rect{0, SheetBar::kHeight, bounds.width(), bounds.height() - SheetBar::kHeight});
    imageView_->setContentMode(ContentMode::AspectFit);
    imageView_->setImage(image_);
    v->addSubview(imageView_);
}

}  // namespace platform
