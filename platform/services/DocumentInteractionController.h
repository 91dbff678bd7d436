#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/ui/ActionSheet.h"

namespace platform {

class View;
class DocumentInteractionController;

class DocumentInteractionControllerDelegate {
public:
    virtual ~DocumentInteractionControllerDelegate() = default;
    // The open-in menu closed, with or without a choice.
    virtual void documentInteractionControllerDidDismissOpenInMenu(DocumentInteractionController&) {}
};

// Hands a file to another application through an "open in" menu that lists the applications
// taking the file's type. The desktop has no such applications unless a test registers one; a
// chosen application receives the file's path on a later turn. The menu keeps the controller
// alive while it is shown.
class DocumentInteractionController : public ActionSheetDelegate,
                                      public std::enable_shared_from_this<DocumentInteractionController> {
public:
    struct Application {
        std::string name;
        std::string typeIdentifier;
        std::function<void(const std::string& path)> open;
    };
    static void registerApplication(Application application);
    static void removeAllApplications();

    // A "file://" URL; the controller keeps no file of its own.
    static std::shared_ptr<DocumentInteractionController> interactionControllerWithURL(const std::string& fileURL);
    static std::string fileURLWithPath(const std::string& path);
    // The path of a "file://" URL ("" for any other URL).
    static std::string pathOfFileURL(const std::string& url);

    explicit DocumentInteractionController(std::string fileURL);

    const std::string& URL() const { return url_; }
    const std::string& UTI() const { return uti_; }
    void setUTI(std::string uti) { uti_ = std::move(uti); }
    void setDelegate(std::weak_ptr<DocumentInteractionControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Shows the menu next to `rect` of `view`; false, with nothing shown, when no application takes
    // the file's type.
    bool presentOpenInMenuFromRect(const Rect& rect, View* view, bool animated);
    void dismissMenu(bool animated);
    bool isMenuVisible() const;
    const std::shared_ptr<ActionSheet>& menu() const { return menu_; }

    void actionSheet_clickedButtonAtIndex(ActionSheet& sheet, int buttonIndex) override;
    void actionSheet_didDismissWithButtonIndex(ActionSheet& sheet, int buttonIndex) override;

private:
    std::string url_;
    std::string uti_;
    std::weak_ptr<DocumentInteractionControllerDelegate> delegate_;
    std::shared_ptr<ActionSheet> menu_;
    std::vector<Application> offered_;
};

}  // namespace platform
