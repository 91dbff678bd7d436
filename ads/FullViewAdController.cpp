/*
 * Shows one full-screen ad, trying networks in the order of the cached server list or the built-in
 * one. callPageBrowseAdCallWithViewController resets the position to the start and calls
 * anotherAdCall, which requests the entry at current_. A network that cannot show calls moveOn,
 * which advances current_ and asks again. Networks that answer later do so through their
 * callbacks, which show the ad or move on. The walk ends at the list's end, at an unknown name, or
 * once the presenting screen has left its window.
 */
#include "ads/FullViewAdController.h"

#include <array>

#include "ads/FeatureAd.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonValue.h"
#include "platform/services/AppLovinClient.h"
#include "platform/services/AppsfireClient.h"
#include "services/Zovuru.h"
#include "services/util/ReadNWrite.h"

using platform::JsonValue;

namespace {

// Index = the network; "playhaven" and "appflood" both go to AppLovin, "mmedia" to Appsfire.
constexpr std::array<const char*, 7> kCompanies = {"revmob", "iAd", "playhaven", "admob", "mmedia", "appflood", "zovuru"};

}  // namespace

std::shared_ptr<platform::InterstitialAd>& sharedInterstitialAd()
{
    // Starts empty; iAdCall uses it only once something has stored a loaded interstitial in it.
    static std::shared_ptr<platform::InterstitialAd> ad;
    return ad;
}

json FullViewAdController::defaultFullViewAdCompanyList()
{
    // Serials run 1 to 7 in this order, so playhaven is tried first.
    const char* order[] = {"playhaven", "revmob", "iAd", "admob", "mmedia", "appflood", "zovuru"};
    json list = json::array();
    int serial = 1;
    for (const char* name : order)
        list.push_back({{"advertiser_name", name}, {"priority_serial", std::to_string(serial++)}});
    return list;
}

void FullViewAdController::callPageBrowseAdCallWithViewController(const std::shared_ptr<platform::ViewController>& controller)
{
    // Held weakly, as screenGone locks it, so the ad walk never keeps the screen alive.
    adShowerController_ = controller;
    json cached = ReadNWrite::readFromDoucmentDirectory("fullViewAdComanySerialList");
    fullViewAdCompnayList_ = cached.is_array() && !cached.empty() ? cached : defaultFullViewAdCompanyList();
    current_ = 0;
    anotherAdCall();
}

bool FullViewAdController::screenGone() const
{
    auto screen = adShowerController_.lock();
    // Gone means the controller was released, its view is not loaded, or its view is in no window.
    return !screen || !screen->isViewLoaded() || !screen->view()->window();
}

void FullViewAdController::anotherAdCall()
{
    // A network that has no ad moves on from inside this loop's call: note it and let the loop
    // take the next entry instead of going one call deeper.
    if (walking_) {
        nextRequested_ = true;
        return;
    }
    walking_ = true;
    const auto self = weak_from_this().lock();  // a network's answer may have been the last holder
    // Example: playhaven is first and AppLovin is not ready. moveOn raises current_ from 0 to 1
    // and, since walking_ is set, only flags nextRequested_. The loop then requests revmob, whose
    // load answers later, so the flag stays false and the loop ends.
    do {
        nextRequested_ = false;
        if (current_ >= fullViewAdCompnayList_.size() || screenGone())
            break;
        adCallWithCompanyName(
            JsonValue::textValue(JsonValue::member(fullViewAdCompnayList_[current_], "advertiser_name")));
    } while (nextRequested_);
    walking_ = false;
}

void FullViewAdController::companyListUpdate()
{
    // Stops at the list's size, so current_ never passes the end.
    if (current_ < fullViewAdCompnayList_.size())
        ++current_;
}

json FullViewAdController::fullViewAdCompnayList() const
{
    json rest = json::array();
    // The entries not yet tried, from current_ onward.
    for (std::size_t i = current_; i < fullViewAdCompnayList_.size(); ++i)
        rest.push_back(fullViewAdCompnayList_[i]);
    return rest;
}

void FullViewAdController::moveOn()
{
    companyListUpdate();
    anotherAdCall();
}

std::optional<int> FullViewAdController::getFullViewAdCompanyId(const std::string& name)
{
    for (std::size_t i = 0; i < kCompanies.size(); ++i)
        if (name == kCompanies[i])
            return static_cast<int>(i);
    return std::nullopt;
}

void FullViewAdController::adCallWithCompanyName(const std::string& name)
{
    // An unknown name maps to -1 and matches no case.
    switch (getFullViewAdCompanyId(name).value_or(-1)) {
    case 0: revMobFullscreenAdCall(); break;
    case 1: iAdCall(); break;
    case 2:
    case 5: appLovinFullviewAdCall(); break;
    case 3: adMobFullScreenAdCall(); break;
    case 4: appsFireAdCall(); break;
    case 6: zovuruFullviewAdCall(); break;
    default: break;  // unknown: the request ends here
    }
}

// ---- The networks ----

void FullViewAdController::revMobFullscreenAdCall()
{
    // A new ad object is made on every request; the controller is passed to it as a weak
    // reference.
    revMobFullScreenAd_ = platform::RevMobFullscreen::withPlacementId(
        platform::Bundle::main().infoString("REVMOB_FullViewAdID"));
    revMobFullScreenAd_->setDelegate(weak_from_this());
    revMobFullScreenAd_->loadAd();
}

void FullViewAdController::fullscreenAdDidReceive()
{
    // Shown only while the screen remains; otherwise the answer is dropped and the walk ends.
    if (revMobFullScreenAd_ && !screenGone())
        revMobFullScreenAd_->showAd();
}

void FullViewAdController::fullscreenAdDidFail(const std::string&) { moveOn(); }

void FullViewAdController::iAdCall()
{
    auto screen = adShowerController();
    const auto& interstitial = sharedInterstitialAd();
    // Moves on when any of these checks fails, including a present that returns false.
    if (screen && interstitial && interstitial->isLoaded() && interstitial->presentInView(screen->view()))
        return;
    moveOn();
}

void FullViewAdController::appLovinFullviewAdCall()
{
    if (platform::AppLovinClient::isInterstitialReadyForDisplay())
        platform::AppLovinClient::showInterstitial();
    else
        moveOn();
}

void FullViewAdController::adMobFullScreenAdCall()
{
    interstitialAdMob_ =
        std::make_shared<platform::AdMobInterstitial>(platform::Bundle::main().infoString("AdmobInterstitialId"));
    interstitialAdMob_->setDelegate(weak_from_this());
    interstitialAdMob_->loadRequest();
}

void FullViewAdController::interstitialDidReceive(platform::AdMobInterstitial& ad)
{
    if (!screenGone())
        ad.presentFromRootViewController(adShowerController());
}

void FullViewAdController::interstitialDidFail(platform::AdMobInterstitial&, const std::string&) { moveOn(); }

void FullViewAdController::appsFireAdCall()
{
    for (int type : {0, 1}) {
        // Type 0 is checked before type 1, and the first for which the client reports 1 is
        // requested.
        if (platform::AppsfireClient::modalAdAvailable(type) == 1) {
            platform::AppsfireClient::requestModalAd(type, adShowerController());
            return;
        }
    }
    moveOn();
}

void FullViewAdController::zovuruFullviewAdCall()
{
    const json list = ReadNWrite::readFromDoucmentDirectory("featureAdList");
    // With no featured app to show, the house step passes to the next network. The app featured
    // now is the cached list's first, not the one a shown ad last noted in the defaults.
    if (!list.is_array() || list.empty() ||
        Zovuru::sharedZovuru()->isAppInstalled(JsonValue::textValue(JsonValue::member(list[0], "app_urlscheme")))) {
        moveOn();
        return;
    }
    // Not stored here: the window holds the ad once it is shown. If configuring returns early,
    // this local pointer is the last owner, so the ad goes with it and the walk ends.
    auto ad = std::make_shared<FeatureAd>();
    ad->setController(adShowerController());
    ad->featureAdViewADConfigure();
}
