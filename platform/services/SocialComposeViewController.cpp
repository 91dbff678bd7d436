/*
 * Composes a post in a sheet and, on Post, writes it as files under the app home's Outbox folder.
 * Whether each service has an account is a shared static map that refresh reads to enable Post.
 * setInitialText and addImage work only before the sheet has a presenter, and each calls refresh,
 * which does nothing until viewDidLoad has built the views. post and cancel both end in finish,
 * which runs only once: it dismisses the sheet and passes the result to the completion handler.
 */
#include "platform/services/SocialComposeViewController.h"

#include <map>

#include "platform/foundation/Paths.h"
#include "platform/services/SheetBar.h"
#include "platform/ui/ImageView.h"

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
    // Only the two known services get a controller; any other value gives null.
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
    // Any value other than Facebook is named Twitter.
    return service == SocialService::Facebook ? "Facebook" : "Twitter";
}

bool SocialComposeViewController::setInitialText(const std::string& text)
{
    // Once the sheet is presented its content is the user's, so the call is refused.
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
    // A finished sheet, or a service with no account, refuses and the sheet stays open.
    if (finished_ || !isAvailableForServiceType(service_))
        return false;
    const std::string folder = files::join(AppHome::root(), "Outbox");
    if (!files::createDirectories(folder))
        return false;
    std::string base;
    // Takes the first n whose .txt does not exist: if Twitter-1.txt and Twitter-2.txt are present,
    // the post becomes Twitter-3. Only the .txt is checked, so a picture left under that number is
    // overwritten.
    for (int n = 1;; ++n) {
        base = files::join(folder, serviceName(service_) + "-" + std::to_string(n));
        if (!files::exists(base + ".txt"))
            break;
    }
    // The pictures are written before the text, so a number counts as taken only after all its
    // pictures are written. They are numbered from 1: Twitter-3-1.png, Twitter-3-2.png.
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
    // Holds the controller alive through the dismissal and the handler, whatever references the
    // presenter drops.
    auto self = shared_from_this();
    // The sheet closes itself; its presenter is told nothing beyond the completion handler.
    dismissViewController(true);
    // Moved out first, so the handler runs at most once and is released afterwards.
    if (auto handler = std::move(completion_))
        handler(result);
}

void SocialComposeViewController::viewDidLoad()
{
    auto v = view();
    v->setBackgroundColor(Color::whiteColor());
    const double width = v->bounds().width();
    auto bar = std::make_shared<SheetBar>(width, serviceName(service_), "Cancel", "Post");
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The button actions hold the controller only weakly, so its view tree does not keep it alive;
    // a tap after it is gone does nothing.
    auto self = [weak] { return std::static_pointer_cast<SocialComposeViewController>(weak.lock()); };
    bar->leftButton()->addAction(ControlEvent::TouchUpInside, [self](View*) {
        if (auto s = self())
            s->cancel();
    });
    bar->rightButton()->addAction(ControlEvent::TouchUpInside, [self](View*) {
        if (auto s = self())
            s->post();
    });
    // Kept so refresh can enable Post only when the service has an account.
    postButton_ = bar->rightButton();
    v->addSubview(bar);
    notice_ = std::make_shared<Label>(Rect{16, SheetBar::kHeight + 8, width - 32, 40});
    notice_->setNumberOfLines(0);
    notice_->setTextColor(Color::rgba(0.8, 0.2, 0.2));
    v->addSubview(notice_);
    // Created with zero height; refresh sizes it to fit its text.
    textLabel_ = std::make_shared<Label>(Rect{16, SheetBar::kHeight + 56, width - 32, 0});
    textLabel_->setNumberOfLines(0);
    textLabel_->setFont(Font::systemFont(16));
    v->addSubview(textLabel_);
    pictures_ = std::make_shared<View>(Rect{16, 0, width - 32, 100});
    v->addSubview(pictures_);
    refresh();
}

void SocialComposeViewController::refresh()
{
    if (!textLabel_)
        return;
    const bool available = isAvailableForServiceType(service_);
    notice_->setText(available ? "" : "No " + serviceName(service_) + " account is set up on this computer.");
    postButton_->setEnabled(available);
    textLabel_->setText(text_);
    Rect f = textLabel_->frame();
    // Fits the height to the text, with a huge height bound so the label's width alone limits it.
    textLabel_->setFrame({f.x(), f.y(), f.width(), textLabel_->sizeThatFits({f.width(), 1e6}).height});
    pictures_->removeAllSubviews();
    // The picture strip is rebuilt on each refresh and sits 12 points below the text.
    pictures_->setFrame({16, textLabel_->frame().maxY() + 12, pictures_->frame().width(), 100});
    double x = 0;
    for (const auto& image : images_) {
        auto thumb = std::make_shared<ImageView>(Rect{x, 0, 100, 100});
        thumb->setImage(image);
        thumb->setContentMode(ContentMode::AspectFit);
        pictures_->addSubview(thumb);
        // Thumbnails are 100 wide with 8-point gaps, so the third one starts at x 216.
        x += 108;
    }
}

}  // namespace platform
