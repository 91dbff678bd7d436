#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "catalogue/SingleImageDonwloader.h"
#include "catalogue/SingleImageDownloaderDelegate.h"
#include "platform/foundation/Json.h"
#include "platform/services/DocumentInteractionController.h"
#include "platform/services/PeoplePickerNavigationController.h"
#include "platform/services/PhotoEditorController.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/services/ProgressHUD.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "screens/SinglePageViewerTraits.h"
#include "services/AsyncDataLoaderDelegate.h"

// The full-screen viewer shared by the phone and tablet classes: pages through a copy of a grid's
// list, one screen-wide page view per wallpaper, preloading ahead and dropping pages far behind;
// counts views for the server; shows and hides its bar on a tap; marks favourites.
//
// Make it with std::make_shared, give it the list and the index, then push it. The page views
// refer to it without holding it; an open alert holds it.
class SinglePageViewer : public platform::ViewController,
                         public platform::ScrollViewDelegate,
                         public SingleImageDownloaderDelegate,
                         public platform::AlertViewDelegate,
                         public platform::ActionSheetDelegate,
                         public platform::ProgressHUDDelegate,
                         public platform::DocumentInteractionControllerDelegate,
                         public platform::PeoplePickerNavigationControllerDelegate,
                         public platform::PhotoEditorControllerDelegate,
                         public AsyncDataLoaderDelegate {
public:
    enum PageScrollDirection { Forward = 0, Backward = 1 };
    // What iamgeLoadingStatus answers besides the page's own loading state.
    static constexpr int kNoPage = 3;
    static constexpr int kChainBudget = 5;  // the chain stops once more steps than this were taken
    static constexpr int kTrimAtSubviews = 10;
    static constexpr int kRemoveAlertTag = 1003;
    static constexpr int kReduceMotionAlertTag = 1002;
    static constexpr std::size_t kImpressionBatch = 10;

    explicit SinglePageViewer(const SinglePageViewerTraits& traits);
    ~SinglePageViewer() override;

    std::string className() const override { return traits_.className; }
    const SinglePageViewerTraits& traits() const { return traits_; }

    // ---- Set by the grid before the view loads ----
    // A list of wallpaper records (a json array); anything else counts as empty.
    void setImageList(const json& list);
    const json& imageList() const { return imageList_; }
    void setCurrentImage(int index) { currentImage_ = index; }
    int currentImage() const { return currentImage_; }

    // ---- Outlets ----
    const std::shared_ptr<platform::ScrollView>& singlePageScrollView() const { return singlePageScrollView_; }
    const std::shared_ptr<platform::View>& buttonHoldrView() const { return buttonHoldrView_; }
    const std::shared_ptr<platform::ImageView>& topBar() const { return topBar_; }
    const std::shared_ptr<platform::Button>& slideShowButton() const { return slideShowButton_; }
    const std::shared_ptr<platform::Button>& favsButton() const { return favsButton_; }
    const std::shared_ptr<platform::Button>& homeScreenButton() const { return homeScreenButton_; }
    const std::shared_ptr<platform::Button>& lockScreenButton() const { return lockScreenButton_; }
    const std::shared_ptr<platform::Button>& thumbnailButton() const { return thumbnailButton_; }
    const std::shared_ptr<platform::Button>& saveButton() const { return saveButton_; }
    const std::shared_ptr<platform::Button>& shareButton() const { return shareButton_; }
    const std::shared_ptr<platform::Button>& gameButton() const { return gameButton_; }
    const std::shared_ptr<platform::Button>& imageEditorButton() const { return imageEditorButton_; }
    const std::shared_ptr<platform::Label>& slideShowNotifier() const { return slideShowNotifier_; }
    const std::shared_ptr<platform::Label>& slideShowPlayLabel() const { return slideShowPlayLabel_; }

    // ---- Paging state ----
    int currentVisitPageNUmber() const { return currentVisitPageNUmber_; }
    int imageDonwload() const { return imageDonwload_; }
    int SinglePageScrollType() const { return SinglePageScrollType_; }
    int totalPagescroll() const;
    bool isSlidePlay() const { return isSlidePlay_; }
    const json& impressionArray() const { return impressionArray_; }
    const std::shared_ptr<platform::ProgressHUD>& HUD() const { return HUD_; }

    // ---- Life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- Pages ----
    void loadSinglePageFirstTime();
    void singleImageDonwloaderWithPageNumber(int index);
    bool isPageAlreadyLoaded(int index) const;
    void nextImageDonwload(int index) override;
    void nextThrePageLoadingFromCurrentPage(int page);
    void removeImageView_scrollType(int page, int direction);
    std::shared_ptr<SingleImageDonwloader> pageView(int index) const;
    // The current page's picture; null while it loads or when there is no page.
    platform::ImagePtr getSingleImage() const;
    // Only the pages within one of a page in view, those a swipe can bring, keep their pixels;
    // the others keep their downloaded bytes (a tablet page's pixels are 12 MB).
    void keepPixelsNearView();
    bool nearView(int index) const;
    // 0 loading, 1 loaded, 2 failed (the current page's state), 3 no page.
    int iamgeLoadingStatus() const;

    // ---- Scrolling ----
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewWillBeginDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;

    // ---- Analytics and ads ----
    void buttonPressedGAEvent(const std::string& label);
    void callFullviewAds();

    // ---- Impressions ----
    // type 0 counts a view, any other a download (save or share).
    void updateImageImpressionWithType_impressionObject(int type, const json& record);
    void imageImpressionUpdate();
    void returnResult(const json&) override {}

    // ---- Bar, taps, Back, alerts, notices, favourites ----
    void oneFingerTapAction();
    void touchesBegan(const platform::TouchSet& touches) override;
    void backButtonPressesd(platform::View* sender);
    void imageLoadingAlert();
    void imageLoadingFailAlert();
    void configureHudWithTitle(const std::string& title);
    // The progress notice's task: about 0.7 s of steps filling the overlay.
    platform::ProgressHUD::TaskStep myProgressTask();
    void completeProcessViewWithTitle(const std::string& title);
    void favsButtonPressed(platform::View* sender);
    // Writes the button's state to the store and the list. When the store refuses it, the button
    // goes back and an alert says so; false then.
    bool favStatusUpdate();
    void favsButtonStatusSet(int index);
    void alertView_clickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;
    // Sheets answer by tag: the tablet's preview choice and the share choice.
    void actionSheet_clickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex) override;

    // ---- Slideshow and preview (SinglePageViewerSlideshow.cpp) ----
    static constexpr double kSlideShowInterval = 5.0;
    static constexpr int kPreviewSheetTag = 100;
    // Starts a slideshow, or stops it when the button is selected.
    void slideShowButtonPressed(platform::View* sender);
    // Schedules the slideshow's repeating timer (a turn after the start).
    void startShow();
    // One slideshow step: the next page, or the stop after the last one.
    void changeImage();
    // The start notice of a slideshow, and its fade-out two seconds later.
    void slideShowStartNotifyer();
    void viewFadeOut();
    // The stop notice of a slideshow, and its fade-out a second and a half later.
    void slideShowStopNotifyer();
    void slideShowStopViewFadeOut();
    // The home (tag 0) or lock (tag 1) screen laid over the page until touched.
    void homeAndLockScreenButtonPressed(platform::View* sender);
    // Tablet: a sheet offering both previews (the phone does nothing).
    void previewButtonPressed(platform::View* sender);
    // The tablet preview sheet's answer: 0 home, 1 lock, the cancel index nothing.
    void previewChoice(platform::ActionSheet& sheet, int buttonIndex);
    const std::shared_ptr<platform::ImageView>& homeAndLockScreenViewer() const { return homeAndLockScreenViewer_; }
    const std::shared_ptr<platform::ImageView>& previewImageView() const { return previewImageView_; }

    // ---- Saving and sharing (SinglePageViewerSharing.cpp) ----
    void saveButtonPressed(platform::View* sender);
    void shareButtonPressed(platform::View* sender);
    void photoEditButtonPressed(platform::View* sender);
    void gameButtonPressed(platform::View* sender);
    static constexpr int kShareSheetTag = 101;
    static constexpr int kSavesPerAd = 5;
    static constexpr double kSavedNoticeDelay = 1.2;
    static constexpr double kSaveAdDelay = 2.2;
    static constexpr double kReduceMotionDelay = 3.2;
    // Tablets numbered below this get their saved picture on a white square.
    static constexpr int kFirstFullScreenTabletModel = 36;

    // The save, after the gate and the permission check: impression, notices, album, ad counter,
    // reduce-motion advice.
    void imageSaveONPhotoLibrary();
    // The picture stretched to 768 x 1024 in the middle of a white 1024 x 1024 square.
    static platform::ImagePtr iPadImageCreate(const platform::ImagePtr& image);
    void callAlertForReduceMotion();
    void reduceMotionAdviceAnswered(int buttonIndex);
    // The photo-library object of the last save.
    const std::shared_ptr<platform::PhotoLibrary>& library() const { return library_; }

    // The share sheet's answer: Facebook, Twitter, mail, Instagram, contact picture.
    void shareChoice(platform::ActionSheet& sheet, int buttonIndex);
    void instagramImageShareCallWithImage(const platform::ImagePtr& image);
    // The controller of the last Instagram hand-off, kept while its menu may show.
    const std::shared_ptr<platform::DocumentInteractionController>& documentInteractionController() const
    {
        return documentInteractionController_;
    }
    void currentImageSetToContact();
    void peoplePickerNavigationControllerDidCancel(platform::PeoplePickerNavigationController& picker) override;
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
        platform::PeoplePickerNavigationController& picker, const platform::AddressBookPerson& person) override;
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        platform::PeoplePickerNavigationController& picker, const platform::AddressBookPerson& person, int property,
        int identifier) override;

    void imageEditWithImage(const platform::ImagePtr& image);
    // The edited picture replaces the one on the current page.
    void photoEditor_finishedWithImage(platform::PhotoEditorController& editor, platform::ImagePtr image) override;

protected:
    // The loading gate of every picture action: true when the picture is loaded; alerts while it
    // loads or after it failed; nothing at all without a page.
    bool passesLoadingGate();

private:
    int& pageBrowseCount();
    int pageCount() const { return int(imageList_.size()); }
    void layoutPhoneControls();
    void setBarShown(bool shown);
    void stopSlideShowTimer();
    // Calls `step` on this viewer `seconds` from now unless the viewer has gone by then.
    void afterDelay(double seconds, void (SinglePageViewer::*step)());
    std::shared_ptr<platform::View> noticeHost() const;
    std::shared_ptr<platform::ProgressHUD> makeNotice();
    void reconcileFavourites();

    const SinglePageViewerTraits& traits_;
    // Lets the interface actions see that the viewer has gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    json imageList_ = json::array();
    int currentImage_ = 0;
    int currentVisitPageNUmber_ = 0;
    int imageDonwload_ = 0;
    int SinglePageScrollType_ = Forward;
    int ownPageScrollCount_ = 0;
    bool isSlidePlay_ = false;
    std::uint64_t slideHsowTimer_ = 0;
    json impressionArray_ = json::array();
    std::shared_ptr<platform::ProgressHUD> HUD_;
    std::weak_ptr<platform::View> navigationView_;

    std::shared_ptr<platform::ScrollView> singlePageScrollView_;
    std::shared_ptr<platform::View> buttonHoldrView_;
    std::shared_ptr<platform::ImageView> topBar_;
    std::shared_ptr<platform::Button> slideShowButton_, favsButton_, homeScreenButton_, lockScreenButton_;
    std::shared_ptr<platform::Button> thumbnailButton_, saveButton_, shareButton_, gameButton_, imageEditorButton_;
    std::shared_ptr<platform::Label> slideShowNotifier_, slideShowPlayLabel_;
    std::shared_ptr<platform::ImageView> homeAndLockScreenViewer_;
    std::shared_ptr<platform::ImageView> previewImageView_;

    // Slideshow and preview state.

    // Saving and sharing state.
    void reportSave(const std::string& error);
    bool setContactPicture(int recordID, const platform::ImagePtr& picture);
    void reportContactPicture(bool saved);
    std::shared_ptr<platform::PhotoLibrary> library_;
    std::shared_ptr<platform::DocumentInteractionController> documentInteractionController_;
};
