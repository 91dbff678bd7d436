/*
 * Runs the banner strip's mediation. setupWithList takes the advertiser list, requests its first
 * entry and keeps the rest in bannerAdSerializers_, and each network's callbacks report back here.
 * A load shows that network's view alone and removes views whose tag (the entry's serial) is
 * greater. A failure goes through failedWithPriorityCode, which walks a copy of the remaining
 * entries and ends at the house banner. Network views start hidden and each is kept in its own
 * member; a list update tears all of it down and sets up again.
 */
#include "ads/BannerAdController.h"

#include <algorithm>
#include <array>
#include <climits>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewAnimation.h"
#include "services/util/ReadNWrite.h"

using platform::JsonValue;
using platform::Rect;

namespace {

// Cache file of the server's advertiser list, read by activeBannerAdComany.
const char* const kListFile = "BannerAdAdvitiserList";
// The arrival of this notification makes checkStoreAdSerial compare the cached list with the one
// in use.
const char* const kUpdateNotification = "bannerUpdateList";

// The advertiser table: names by index, and each index's priority code.
constexpr std::array<const char*, 7> kAdvertisers = {"lumvo", "mobclix", "mobFox", "revmob", "greystripe", "iad", "admob"};
// Indexed like kAdvertisers. setupWithList stores the first entry's code in adPriority_, and the
// walk stores each asked entry's code in walkRequestCode_. greystripe and admob share one code, as
// they share one request path.
constexpr std::array<int, 7> kPriorityCodes = {5, 1, 2, 3, 6, 0, 6};
// Positions in kAdvertisers, so getBannerAdCompanyId's result can be switched on.
enum : int { kLumvo, kMobclix, kMobFox, kRevMob, kGreystripe, kIAd, kAdMob };

// The priority codes the failing networks compare with.
constexpr int kIAdCode = 0, kMobFoxCode = 2, kRevMobCode = 3, kAdMobCode = 6;

std::string entryName(const json& entry) { return JsonValue::textValue(JsonValue::member(entry, "advertiser_name")); }

int entrySerial(const json& entry)
{
    const long long serial = JsonValue::integerValue(JsonValue::member(entry, "priority_serial"));
    // Narrowed by clamping rather than a cast, so a serial of 5000000000 becomes INT_MAX instead
    // of a wrapped value. A greater serial means a lower priority.
    return int(std::clamp<long long>(serial, INT_MIN, INT_MAX));
}

}  // namespace

BannerAdController::BannerAdController() = default;

BannerAdController::~BannerAdController()
{
    // Observer and timer callbacks capture the raw this, so both are removed before the object
    // goes.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::RunLoop::main().cancelAll(this);
}

std::shared_ptr<BannerAdController> BannerAdController::self()
{
    // shared_from_this requires the controller to be owned by a shared_ptr already; the cast gives
    // the delegate setters the derived type.
    return std::static_pointer_cast<BannerAdController>(shared_from_this());
}

void BannerAdController::initWithiAd()
{
    adSetup();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing first means a repeated call registers one observer, not two.
    center.removeObserver(this, kUpdateNotification);
    center.addObserver(this, kUpdateNotification, [this](const std::string&) { checkStoreAdSerial(); });
}

json BannerAdController::defaultAdList()
{
    return json::array({{{"advertiser_name", "iad"}, {"priority_serial", "1"}},
                        {{"advertiser_name", "admob"}, {"priority_serial", "2"}},
                        {{"advertiser_name", "lumvo"}, {"priority_serial", "5"}}});
}

json BannerAdController::activeBannerAdComany()
{
    // A cache that is missing, not an array, or empty falls back to the built-in three entries.
    json cached = ReadNWrite::readFromDoucmentDirectory(kListFile);
    if (cached.is_array() && !cached.empty())
        return cached;
    return defaultAdList();
}

std::optional<int> BannerAdController::getBannerAdCompanyId(const std::string& name)
{
    // Names are matched exactly and case-sensitively, so "AdMob" finds nothing.
    for (std::size_t i = 0; i < kAdvertisers.size(); ++i)
        if (name == kAdvertisers[i])
            return int(i);
    return std::nullopt;
}

void BannerAdController::adSetup() { setupWithList(activeBannerAdComany()); }

void BannerAdController::setupWithList(const json& list)
{
    bannerAdSerializers_ = list.is_array() ? list : json::array();
    // storedAdList_ keeps the whole list for checkStoreAdSerial's comparison. bannerAdSerializers_
    // loses its first entry below and holds only the fallbacks.
    storedAdList_ = bannerAdSerializers_;
    if (bannerAdSerializers_.empty())
        return;
    const json first = bannerAdSerializers_.front();
    bannerAdSerializers_.erase(bannerAdSerializers_.begin());
    const std::string name = entryName(first);
    // Example with the built-in list: "iad" is index 5, so adPriority_ becomes 0 and admob then
    // lumvo remain. An unknown first name leaves adPriority_ unchanged.
    if (auto index = getBannerAdCompanyId(name))
        adPriority_ = kPriorityCodes[std::size_t(*index)];
    comanyIdWiseAdCall_withSerialTag(name, entrySerial(first));
}

void BannerAdController::comanyIdWiseAdCall_withSerialTag(const std::string& name, int tag)
{
    // An unknown name requests nothing and reports nothing, so a walk that reaches it stops there
    // until something else calls failedWithPriorityCode.
    auto index = getBannerAdCompanyId(name);
    if (!index)
        return;
    switch (*index) {
    case kLumvo: zovuruAdWithSerialTag(tag); break;
    case kMobclix: initWithMobclixAdWithSerialTag(tag); break;
    case kMobFox: mobFoxAdConfigureWithSerialTag(tag); break;
    case kRevMob: revMobBannerAdConfigWithSerialTag(tag); break;
    // Greystripe falls through to the AdMob request.
    case kGreystripe:
    case kAdMob: adMObAdConfigWithTag(tag); break;
    case kIAd: iadConfigureWithSerialTag(tag); break;
    default: break;
    }
}

// ---- Requests ----

void BannerAdController::zovuruAdWithSerialTag(int tag)
{
    // Only one house banner exists at a time. Unlike the network views, it is shown at once, with
    // no load callback.
    dropHouseBanner();
    auto house = std::make_shared<ZovuruBannerAd>();
    house->setTag(tag);
    house->setController(controller_.lock());
    house->setFrame({0, 0, bounds().width(), bounds().height()});
    house->bannerAdConfigure();
    addSubview(house);
    house->setHidden(false);
    lumvoBannerAd_ = std::move(house);
}

void BannerAdController::initWithMobclixAdWithSerialTag(int /*tag*/)
{
    // The network is gone: nothing is requested and nothing answers.
}

void BannerAdController::mobFoxAdConfigureWithSerialTag(int tag)
{
    // The view is made once; later calls only request again, so its tag stays the one given at
    // creation.
    if (!mobFoxBannerAdView_) {
        const double w = bounds().width(), h = bounds().height();
        // Example: on a strip 768 wide, the 728-wide iPad banner sits at x 20; elsewhere it is 320
        // wide at x 0.
        const Rect frame = platform::Device::isPad() ? Rect{(w - 728) / 2, 0, 728, h} : Rect{0, 0, 320, h};
        auto view = std::make_shared<platform::MobFoxBannerView>(frame);
        view->setRequestMayReplaceDelegate(false);
        view->setDelegate(std::static_pointer_cast<platform::MobFoxBannerViewDelegate>(self()));
        view->setBackgroundColor(platform::Color::clear());
        view->setRefreshTransition(platform::MobFoxRefreshTransition::FlipFromLeft);
        view->setAutoresizingMask(platform::AutoresizeFlexibleWidth | platform::AutoresizeFlexibleHeight);
        addSubview(view);
        view->setTag(tag);
        view->setHidden(true);
        mobFoxBannerAdView_ = std::move(view);
    }
    mobFoxBannerAdView_->setRequestURL(kMobFoxRequestURL);
    mobFoxBannerAdView_->requestAd();
}

void BannerAdController::revMobBannerAdConfigWithSerialTag(int tag)
{
    // An existing view just reloads and keeps its first tag.
    if (revMobBannerAd_) {
        revMobBannerAd_->loadAd();
        return;
    }
    auto view = platform::RevMobBannerView::sessionBannerView();
    view->setDelegate(std::static_pointer_cast<platform::RevMobBannerViewDelegate>(self()));
    view->loadAd();
    view->setFrame(platform::Device::isPad() ? Rect{0, 0, 768, 90} : Rect{0, 0, 320, 50});
    view->setTag(tag);
    addSubview(view);
    view->setHidden(true);
    revMobBannerAd_ = std::move(view);
}

void BannerAdController::adMObAdConfigWithTag(int tag)
{
    // Unlike the other networks, AdMob gets a fresh view on every request. The old one is detached
    // as delegate and removed first.
    if (admobAd_) {
        admobAd_->setDelegate({});
        admobAd_->removeFromSuperview();
        admobAd_.reset();
    }
    auto view = std::make_shared<platform::AdMobBannerView>(platform::AdMobBannerView::smartBannerPortraitSize());
    view->setTag(tag);
    view->setDelegate(std::static_pointer_cast<platform::AdMobBannerViewDelegate>(self()));
    view->setAdUnitID(platform::Bundle::main().infoString("AdmobBannerId"));
    view->setFrame({0, 0, bounds().width(), bounds().height()});
    view->setRootViewController(controller_.lock());
    view->setHidden(true);
    addSubview(view);
    admobAd_ = view;
    // The request goes out last, after the view is stored and in the strip, so an answer finds
    // admobAd_ already set.
    view->loadRequest(createRequest());
}

void BannerAdController::iadConfigureWithSerialTag(int tag)
{
    // An existing banner asks for ads by itself and reports through its callbacks.
    if (iAdBanner_)
        return;
    // The iPad frame starts 12 points down, with a height of 66.
    auto view = std::make_shared<platform::IAdBannerView>(platform::Device::isPad() ? Rect{0, 12, 768, 66}
                                                                                    : Rect{0, 0, 320, 50});
    view->setTag(tag);
    view->setDelegate(std::static_pointer_cast<platform::IAdBannerViewDelegate>(self()));
    addSubview(view);
    view->setHidden(true);
    iAdBanner_ = std::move(view);
}

// ---- Success ----

void BannerAdController::showOnly(const platform::View* shown)
{
    // Called with null, as when the MobFox member is empty, it hides every subview.
    for (const auto& sub : subviews())
        sub->setHidden(sub.get() != shown);
}

void BannerAdController::bannerViewDidLoadAd(platform::IAdBannerView& banner)
{
    showOnly(&banner);
    // Cancelling before scheduling clears any earlier re-cycle without cancelling the new one
    // below.
    cancelWithLowerPriorityAdvertiser(banner.tag());
    // Thirty seconds later the walk moves on as though iAd had failed, so other networks get
    // turns. Any later load cancels this timer.
    platform::RunLoop::main().after(kIAdRecycleSeconds, [this] { anotherAdCall(); }, this);
}

void BannerAdController::revmobAdDidReceive(platform::RevMobBannerView& banner)
{
    showOnly(&banner);
    cancelWithLowerPriorityAdvertiser(banner.tag());
}

void BannerAdController::adViewDidReceiveAd(platform::AdMobBannerView& banner)
{
    showOnly(&banner);
    cancelWithLowerPriorityAdvertiser(banner.tag());
}

std::string BannerAdController::publisherIdForMobFoxBannerView(platform::MobFoxBannerView& /*banner*/)
{
    return platform::Bundle::main().infoString("MobfoxPublisherId");
}

void BannerAdController::mobfoxBannerViewDidLoadMobFoxAd(platform::MobFoxBannerView& banner)
{
    // A local copy of the member, so the shown view and the tag come from the stored MobFox view
    // rather than from the callback's argument.
    auto keep = mobFoxBannerAdView_;
    showOnly(keep.get());
    slideInBannerView(banner);
    if (keep)
        cancelWithLowerPriorityAdvertiser(keep->tag());
}

void BannerAdController::mobfoxBannerViewDidLoadRefreshedAd(platform::MobFoxBannerView& banner)
{
    auto keep = mobFoxBannerAdView_;
    if (!keep)
        return;
    // Already in the strip: no slide, only a one-second animation to the identity transform.
    // Otherwise the banner slides in from below first.
    if (isBannerViewInHiearchy()) {
        cancelWithLowerPriorityAdvertiser(keep->tag());
        showOnly(keep.get());
        banner.setTransform(platform::Transform::identity());
        platform::ViewAnimation::begin("MobFox");
        platform::ViewAnimation::setDuration(1.0);
        banner.setTransform(platform::Transform::identity());
        platform::ViewAnimation::commit();
    } else {
        slideInBannerView(banner);
        cancelWithLowerPriorityAdvertiser(keep->tag());
        showOnly(keep.get());
    }
}

bool BannerAdController::isBannerViewInHiearchy() const
{
    // True only when the stored MobFox view is a direct subview of this strip.
    return mobFoxBannerAdView_ && mobFoxBannerAdView_->superview() == this;
}

void BannerAdController::slideInBannerView(platform::View& view)
{
    // Example: strip 320x50, banner 50 high. The centre goes to (160, 25) and the view starts 50
    // points lower, fully below the strip, then rises over one second.
    const double height = view.bounds().height();
    view.setBounds({0, 0, bounds().width(), height});
    view.setCenter({bounds().width() / 2, bounds().height() - height / 2});
    view.setTransform(platform::Transform::translation(0, height));
    platform::ViewAnimation::begin("MobFox");
    platform::ViewAnimation::setDuration(1.0);
    view.setTransform(platform::Transform::identity());
    platform::ViewAnimation::commit();
}

// ---- Failure ----

void BannerAdController::failedWithPriorityCode(int priorityCode)
{
    // The list's first network failed: walk the rest of the list again from its top. A network
    // may come again further down ("admob" and "greystripe" are one network); when the walk asked
    // it last, the failure is that later entry's and the walk goes on, or it would never end.
    if (adPriority_ == priorityCode && walkRequestCode_ != priorityCode) {
        // Only a failure of the first entry restarts the walk, and it restarts from a copy, so
        // bannerAdSerializers_ stays whole for the next restart.
        bannerAdCycleList_ = bannerAdSerializers_;
        walkRequestCode_.reset();
    }
    if (!bannerAdCycleList_ || bannerAdCycleList_->empty()) {
        // The house banner gets tag 8 here, so any network load with a smaller tag removes it
        // again.
        zovuruAdWithSerialTag(kHouseBannerTag);
        return;
    }
    // Built-in list trace: iAd fails with code 0, which equals adPriority_, so the walk restarts
    // at admob and records 6. An AdMob failure then does not match 0, and the walk goes on to
    // lumvo.
    const json next = bannerAdCycleList_->front();
    bannerAdCycleList_->erase(bannerAdCycleList_->begin());
    const std::string name = entryName(next);
    // An existing iAd view is not asked again: its failures stay the first entry's.
    if (auto index = getBannerAdCompanyId(name); index && !(*index == kIAd && iAdBanner_))
        walkRequestCode_ = kPriorityCodes[std::size_t(*index)];
    comanyIdWiseAdCall_withSerialTag(name, entrySerial(next));
}

// An iAd failure and the 30-second re-cycle both report code 0.
void BannerAdController::anotherAdCall() { failedWithPriorityCode(kIAdCode); }
void BannerAdController::failAdmobCallOtherAd() { failedWithPriorityCode(kAdMobCode); }

void BannerAdController::bannerView_didFailToReceiveAdWithError(platform::IAdBannerView&, const std::string&)
{
    anotherAdCall();
}

void BannerAdController::mobfoxBannerView_didFailToReceiveAdWithError(platform::MobFoxBannerView&, const std::string&)
{
    failedWithPriorityCode(kMobFoxCode);
}

void BannerAdController::revmobAdDidFailWithError(platform::RevMobBannerView&, const std::string&)
{
    failedWithPriorityCode(kRevMobCode);
}

void BannerAdController::adView_didFailToReceiveAdWithError(platform::AdMobBannerView&, const std::string&)
{
    failAdmobCallOtherAd();
}

// ---- Lower priorities and list updates ----

namespace {

template <class BannerView>
void dropIf(std::shared_ptr<BannerView>& view, bool drop)
{
    if (!view || !drop)
        return;
    // The controller is detached as delegate, and the member is emptied before the view leaves the
    // strip.
    view->setDelegate({});
    auto gone = std::move(view);
    gone->removeFromSuperview();
}

}  // namespace

void BannerAdController::dropHouseBanner()
{
    if (!lumvoBannerAd_)
        return;
    // Moved out first so lumvoBannerAd_ is already empty; the banner's rotation is stopped after
    // it leaves the strip.
    auto gone = std::move(lumvoBannerAd_);
    gone->removeFromSuperview();
    gone->stopRotation();
}

void BannerAdController::cancelWithLowerPriorityAdvertiser(int tag)
{
    // The pending iAd re-cycle.
    platform::RunLoop::main().cancelAll(this);
    // The comparison is strictly greater, so a view with the same tag as the loaded one stays.
    dropIf(iAdBanner_, iAdBanner_ && iAdBanner_->tag() > tag);
    dropIf(mobFoxBannerAdView_, mobFoxBannerAdView_ && mobFoxBannerAdView_->tag() > tag);
    dropIf(revMobBannerAd_, revMobBannerAd_ && revMobBannerAd_->tag() > tag);
    dropIf(admobAd_, admobAd_ && admobAd_->tag() > tag);
    if (lumvoBannerAd_ && lumvoBannerAd_->tag() > tag)
        dropHouseBanner();
}

void BannerAdController::tearDown()
{
    // Empties every list and view and forgets the walk, so setupWithList starts from nothing.
    bannerAdSerializers_ = json::array();
    storedAdList_ = json::array();
    dropIf(iAdBanner_, true);
    dropIf(mobFoxBannerAdView_, true);
    dropIf(revMobBannerAd_, true);
    dropIf(admobAd_, true);
    dropHouseBanner();
    bannerAdCycleList_.reset();
    walkRequestCode_.reset();
}

void BannerAdController::checkStoreAdSerial()
{
    json list = activeBannerAdComany();
    // Compared with the full list as last set up, not with the remainder. An equal list changes
    // nothing, even while a walk is running.
    if (list == storedAdList_)
        return;
    // A pending iAd re-cycle stays: when it comes, it works on the new list.
    tearDown();
    setupWithList(list);
}

std::shared_ptr<BannerAdController>& sharedBannerAd()
{
    // Never destroyed: the strip lives until the process ends, past static destruction.
    static auto* banner = new std::shared_ptr<BannerAdController>();
    return *banner;
}
