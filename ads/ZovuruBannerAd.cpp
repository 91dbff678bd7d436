/*
 * Runs the house banner as a view that schedules its own next pass. Each pass keeps the bundled
 * plist entries of this device family and picks the one after the entry saved in the user
 * defaults. It then saves that entry, swaps in a picture button for it and schedules itself again
 * on the main run loop with this banner as owner. A tap opens the store sheet when it is
 * available, else the entry's link.
 */
#include "ads/ZovuruBannerAd.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Application.h"

using platform::JsonValue;

namespace {

const char* const kShownKey = "LocalBannerAdShow";

// A missing plist, or a "Root" that is not an array, gives an empty list.
json bundledEntries()
{
    auto path = platform::Bundle::main().pathForResource("OfflineBannerAd.plist");
    if (!path)
        return json::array();
    const json file = platform::PropertyList::readDictionary(*path);
    const json& root = JsonValue::member(file, "Root");
    return root.is_array() ? root : json::array();
}

}  // namespace

ZovuruBannerAd::ZovuruBannerAd() = default;

ZovuruBannerAd::~ZovuruBannerAd() { stopRotation(); }

// Cancels every delayed call registered with this banner as owner, which is how the pending
// rotation pass is dropped.
void ZovuruBannerAd::stopRotation() { platform::RunLoop::main().cancelAll(this); }

void ZovuruBannerAd::bannerAdConfigure() { localAdConfigureWithView(); }

// Matching is exact and case-sensitive; a non-array list, and entries without a string
// "deviceFamily", add nothing.
json ZovuruBannerAd::filterStoreBannerAd_withDeviceFamily(const json& list, const std::string& family)
{
    json matching = json::array();
    if (!list.is_array())
        return matching;
    for (const json& entry : list) {
        const json& value = JsonValue::member(entry, "deviceFamily");
        if (value.is_string() && value.get<std::string>() == family)
            matching.push_back(entry);
    }
    return matching;
}

void ZovuruBannerAd::localAdConfigureWithView()
{
    // Cancelled first so that a direct call while a pass is pending does not leave two rotation
    // timers running.
    stopRotation();
    const json entries =
        filterStoreBannerAd_withDeviceFamily(bundledEntries(), platform::Device::isPad() ? "iPad" : "iPhone");
    // Nothing to promote on this device: the strip stays empty and nothing rotates.
    if (entries.empty())
        return;

    auto& defaults = platform::UserDefaults::standard();
    const json saved = defaults.objectForKey(kShownKey);
    std::size_t index = 0;
    // Whole entries are compared: with A, B, C and B saved, the index is 2 (C); with C saved, (2 +
    // 1) % 3 wraps to 0 (A); no match starts at A.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == saved) {
            index = (i + 1) % entries.size();
            break;
        }
    }
    const json& entry = entries[index];
    defaults.setObject(kShownKey, entry);
    defaults.synchronize();

    appId_ = JsonValue::textValue(JsonValue::member(entry, "appId"));
    clickLink_ = JsonValue::textValue(JsonValue::member(entry, "ClickLink"));

    // Only the newest entry is seen and tapped, so the previous button goes.
    if (button_)
        button_->removeFromSuperview();
    button_ = std::make_shared<platform::Button>(platform::Rect{0, 0, bounds().width(), bounds().height()});
    const json& picture = JsonValue::member(entry, "ImageLink");
    if (picture.is_string() && !picture.get<std::string>().empty())
        button_->setBackgroundImage(platform::Image::named(picture.get<std::string>()));
    // The tap and the timer both capture a weak reference, so neither keeps a removed banner
    // alive.
    std::weak_ptr<View> weak = weak_from_this();
    button_->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::View*) {
        if (auto self = std::static_pointer_cast<ZovuruBannerAd>(weak.lock()))
            self->bannerAdButtonPressed();
    });
    addSubview(button_);

    platform::RunLoop::main().after(
        kRotationSeconds,
        [weak] {
            if (auto self = std::static_pointer_cast<ZovuruBannerAd>(weak.lock()))
                self->localAdConfigureWithView();
        },
        this);
}

void ZovuruBannerAd::bannerAdButtonPressed()
{
    // Without the store sheet the link opens instead; an empty link makes the tap do nothing.
    if (platform::StoreProductViewController::isAvailable())
        appDetailsOpenWithAppId(appId_);
    else if (!clickLink_.empty())
        platform::Application::shared().openURL(clickLink_);
}

void ZovuruBannerAd::appDetailsOpenWithAppId(const std::string& appId)
{
    // Nothing opens when the presenting controller is gone or was never set.
    auto controller = controller_.lock();
    if (!controller)
        return;
    auto sheet = std::make_shared<platform::StoreProductViewController>();
    // The sheet keeps this banner alive until the user closes it, even if the strip drops it.
    sheet->setDelegate(std::static_pointer_cast<ZovuruBannerAd>(shared_from_this()));
    // The load result is ignored: the sheet is presented at once either way.
    sheet->loadProduct(appId, [](bool, const std::string&) {});
    controller->presentViewController(sheet, true, {});
}

void ZovuruBannerAd::productViewControllerDidFinish(platform::StoreProductViewController& controller)
{
    controller.dismissViewController(true);
}
