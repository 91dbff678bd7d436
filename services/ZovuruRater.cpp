/*
 * Decides when to ask the user to rate the app and shows that prompt. It keeps its state in four
 * user-default keys. ratingDue applies the rule: never after a rating, first stamp the start date,
 * then wait kWait seconds. showRateView shows a two-button alert. The alert answer either records
 * the rating and opens the store page or review URL, or restarts the wait.
 */
#include "services/ZovuruRater.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"

using platform::Bundle;
using platform::UserDefaults;

namespace {
void startWaiting(UserDefaults& defaults)
{
    defaults.setBool(ZovuruRater::kRemind, false);
    defaults.setBool(ZovuruRater::kCancel, false);
    defaults.setDate(ZovuruRater::kStoreDate, platform::Dates::now());
    defaults.synchronize();
}
}  // namespace

bool ZovuruRater::ratingDue()
{
    auto& defaults = UserDefaults::standard();
    // A stored rating ends all prompts for good.
    if (defaults.boolForKey(kRated))
        return false;
    auto since = defaults.dateForKey(kStoreDate);
    // The first check only records now as the start of the wait and reports nothing due.
    if (!since) {
        startWaiting(defaults);
        return false;
    }
    if (defaults.boolForKey(kCancel) && !defaults.boolForKey(kRemind))
        return false;
    // kWait is 86400 seconds, so a prompt is due once a full day has passed since the stored date.
    return platform::Dates::hasElapsed(*since, kWait);
}

void ZovuruRater::showRateView()
{
    if (!ratingDue())
        return;
    Bundle& b = Bundle::main();
    auto self = std::dynamic_pointer_cast<ZovuruRater>(shared_from_this());
    auto alert = platform::AlertView::make(platform::formatText(b.localizedString("RATETITLE"), {b.localizedString("AppName")}),
                                           b.localizedString("RATEBODY"), self, b.localizedString("RATEREMINDLATERTEXT"),
                                           {b.localizedString("RATENOWBUTTONTEXT")});
    alert->show();
}

void ZovuruRater::alertView_clickedButtonAtIndex(platform::AlertView& alert, int buttonIndex)
{
    auto& defaults = UserDefaults::standard();
    // Index 1 is the single extra button ("RATENOWBUTTONTEXT"). Index 0 is the remind-later
    // button.
    if (buttonIndex == 1) {
        // Stored before the page opens, so the prompt never returns even if the page fails.
        defaults.setBool(kRated, true);
        defaults.synchronize();
        if (platform::StoreProductViewController::isAvailable()) {
            appId_ = Bundle::main().infoString("APP id");
            appRaterOpenWithAppId(appId_);
        } else {
            gotoReviews();
        }
    } else if (buttonIndex == 0) {
        // Remind later clears both flags and stamps now, so the next prompt comes a day later.
        startWaiting(defaults);
        alert.dismissWithClickedButtonIndex(0, true);
    }
}

void ZovuruRater::appRaterOpenWithAppId(const std::string&)
{
    // Without a controller to present from, the store page is not shown, but the rating already
    // stays recorded.
    if (!controller_)
        return;
    auto page = std::make_shared<platform::StoreProductViewController>();
    page->setDelegate(std::dynamic_pointer_cast<ZovuruRater>(shared_from_this()));
    page->loadProduct(Bundle::main().infoString("APP id"), [](bool, const std::string&) {});
    controller_->presentViewController(page, true);
}

void ZovuruRater::productViewControllerDidFinish(platform::StoreProductViewController& controller)
{
    controller.dismissViewController(true);
}

std::string ZovuruRater::reviewPageUrl()
{
    using platform::formatText;
    const std::string base = "itms-apps://itunes.apple.com/WebObjects/MZStore.woa";
    std::string url = formatText("%@/wa/viewContentsUserReviews?", {base});
    url = formatText("%@type=Purple+Software&id=", {url});
    // This gives ".../MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=" followed by
    // the percent-encoded "APP id".
    return formatText("%@%@", {url, platform::percentEncoded(Bundle::main().infoString("APP id"))});
}

void ZovuruRater::gotoReviews() { platform::Application::shared().openURL(reviewPageUrl()); }
