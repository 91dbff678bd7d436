#pragma once

#include <memory>
#include <string>

#include "catalogue/ThumbnailImageTouchDelegate.h"
#include "platform/foundation/Json.h"
#include "platform/services/StoreProductViewControllerDelegate.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "screens/CategoryCancelDelegate.h"
#include "screens/CategorySelectDelegate.h"
#include "screens/GridProfile.h"
#include "services/AsyncDataLoaderDelegate.h"
#include "services/ZovuruRaterDelegate.h"

class ThumbnailImageDownloader;

// The paged thumbnail grid, the app's root screen: one category's wallpapers (or the favourites)
// in pages of nine, with the order, favourites and category controls, two button bars that slide
// away once the user scrolls, and the side actions. ViewController (phone) and
// ViewController_iPad (tablet) are this class with their GridProfile.
class ThumbnailGridController : public platform::ViewController,
                                public platform::ScrollViewDelegate,
                                public ThumbnailImageTouchDelegate,
                                public CategorySelectDelegate,
                                public CategoryCancelDelegate,
                                public platform::ActionSheetDelegate,
                                public platform::PopoverControllerDelegate,
                                public ZovuruRaterDelegate,
                                public platform::StoreProductViewControllerDelegate {
public:
    static constexpr const char* kImageListMethod = "getSingleCategoryImages";
    static constexpr const char* kGroupId = "19";
    static constexpr int kShareSheetTag = 101;

    explicit ThumbnailGridController(const GridProfile& profile);
    ~ThumbnailGridController() override;

    const GridProfile& profile() const { return profile_; }

    // ---- Set-up ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- The image list ----
    void dataLoader();
    // Stores, orders and shows a list (a reply's "data", the store's list or the favourites).
    void returnResult(const json& list);
    static json shuffleArray(const json& list);
    // The parameters of the image-list request for the category shown.
    json categoryImagesRequest() const;

    // ---- Paging ----
    void loadAnotherPage();
    void thumbnailImageSetter(int page);
    void thumbnailImageSet_pageNumber_imageNumber_tagNumber(const std::string& url, int page, int cell, int tag);
    void loadImage_url_tagNumber(platform::Rect frame, const std::string& url, int tag);
    bool isPageImageEmpty(int page) const;
    void removeAllSubViews();
    void removeViewFromScrollView(int threshold);
    void nexFivePageLoadingWithCurrentPage(int page);
    void scrollViewWillBeginDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;

    // ---- Controls ----
    void popularButtonPressed(platform::View* sender);
    void recentButtonPressed(platform::View* sender);
    void randomButtonPressed(platform::View* sender);
    void favsButtonPressed(platform::View* sender);
    void categoryButtonPressed(platform::View* sender);
    void categorySelectWithId_withLockStatus_viewController(const std::string& categoryId, bool lockStatus,
                                                             CategoryController* viewController) override;
    void cancelButtonPressed() override;
    void goToSinglePage(int index) override;

    // ---- Bars, banner and side actions ----
    void downArrowButtonPressed(platform::View* sender);
    void buttonBackgroundSet();
    void moreAppsButtonPressed(platform::View* sender);
    void legalButtonPressed(platform::View* sender);
    void shareButtonPressedHome(platform::View* sender);
    void actionSheet_clickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex) override;
    void featuredAppsButtonPressed(platform::View* sender);
    void adColonyAdCall(platform::View* sender);
    void checkRating();
    void buttonPressedGAEvent(const std::string& label);
    void appRaterOpenWithAppId(const std::string& appId) override;
    void productViewControllerDidFinish(platform::StoreProductViewController& page) override;

    // ---- Under the catalogue sync's overlay ----
    // While the sync's waiting or failure view covers the grid, that view speaks for both: the
    // grid keeps its own failure picture hidden. Once the catalogue has come and the cover goes,
    // the grid loads its list again in its order (unless a request for it is still out).
    void setCoveredBySync(bool covered);

    // ---- State (read by tests and the viewer) ----
    const std::string& selectedCategoryId() const { return selectedCategoryId_; }
    const json& imageList() const { return imageList_; }
    int perRequestImageLoad() const { return perRequestImageLoad_; }
    int nextPageLoading() const { return nextPageLoading_; }
    int scrollType() const { return scrollType_; }
    int numberOfPageScroll() const { return numberOfPageScroll_; }
    int lastSettledPage() const;
    const std::shared_ptr<platform::ScrollView>& thumbnailScrollView() const { return thumbnailScrollView_; }
    const std::shared_ptr<platform::ImageView>& errorView() const { return errorView_; }
    const std::shared_ptr<platform::ActivityIndicator>& dataLoadingIndicator() const { return dataLoadingIndicator_; }
    const std::shared_ptr<platform::View>& buttonsView() const { return buttonsView_; }
    const std::shared_ptr<platform::View>& buttonHolderUIView() const { return buttonHolderUIView_; }
    const std::shared_ptr<platform::Button>& popularButton() const { return popularButton_; }
    const std::shared_ptr<platform::Button>& recentButton() const { return recentButton_; }
    const std::shared_ptr<platform::Button>& randomButton() const { return randomButton_; }
    const std::shared_ptr<platform::Button>& favsButton() const { return favsButton_; }
    const std::shared_ptr<platform::Button>& categoryButton() const { return categoryButton_; }
    const std::shared_ptr<platform::Button>& featuredButton() const { return featuredButton_; }
    const std::shared_ptr<platform::Button>& moreAppsButton() const { return moreAppsButton_; }
    const std::shared_ptr<platform::Button>& shareButton() const { return shareButton_; }
    const std::shared_ptr<platform::Button>& disclaimerButton() const { return disclaimerButton_; }
    const std::shared_ptr<platform::Button>& downArrowButton() const { return downArrowButton_; }
    const std::shared_ptr<platform::PopoverController>& categoryPopOverController() const { return categoryPopOverController_; }
    std::shared_ptr<platform::ViewController> singlePageViewController() const { return singlePageViewController_.lock(); }

    enum ShareChoice { ShareByFacebook = 0, ShareByTwitter = 1, ShareByEmail = 2 };

protected:
    // ---- What the grid opens in other screens and subsystems (one place each) ----
    // The viewer of this grid's class on `list` at `index`.
    virtual std::shared_ptr<platform::ViewController> makeSinglePageViewController(json list, int index) = 0;
    virtual void presentLegalPages() = 0;
    virtual void presentMoreAppsList();
    virtual void requestFullScreenAd();
    virtual void presentRatePrompt();
    virtual void shareApp(ShareChoice choice);
    virtual void presentStorePage(const std::string& appId);
    // Tablet: the grid's set-up ends by making the shared interstitial.
    virtual void didFinishSetUp() {}

private:
    bool anyThumbnailFailed() const;
    class ListRequestDelegate;

    int& lastSettledPageRef();
    void listRequestEnded(unsigned generation, const json* list);
    void sortForSelectedOrder(json& list) const;
    void pressOrderButton(const std::shared_ptr<platform::Button>& button, const char* event);
    void deselectOrderButtons();
    void showSpinner();
    std::shared_ptr<platform::View> rootView();
    void settle(platform::ScrollView& scrollView);
    void moveBannerBy(double dy, const char* animation, double duration);
    void layBarButtons();

    const GridProfile& profile_;

    // Outlets.
    std::shared_ptr<platform::ScrollView> thumbnailScrollView_;
    std::shared_ptr<platform::View> buttonsView_;
    std::shared_ptr<platform::View> buttonHolderUIView_;
    std::shared_ptr<platform::ImageView> topBarImage_;
    std::shared_ptr<platform::ImageView> bottomBarImage_;
    std::shared_ptr<platform::Button> popularButton_;
    std::shared_ptr<platform::Button> recentButton_;
    std::shared_ptr<platform::Button> randomButton_;
    std::shared_ptr<platform::Button> categoryButton_;
    std::shared_ptr<platform::Button> favsButton_;
    std::shared_ptr<platform::Button> featuredButton_;
    std::shared_ptr<platform::Button> moreAppsButton_;
    std::shared_ptr<platform::Button> shareButton_;
    std::shared_ptr<platform::Button> disclaimerButton_;
    std::shared_ptr<platform::Button> downArrowButton_;

    std::shared_ptr<platform::ImageView> errorView_;
    std::string errorPicture_;
    std::shared_ptr<platform::ActivityIndicator> dataLoadingIndicator_;
    std::shared_ptr<platform::PopoverController> categoryPopOverController_;
    std::weak_ptr<platform::ViewController> singlePageViewController_;

    json imageList_;  // null while dropped
    // The order last chosen: an empty list deselects every order button, and the list shown again
    // after the sync's cover takes this order.
    std::shared_ptr<platform::Button> chosenOrderButton_;
    bool coveredBySync_ = false;
    std::string selectedCategoryId_ = "0";

    // Paging.
    int perRequestImageLoad_ = 0;
    int nextPageLoading_ = 0;
    int scrollType_ = 0;  // 0 down, 1 up
    int visitedPage_ = 0;
    int numberOfPageScroll_ = 0;

    // Grows with every list asked for or shown: a reply or a delayed trim meant for an older
    // list finds a different value and does nothing.
    unsigned listGeneration_ = 0;
};
