#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace platform {

enum class SocialService { Facebook, Twitter };
enum class SocialComposeResult { Cancelled, Done };

// A modal composer for a post on a social service, with a text and pictures. There is no social
// account on the desktop: "Post" writes the post into the app home's Outbox/ folder (the text as
// <service>-<n>.txt, each picture as <service>-<n>-<k>.png) and closes the sheet; "Cancel" just
// closes it. Without an account for the service (configurable) the sheet only offers "Cancel".
class SocialComposeViewController : public ViewController {
public:
    // Null for a service the platform does not know.
    static std::shared_ptr<SocialComposeViewController> composeViewControllerForServiceType(SocialService service);
    explicit SocialComposeViewController(SocialService service);
    ~SocialComposeViewController() override;

    std::string className() const override { return "SocialComposeViewController"; }

    static bool isAvailableForServiceType(SocialService service);
    static void setAvailable(SocialService service, bool available);
    static std::string serviceName(SocialService service);

    SocialService service() const { return service_; }
    // False once the sheet is shown (the text is the user's then).
    bool setInitialText(const std::string& text);
    bool addImage(ImagePtr image);
    const std::string& text() const { return text_; }
    const std::vector<ImagePtr>& images() const { return images_; }

    // Called once with how the sheet ended (optional).
    void setCompletionHandler(std::function<void(SocialComposeResult)> handler) { completion_ = std::move(handler); }

    // ---- The user's choices ----
    // False (and the sheet stays) when there is no account for the service or the post cannot be
    // written.
    bool post();
    void cancel();
    // Where the last post went ("" before).
    const std::string& writtenPath() const { return written_; }

    void viewDidLoad() override;

private:
    void finish(SocialComposeResult result);
    void refresh();

    SocialService service_;
    std::string text_;
    std::vector<ImagePtr> images_;
    std::function<void(SocialComposeResult)> completion_;
    std::string written_;
    bool finished_ = false;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<View> pictures_;
    std::shared_ptr<Label> notice_;
    std::shared_ptr<Button> postButton_;
};

}  // namespace platform
