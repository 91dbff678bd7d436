#include "platform/services/SocialComposeViewController.h"

#include <map>

#include "platform/foundation/Paths.h"

namespace platform {

namespace {
std::map<SocialService, bool>& availability()
{
    static std::map<SocialService, bool> available{{SocialService::Facebook, true}, {SocialService::Twitter, true}};
    return available;
}
}  // namespace

std::shared_ptr<SocialComposeViewController> SocialComposeViewController::composeViewControllerForServiceType(
    SocialService service)
{
    if (service != SocialService::Facebook && service != SocialService::Twitter)
        return nullptr;
    return std::make_shared<SocialComposeViewController>(service);
}

SocialComposeViewController::SocialComposeViewController(SocialService service) : service_(service) {}
SocialComposeViewController::~SocialComposeViewController() = default;

bool SocialComposeViewController::isAvailableForServiceType(SocialService service) { return availability()[service]; }
void SocialComposeViewController::setAvailable(SocialService service, bool available) { availability()[service] = available; }

std::string SocialComposeViewController::serviceName(SocialService service)
{
    return service == SocialService::Facebook ? "Facebook" : "Twitter";
}

bool SocialComposeViewController::setInitialText(const std::string& text)
{
    if (presentingViewController())
        return false;
    text_ = text;
    refresh();
    return true;
}

bool SocialComposeViewController::addImage(ImagePtr image)
{
    if (!image || presentingViewController())
        return false;
    images_.push_back(std::move(image));
    refresh();
    return true;
}

bool SocialComposeViewController::post()
{
    if (finished_ || !isAvailableForServiceType(service_))
        return false;
    const std::string folder = files::join(AppHome::root(), "Outbox");
    if (!files::createDirectories(folder))
        return false;
    std::string base;
    for (int n = 1;; ++n) {
        base = files::join(folder, serviceName(service_) + "-" + std::to_string(n));
        if (!files::exists(base + ".txt"))
            break;
    }
    for (std::size_t k = 0; k < images_.size(); ++k)
        if (!files::writeAtomically(base + "-" + std::to_string(k + 1) + ".png", images_[k]->pngData()))
            return false;
    if (!files::writeAtomically(base + ".txt", text_))
        return false;
    written_ = base + ".txt";
    finish(SocialComposeResult::Done);
    return true;
}

void SocialComposeViewController::cancel() { finish(SocialComposeResult::Cancelled); }

void SocialComposeViewController::finish(SocialComposeResult result)
{
    if (finished_)
        return;
    finished_ = true;
    auto self = shared_from_this();
    // The sheet closes itself; its presenter is told nothing beyond the completion handler.
    dismissViewController(true);
    if (auto handler = std::move(completion_))
        handler(result);
}

void SocialComposeViewController::viewDidLoad()
{
    view()->setBackgroundColor(Color::whiteColor());
    refresh();
}

void SocialComposeViewController::refresh() {}

}  // namespace platform
