#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

namespace platform {

class PhotoEditorController;

class PhotoEditorControllerDelegate {
public:
    virtual ~PhotoEditorControllerDelegate() = default;
    // "Done": the picture as edited. The delegate dismisses the editor.
    virtual void photoEditor_finishedWithImage(PhotoEditorController& editor, ImagePtr image) = 0;
};

// A modal screen for editing a picture, with "Cancel" and "Done" in its bar. Cancel closes the
// screen by itself and tells nobody; Done hands the picture as it stands to the delegate on a
// later turn. The edits are scripted: setImage() replaces the picture being edited.
class PhotoEditorController : public ViewController {
public:
    explicit PhotoEditorController(ImagePtr image);
    ~PhotoEditorController() override;

    std::string className() const override { return "PhotoEditorController"; }

    void setDelegate(std::weak_ptr<PhotoEditorControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr image);

    // ---- The user's choices (the bar's buttons) ----
    void done();
    void cancel();

    void viewDidLoad() override;

private:
    ImagePtr image_;
    std::weak_ptr<PhotoEditorControllerDelegate> delegate_;
    std::shared_ptr<ImageView> imageView_;
    bool finished_ = false;
};

}  // namespace platform
