#pragma once

#include <memory>
#include <string>

#include "platform/services/StoreProductViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "services/ZovuruRaterDelegate.h"

// Asks the user, at most once a day, to rate the app, starting a day after the first check and
// never again once they chose to rate. Make one with make_shared, set its delegate and controller,
// call showRateView and let go: its alert, then its store page, keep it alive.
class ZovuruRater : public platform::View,
                    public platform::AlertViewDelegate,
                    public platform::StoreProductViewControllerDelegate {
public:
    // User-default keys, shared with the grids' own daily check.
    static constexpr const char* kRated = "APPRATED";
    static constexpr const char* kStoreDate = "storeDate";
    static constexpr const char* kCancel = "APPRATERCANCEL";
    static constexpr const char* kRemind = "APPRATERATERREMIND";
    static constexpr double kWait = 86400.0;

    std::string className() const override { return "ZovuruRater"; }

    void setDelegate(std::shared_ptr<ZovuruRaterDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ZovuruRaterDelegate> delegate() const { return delegate_; }
    void setController(std::shared_ptr<platform::ViewController> controller) { controller_ = std::move(controller); }
    std::shared_ptr<platform::ViewController> controller() const { return controller_; }
    const std::string& appId() const { return appId_; }

    // The daily rule, and the prompt when it passes.
    void showRateView();
    // The daily rule alone: true when a prompt is due. The first check only stamps the start of
    // the wait. The grids run it before they make a rater.
    static bool ratingDue();

    void alertView_clickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;
    // Shows the store page of the settings file's "APP id" (the argument is not used).
    void appRaterOpenWithAppId(const std::string& appId);
    void productViewControllerDidFinish(platform::StoreProductViewController& controller) override;
    // Opens the store's review page of the app by URL.
    void gotoReviews();
    // That page's URL.
    static std::string reviewPageUrl();

private:
    // Keep-alives until the prompt has ended (alert answered, store page done): the rater itself
    // lives no longer, held only by its alert and then its store page. Its maker keeps no reference.
    std::shared_ptr<ZovuruRaterDelegate> delegate_;
    std::shared_ptr<platform::ViewController> controller_;
    std::string appId_;
};
