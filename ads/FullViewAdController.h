#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/services/AdMobInterstitial.h"
#include "platform/services/InterstitialAd.h"
#include "platform/services/RevMobFullscreen.h"
#include "platform/ui/ViewController.h"

// One request for a full-screen ad. The asking screen makes a fresh one for each request, calls
// callPageBrowseAdCallWithViewController once and keeps no reference: while the request waits for
// a network, the network's pending answer holds it, and it ends by itself.
//
// The request walks the server's list of full-screen advertisers in order: the first network with
// an ad shows it and the walk ends; a network with no ad is dropped and the next one is asked; an
// empty list, or a name the app does not know, ends the request with nothing shown.
class FullViewAdController : public std::enable_shared_from_this<FullViewAdController>,
                             public platform::RevMobFullscreenDelegate,
                             public platform::AdMobInterstitialDelegate {
public:
    FullViewAdController() = default;

    // The screen the ad is shown from (not retained).
    void callPageBrowseAdCallWithViewController(const std::shared_ptr<platform::ViewController>& controller);

    // Tries the current entry of the list, if any; moves along the list while networks answer at
    // once that they have no ad.
    void anotherAdCall();
    // Passes the current entry, if any.
    void companyListUpdate();
    // The network's index for an advertiser name (exact match), or none.
    static std::optional<int> getFullViewAdCompanyId(const std::string& name);
    void adCallWithCompanyName(const std::string& name);

    void revMobFullscreenAdCall();
    void iAdCall();
    void appLovinFullviewAdCall();
    void adMobFullScreenAdCall();
    void appsFireAdCall();
    void zovuruFullviewAdCall();

    // RevMob full-screen ad
    void fullscreenAdDidReceive() override;
    void fullscreenAdDidFail(const std::string& error) override;
    // AdMob interstitial
    void interstitialDidReceive(platform::AdMobInterstitial& ad) override;
    void interstitialDidFail(platform::AdMobInterstitial& ad, const std::string& error) override;

    // The list used when the server sent none.
    static json defaultFullViewAdCompanyList();

    std::shared_ptr<platform::ViewController> adShowerController() const { return adShowerController_.lock(); }
    // The entries not yet passed; the first is the one being tried.
    json fullViewAdCompnayList() const;
    const std::shared_ptr<platform::RevMobFullscreen>& revMobFullScreenAd() const { return revMobFullScreenAd_; }
    const std::shared_ptr<platform::AdMobInterstitial>& interstitialAdMob() const { return interstitialAdMob_; }

private:
    // Passes the current entry and asks the next network.
    void moveOn();
    // A request whose screen has gone, or left its window (a popped viewer), shows nothing more.
    bool screenGone() const;

    std::weak_ptr<platform::ViewController> adShowerController_;
    json fullViewAdCompnayList_ = json::array();
    // The entry being tried. The list is walked by index in a loop, so neither its length nor a
    // run of networks without an ad costs stack or copying.
    std::size_t current_ = 0;
    bool walking_ = false;
    bool nextRequested_ = false;
    std::shared_ptr<platform::RevMobFullscreen> revMobFullScreenAd_;
    std::shared_ptr<platform::AdMobInterstitial> interstitialAdMob_;
};

// The tablet grid's interstitial of the banner network, which full-screen requests present when it
// has loaded; null on the phone. The grid makes and renews it.
std::shared_ptr<platform::InterstitialAd>& sharedInterstitialAd();
