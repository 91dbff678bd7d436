/*
 * Tablet counterpart of the phone grid. It builds the tablet viewer and legal screen, and keeps
 * the process's shared interstitial slot filled: the first ad is made once set-up finishes, and
 * when the current one unloads or fails, a fresh ad takes its place.
 */
#include "screens/ViewController_iPad.h"

#include "ads/FullViewAdController.h"
#include "promotion/MoreViewController_iPad.h"
#include "screens/SinglePageViewController_iPad.h"

ViewController_iPad::ViewController_iPad() : ThumbnailGridController(GridProfile::pad()) {}

std::shared_ptr<platform::ViewController> ViewController_iPad::makeSinglePageViewController(json list, int index)
{
    auto viewer = std::make_shared<SinglePageViewController_iPad>();
    viewer->setImageList(std::move(list));
    viewer->setCurrentImage(index);
    return viewer;
}

void ViewController_iPad::presentLegalPages() { presentViewController(std::make_shared<MoreViewController_iPad>(), true); }

std::shared_ptr<platform::InterstitialAd> ViewController_iPad::makeInterstitial()
{
    auto ad = std::make_shared<platform::InterstitialAd>();
    // shared_from_this needs this controller to be owned by a shared_ptr already; the aliasing
    // pointer shares that ownership while pointing at the delegate base.
    ad->setDelegate(std::shared_ptr<platform::InterstitialAdDelegate>(shared_from_this(), this));
    return ad;
}

void ViewController_iPad::didFinishSetUp() { sharedInterstitialAd() = makeInterstitial(); }

void ViewController_iPad::cycleInterstitial()
{
    // The outgoing ad's delegate is cleared first, so it no longer calls back into this
    // controller.
    if (auto& current = sharedInterstitialAd())
        current->setDelegate({});
    sharedInterstitialAd() = makeInterstitial();
}

void ViewController_iPad::interstitialAdDidUnload(platform::InterstitialAd&) { cycleInterstitial(); }

void ViewController_iPad::interstitialAd_didFailWithError(platform::InterstitialAd&, const std::string&) { cycleInterstitial(); }
