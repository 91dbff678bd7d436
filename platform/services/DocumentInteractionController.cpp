/*
 * Hands a file to applications registered in a process-wide list. presentOpenInMenuFromRect picks,
 * in registration order, the applications whose type identifier equals the controller's UTI and
 * shows their names in an action sheet whose delegate is the controller. offered_ keeps that same
 * order, so a clicked button index picks its application. The chosen application runs on a later
 * turn with the decoded path. Dismissal drops the sheet and tells the delegate.
 */
#include "platform/services/DocumentInteractionController.h"

#include <cctype>

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

std::vector<DocumentInteractionController::Application>& applications()
{
    static std::vector<DocumentInteractionController::Application> list;
    return list;
}

const std::string kFileScheme = "file://";

}  // namespace

void DocumentInteractionController::registerApplication(Application application)
{
    applications().push_back(std::move(application));
}

void DocumentInteractionController::removeAllApplications() { applications().clear(); }

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::interactionControllerWithURL(
    const std::string& fileURL)
{
    return std::make_shared<DocumentInteractionController>(fileURL);
}

std::string DocumentInteractionController::fileURLWithPath(const std::string& path)
{
    return kFileScheme + percentEncoded(path, "/");
}

std::string DocumentInteractionController::pathOfFileURL(const std::string& url)
{
    if (url.compare(0, kFileScheme.size(), kFileScheme) != 0)
        return "";
    std::string path;
    for (std::size_t i = kFileScheme.size(); i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
            path += char(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += url[i];
        }
    }
    // A NUL would cut the path short where the file system reads it.
    return path.find('\0') == std::string::npos ? path : "";
}

DocumentInteractionController::DocumentInteractionController(std::string fileURL) : url_(std::move(fileURL)) {}

bool DocumentInteractionController::presentOpenInMenuFromRect(const Rect& rect, View* view, bool animated)
{
    // A second menu is never stacked on a visible one, and a URL without a usable path offers
    // nothing. The shared_from_this call below needs the controller to be held by a shared_ptr.
    if (isMenuVisible() || pathOfFileURL(url_).empty())
        return false;
    offered_.clear();
    std::vector<std::string> names;
    for (const auto& app : applications())
        if (app.typeIdentifier == uti_) {
            offered_.push_back(app);
            names.push_back(app.name);
        }
    if (offered_.empty())
        return false;
    menu_ = ActionSheet::make("", shared_from_this(), "Cancel", "", names);
    menu_->showFromRect(rect, view, animated);
    // When the sheet could not show, it is dropped so isMenuVisible() stays false.
    if (!menu_->isVisible()) {
        menu_.reset();
        return false;
    }
    return true;
}

void DocumentInteractionController::dismissMenu(bool animated)
{
    if (menu_)
        menu_->dismissWithClickedButtonIndex(menu_->cancelButtonIndex(), animated);
}

bool DocumentInteractionController::isMenuVisible() const { return menu_ && menu_->isVisible(); }

void DocumentInteractionController::actionSheet_clickedButtonAtIndex(ActionSheet&, int buttonIndex)
{
    // An index outside offered_ opens nothing.
    if (buttonIndex < 0 || std::size_t(buttonIndex) >= offered_.size())
        return;
    auto open = offered_[std::size_t(buttonIndex)].open;
    const std::string path = pathOfFileURL(url_);
    // The application gets the path on a later turn, never from inside the click.
    if (open)
        RunLoop::main().post([open, path] { open(path); });
}

void DocumentInteractionController::actionSheet_didDismissWithButtonIndex(ActionSheet&, int)
{
    // Resetting menu_ may free the sheet that held the last reference to this controller.
    auto self = shared_from_this();
    menu_.reset();
    if (auto delegate = delegate_.lock())
        delegate->documentInteractionControllerDidDismissOpenInMenu(*this);
}

}  // namespace platform
