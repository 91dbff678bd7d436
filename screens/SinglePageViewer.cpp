/*
 * Pages horizontally through a JSON list of wallpapers. Each page is a SingleImageDonwloader
 * placed at index × screen width in the scroll view and tagged with its index; pages are found
 * again by that tag. Opening loads the current page and its neighbours, and a decelerating scroll
 * preloads up to four pages in the scroll direction. Each settle counts toward a full-view ad,
 * records a view impression, updates sharedLastPageIndex and the direction, and trims far pages
 * once the scroll view is crowded. Buttons act only when the current page has loaded. Actions,
 * taps and delayed steps reach the viewer through weak references.
 */
#include "screens/SinglePageViewer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "ads/BannerAdController.h"
#include "ads/FullViewAdController.h"
#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/services/Analytics.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"
#include "screens/sharedLastPageIndex.h"
#include "services/ZovuruAsyncData.h"

using platform::JsonValue;
using platform::Rect;
using platform::Screen;
using platform::ViewAnimation;

namespace {

// Settles since the last page-browse ad, carried from one phone viewer to the next.
int phonePageBrowseCount = 0;

// The impression upload's delegate: the reply is of no use, and holding the viewer instead would
// keep it and its full-screen pages alive after Back until the upload ends.
class IgnoredReply : public AsyncDataLoaderDelegate {
public:
    void returnResult(const json&) override {}
};

std::string text(const std::string& key)
{
    return platform::Bundle::main().localizedString(key);
}

double screenWidth() { return Screen::bounds().size.width; }
double screenHeight() { return Screen::bounds().size.height; }

// The page under a content offset, truncated toward zero.
int pageAt(const platform::ScrollView& scrollView)
{
    const double w = screenWidth();
    // With a 375-wide screen, offset 750 gives page 2 and offset 740 gives page 1. A zero width
    // yields page 0 instead of dividing by zero.
    return w > 0 ? int(scrollView.contentOffset().x / w) : 0;
}

std::shared_ptr<platform::View> banner()
{
    // This may return null; every caller tests it.
    return sharedBannerAd();
}

void moveBannerBy(double dy)
{
    // Only the banner's y changes. Without a banner nothing happens.
    if (auto banner = ::banner()) {
        Rect frame = banner->frame();
        frame.origin.y += dy;
        banner->setFrame(frame);
    }
}

}  // namespace

SinglePageViewer::SinglePageViewer(const SinglePageViewerTraits& traits)
    : ViewController(traits.interfaceName), traits_(traits)
{
    outlet("singlePageScrollView", singlePageScrollView_);
    outlet("buttonHoldrView", buttonHoldrView_);
    outlet("slideShowButton", slideShowButton_);
    outlet("favsButton", favsButton_);
    outlet("homeScreenButton", homeScreenButton_);
    outlet("lockScreenButton", lockScreenButton_);
    outlet("slideShowNotifier", slideShowNotifier_);
    outlet("slideShowPlayLabel", slideShowPlayLabel_);
    // The top bar and its buttons are bound only for the computed layout. On the other layout
    // those members stay null.
    if (traits.computedLayout) {
        outlet("topBar", topBar_);
        outlet("thumbnailButton", thumbnailButton_);
        outlet("saveButton", saveButton_);
        outlet("shareButton", shareButton_);
        outlet("gameButton", gameButton_);
        outlet("imageEditorButton", imageEditorButton_);
    }
    // Actions reach the viewer only while it lives; an interface view outliving it does nothing.
    auto bind = [this](void (SinglePageViewer::*op)(platform::View*)) {
        return [this, op, alive = std::weak_ptr<bool>(alive_)](platform::View* sender) {
            if (alive.expired())
                return;
            // shared_from_this holds the viewer for the length of the call, even if the action
            // itself releases it.
            auto self = std::static_pointer_cast<SinglePageViewer>(shared_from_this());
            (self.get()->*op)(sender);
        };
    };
    action("backButtonPressesd", bind(&SinglePageViewer::backButtonPressesd));
    action("favsButtonPressed", bind(&SinglePageViewer::favsButtonPressed));
    action("slideShowButtonPressed", bind(&SinglePageViewer::slideShowButtonPressed));
    action("homeAndLockScreenButtonPressed", bind(&SinglePageViewer::homeAndLockScreenButtonPressed));
    action("saveButtonPressed", bind(&SinglePageViewer::saveButtonPressed));
    action("shareButtonPressed", bind(&SinglePageViewer::shareButtonPressed));
    action("photoEditButtonPressed", bind(&SinglePageViewer::photoEditButtonPressed));
    action("gameButtonPressed", bind(&SinglePageViewer::gameButtonPressed));
    action("previewButtonPressed", bind(&SinglePageViewer::previewButtonPressed));
}

SinglePageViewer::~SinglePageViewer()
{
    // Stops the slide-show timer and every delayed step keyed to this viewer, detaches the scroll
    // delegate and cancels each page's download.
    stopSlideShowTimer();
    platform::RunLoop::main().cancelAll(this);
    if (singlePageScrollView_) {
        singlePageScrollView_->setDelegate({});
        for (const auto& sub : singlePageScrollView_->subviews())
            if (auto page = std::dynamic_pointer_cast<SingleImageDonwloader>(sub))
                page->cancelDownload();
    }
}

void SinglePageViewer::setImageList(const json& list)
{
    // A non-array input becomes an empty array, so pageCount and indexing always see an array.
    imageList_ = list.is_array() ? list : json::array();
}

int& SinglePageViewer::pageBrowseCount()
{
    // The per-process counter carries over from one viewer to the next. Otherwise the viewer's own
    // counter is used, and viewDidLoad resets it.
    return traits_.pageBrowseCountPerProcess ? phonePageBrowseCount : ownPageScrollCount_;
}

int SinglePageViewer::totalPagescroll() const
{
    return traits_.pageBrowseCountPerProcess ? phonePageBrowseCount : ownPageScrollCount_;
}

// ---- Opening ----

void SinglePageViewer::viewDidLoad()
{
    ViewController::viewDidLoad();
    const double W = screenWidth(), H = screenHeight();

    // Resets the preload chain's budget and starts the direction as forward.
    imageDonwload_ = 0;
    SinglePageScrollType_ = Forward;
    currentVisitPageNUmber_ = 0;
    if (!traits_.pageBrowseCountPerProcess)
        ownPageScrollCount_ = 0;
    if (traits_.computedLayout)
        view()->setFrame(Screen::bounds());

    impressionArray_ = json::array();
    view()->setBackgroundColor(platform::Color::clear());
    // The list the grid handed over may predate changes made in another viewer.
    reconcileFavourites();

    // An empty list or an index outside it opens at the nearest wallpaper, or with no page.
    const int count = pageCount();
    // With 10 pages, a requested 12 opens at 9. With 0 pages the range is [0, 0], so it opens at
    // 0.
    const int c = std::clamp(currentImage_, 0, std::max(count - 1, 0));
    currentImage_ = c;
    if (auto& scroll = singlePageScrollView_) {
        scroll->setDelegate(std::static_pointer_cast<SinglePageViewer>(shared_from_this()));
        scroll->setShowsHorizontalScrollIndicator(false);
        // The content is exactly one screen per page. The offset is placed on the opening page
        // without animation.
        scroll->setContentSize({count * W, H});
        scroll->scrollRectToVisible({c * W, 0, W, H}, false);
        scroll->setContentOffset({c * W, scroll->contentOffset().y}, false);

        std::weak_ptr<SinglePageViewer> weak = std::static_pointer_cast<SinglePageViewer>(shared_from_this());
        // The tap holds the viewer weakly, so the scroll view does not keep it alive.
        scroll->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
            if (auto self = weak.lock())
                self->oneFingerTapAction();
        }));
    }
    // Set before the first load because nearView falls back to this index when there is no usable
    // scroll view.
    currentVisitPageNUmber_ = c;
    loadSinglePageFirstTime();

    if (buttonHoldrView_) {
        const double h = buttonHoldrView_->frame().size.height;
        // The button holder is pinned to the bottom at full width and brought in front of the
        // pages.
        buttonHoldrView_->setFrame({0, H - h, W, h});
        view()->addSubview(buttonHoldrView_);
        view()->bringSubviewToFront(buttonHoldrView_.get());
    }
    if (traits_.computedLayout && topBar_)
        topBar_->setFrame({0, 0, W, topBar_->frame().size.height});

    if (slideShowNotifier_) {
        slideShowNotifier_->setCenter(view()->center());
        if (traits_.computedLayout) {
            const platform::Size s = slideShowNotifier_->frame().size;
            // The notifier is scaled from a 320×568 layout and centred vertically. A 40-point
            // height becomes about 47 on a 667-point screen.
            const double h = s.height * H / 568;
            slideShowNotifier_->setFrame({0, H / 2 - h / 2, s.width * W / 320, h});
        }
        slideShowNotifier_->setAlpha(0);
        view()->addSubview(slideShowNotifier_);
    }
    if (slideShowPlayLabel_) {
        if (traits_.computedLayout) {
            const platform::Size s = slideShowPlayLabel_->frame().size;
            slideShowPlayLabel_->setFrame({W - s.width, 0, s.width, s.height});
        }
        view()->addSubview(slideShowPlayLabel_);
        slideShowPlayLabel_->setAlpha(0);
    }

    for (const auto& button : {homeScreenButton_, lockScreenButton_})
        if (button && button->superview())
            button->superview()->bringSubviewToFront(button.get());
    if (favsButton_) {
        // Selected means favourite (see favsButtonStatusSet), so the selected image offers
        // removal.
        favsButton_->setImage(platform::Image::named("fav-remove-btn"), platform::ControlState::Selected);
        if (favsButton_->superview())
            favsButton_->superview()->bringSubviewToFront(favsButton_.get());
    }

    if (traits_.computedLayout)
        layoutPhoneControls();

    // Alpha 0 keeps these buttons invisible even when setBarShown later unhides them along with
    // the bar.
    if (!platform::UserDefaults::standard().boolForKey("homeNLockScreenStatusKey"))
        for (const auto& button : {homeScreenButton_, lockScreenButton_})
            if (button) {
                button->setHidden(true);
                button->setAlpha(0);
            }
}

void SinglePageViewer::layoutPhoneControls()
{
    const double W = screenWidth();
    // S scales the 320-point gaps: on a 375-wide screen S = 1.171875.
    const double S = W / 320;
    auto place = [](const std::shared_ptr<platform::Button>& b, double x, double y) {
        if (b)
            b->setFrame({x, y, b->frame().size.width, b->frame().size.height});
    };
    auto x = [](const std::shared_ptr<platform::Button>& b) { return b ? b->frame().origin.x : 0.0; };
    auto w = [](const std::shared_ptr<platform::Button>& b) { return b ? b->frame().size.width : 0.0; };

    // Order matters: each x() reads a frame placed just above. Save and share sit 6·S either side
    // of the centre. Slide show and thumbnail chain leftward from save, and game and editor
    // rightward from share, with 12·S gaps. A missing button counts as x 0, width 0.
    place(saveButton_, W / 2 - w(saveButton_) - 6 * S, 6);
    place(shareButton_, W / 2 + 6 * S, 6);
    place(slideShowButton_, x(saveButton_) - 12 * S - w(slideShowButton_), 6);
    place(thumbnailButton_, x(slideShowButton_) - 12 * S - w(thumbnailButton_), 6);
    place(gameButton_, x(shareButton_) + w(shareButton_) + 12 * S, 6);
    place(imageEditorButton_, x(gameButton_) + w(gameButton_) + 12 * S, 6);
    place(favsButton_, W - w(favsButton_), 0);
    place(homeScreenButton_, W / 2 - w(homeScreenButton_), 0);
    place(lockScreenButton_, W / 2, 0);
}

void SinglePageViewer::reconcileFavourites()
{
    // Collects the store's favourite ids. Each list record with an id then gets "isfavs" set to
    // "1" or "0". Records without an id keep their flag.
    std::set<std::string> favourites;
    for (const json& record : RUVuzivezivDB::database()->getWallaperFavsData())
        favourites.insert(JsonValue::textValue(JsonValue::member(record, "id")));
    for (json& record : imageList_)
        if (record.is_object() && record.contains("id"))
            record["isfavs"] = favourites.count(JsonValue::textValue(record["id"])) ? "1" : "0";
}

void SinglePageViewer::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The navigation view is kept so notices still have a host after Back has taken the viewer off
    // the stack.
    if (auto* nav = navigationController())
        navigationView_ = nav->view();
}

void SinglePageViewer::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (auto* nav = navigationController())
        navigationView_ = nav->view();
    if (auto tracker = platform::Analytics::shared().defaultTracker()) {
        tracker->setScreenName(traits_.screenName);
        tracker->sendScreenView();
    }
}

// ---- Pages ----

void SinglePageViewer::loadSinglePageFirstTime()
{
    // Page 0 is never preloaded as a neighbour, here or in either preload path. It loads only when
    // it is the page opened or settled on. For example, c = 1 loads pages 1 and 2.
    const int c = currentImage_;
    if (c < pageCount())
        singleImageDonwloaderWithPageNumber(c);
    if (c >= 2)
        singleImageDonwloaderWithPageNumber(c - 1);
    if (c + 1 < pageCount())
        singleImageDonwloaderWithPageNumber(c + 1);
    keepPixelsNearView();
    favsButtonStatusSet(c);
}

void SinglePageViewer::singleImageDonwloaderWithPageNumber(int index)
{
    if (!singlePageScrollView_ || index < 0 || index >= pageCount())
        return;
    const double W = screenWidth(), H = screenHeight();
    // The tag is the page index; pageView finds the page by it. Pixels are kept only if the page
    // is near the view.
    auto page = std::make_shared<SingleImageDonwloader>(Rect{index * W, 0, W, H});
    page->setDelegate(std::static_pointer_cast<SinglePageViewer>(shared_from_this()));
    page->setTag(index);
    page->setKeepsPixels(nearView(index));
    page->loadImageFromURL(JsonValue::textValue(JsonValue::member(imageList_[std::size_t(index)], "large_link")));
    singlePageScrollView_->addSubview(page);
    singlePageScrollView_->bringSubviewToFront(page.get());
}

std::shared_ptr<SingleImageDonwloader> SinglePageViewer::pageView(int index) const
{
    if (!singlePageScrollView_)
        return nullptr;
    // Finds the first subview with this tag that is a page. Other subviews sharing the tag are
    // passed over by the cast.
    for (const auto& sub : singlePageScrollView_->subviews())
        if (sub->tag() == index)
            if (auto page = std::dynamic_pointer_cast<SingleImageDonwloader>(sub))
                return page;
    return nullptr;
}

bool SinglePageViewer::isPageAlreadyLoaded(int index) const
{
    return pageView(index) != nullptr;
}

void SinglePageViewer::nextImageDonwload(int index)
{
    // Each call spends one unit of the chain budget, and each trimmed page returns one. Once the
    // count exceeds kChainBudget, no further page is started here.
    if (imageDonwload_ > kChainBudget)
        return;
    const int p = SinglePageScrollType_ == Forward ? index + 1 : index - 1;
    ++imageDonwload_;
    if (p >= 1 && p < pageCount() && !isPageAlreadyLoaded(p))
        singleImageDonwloaderWithPageNumber(p);
}

void SinglePageViewer::nextThrePageLoadingFromCurrentPage(int page)
{
    for (int step = 1; step <= 4; ++step) {
        // Forward from page 3 tries pages 4 through 7 below pageCount. Backward from 3 tries pages
        // 2 and 1; pages 0 and -1 are skipped.
        const int p = SinglePageScrollType_ == Forward ? page + step : page - step;
        const bool valid = SinglePageScrollType_ == Forward ? p < pageCount() : p >= 1;
        if (valid && !isPageAlreadyLoaded(p))
            singleImageDonwloaderWithPageNumber(p);
    }
}

void SinglePageViewer::removeImageView_scrollType(int page, int direction)
{
    if (!singlePageScrollView_)
        return;
    // Far pages are collected first so the subview list is not changed while it is walked.
    std::vector<std::shared_ptr<SingleImageDonwloader>> far;
    for (const auto& sub : singlePageScrollView_->subviews())
        if (auto pageView = std::dynamic_pointer_cast<SingleImageDonwloader>(sub)) {
            const int tag = pageView->tag();
            // Only pages two or more behind the direction of travel go. Forward from page 10 drops
            // tags 8 and below; backward drops tags 12 and above.
            if (direction == Backward ? tag >= page + 2 : tag <= page - 2)
                far.push_back(pageView);
        }
    for (const auto& pageView : far) {
        if (imageDonwload_ > 0)
            --imageDonwload_;
        pageView->cancelDownload();
        pageView->removeFromSuperview();
    }
}

platform::ImagePtr SinglePageViewer::getSingleImage() const
{
    // Null when the current page has no view or no picture yet.
    auto page = pageView(currentVisitPageNUmber_);
    return page ? page->picture() : nullptr;
}

// Pages within one of a page in view: at rest the page shown and its two neighbours; while the
// view moves, the pages it shows in part and the next one either way.
bool SinglePageViewer::nearView(int index) const
{
    const double w = screenWidth();
    if (!singlePageScrollView_ || w <= 0)
        return std::abs(index - currentVisitPageNUmber_) <= 1;
    const double at = singlePageScrollView_->contentOffset().x / w;
    // Mid-scroll at 1.5 widths, pages 0 through 3 keep pixels. At rest on page 2, floor and ceil
    // are both 2, giving pages 1 through 3.
    return index >= std::floor(at) - 1 && index <= std::ceil(at) + 1;
}

void SinglePageViewer::keepPixelsNearView()
{
    if (!singlePageScrollView_)
        return;
    for (const auto& sub : singlePageScrollView_->subviews())
        if (auto pageView = std::dynamic_pointer_cast<SingleImageDonwloader>(sub))
            pageView->setKeepsPixels(nearView(pageView->tag()));
}

int SinglePageViewer::iamgeLoadingStatus() const
{
    auto page = pageView(currentVisitPageNUmber_);
    // kNoPage lets passesLoadingGate refuse when no page view exists.
    return page ? page->imageLoadingType() : kNoPage;
}

// ---- Scrolling ----

void SinglePageViewer::scrollViewWillBeginDecelerating(platform::ScrollView& scrollView)
{
    const int p = pageAt(scrollView);
    // Direction is judged against the last settled index. An equal page leaves the direction
    // unchanged.
    if (p < sharedLastPageIndex)
        SinglePageScrollType_ = Backward;
    else if (p > sharedLastPageIndex)
        SinglePageScrollType_ = Forward;

    // A user drag ends a running slide show.
    if (isSlidePlay_) {
        if (slideShowPlayLabel_)
            slideShowPlayLabel_->setAlpha(0);
        stopSlideShowTimer();
        isSlidePlay_ = false;
        if (slideShowButton_)
            slideShowButton_->setSelected(false);
    }
    nextThrePageLoadingFromCurrentPage(p);
}

void SinglePageViewer::scrollViewDidScroll(platform::ScrollView&)
{
    // The pages coming into view decode while it moves, not once it has come to rest.
    keepPixelsNearView();
}

void SinglePageViewer::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    // A finger-driven stop gets the same settle handling as the end of an animated scroll.
    scrollViewDidEndScrollingAnimation(scrollView);
}

void SinglePageViewer::scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView)
{
    int& count = pageBrowseCount();
    ++count;
    // When the count reaches the stored limit, an ad shows and the count resets. During a slide
    // show the count keeps growing, so the first settle after it ends triggers the ad.
    if (count >= platform::UserDefaults::standard().integerForKey("pageBrowseLimit") && !isSlidePlay_) {
        callFullviewAds();
        count = 0;
    }

    // An empty list still counts the settle but records nothing.
    if (pageCount() == 0)
        return;
    // The content is exactly the list wide, but an offset can still overshoot while bouncing.
    const int p = std::clamp(pageAt(scrollView), 0, pageCount() - 1);
    // Type 0 counts a view.
    updateImageImpressionWithType_impressionObject(0, imageList_[std::size_t(p)]);
    currentVisitPageNUmber_ = p;
    if (p != sharedLastPageIndex)
        SinglePageScrollType_ = p < sharedLastPageIndex ? Backward : Forward;
    sharedLastPageIndex = p;

    if (!isPageAlreadyLoaded(p))
        singleImageDonwloaderWithPageNumber(p);
    // Counts every subview of the scroll view, not only pages.
    if (singlePageScrollView_ && singlePageScrollView_->subviews().size() >= std::size_t(kTrimAtSubviews))
        removeImageView_scrollType(p, SinglePageScrollType_);
    keepPixelsNearView();
    favsButtonStatusSet(p);
}

// ---- Analytics and ads ----

void SinglePageViewer::buttonPressedGAEvent(const std::string& label)
{
    auto tracker = platform::Analytics::shared().defaultTracker();
    if (!tracker)
        return;
    tracker->setScreenName(traits_.screenName);
    tracker->sendEvent("UX", "touch", label);
    // The screen name is cleared so later hits are not attributed to this screen.
    tracker->clearScreenName();
}

void SinglePageViewer::callFullviewAds()
{
    buttonPressedGAEvent("Third_Party_Fullview_Ads");
    std::make_shared<FullViewAdController>()->callPageBrowseAdCallWithViewController(shared_from_this());
}

// ---- Impressions ----

void SinglePageViewer::updateImageImpressionWithType_impressionObject(int type, const json& record)
{
    const json& idValue = JsonValue::member(record, "id");
    const std::string id = JsonValue::textValue(idValue);
    // A record without an id cannot be told apart on the server.
    if (idValue.is_null() || id.empty())
        return;

    long long views = 0, downloads = 0;
    for (auto it = impressionArray_.begin(); it != impressionArray_.end(); ++it)
        if (JsonValue::textValue(JsonValue::member(*it, "id")) == id) {
            views = JsonValue::integerValue(JsonValue::member(*it, "no_of_View"));
            downloads = JsonValue::integerValue(JsonValue::member(*it, "no_of_download"));
            impressionArray_.erase(it);
            break;
        }
    if (type == 0)
        ++views;
    else
        ++downloads;
    impressionArray_.push_back(
        {{"id", id}, {"no_of_View", std::to_string(views)}, {"no_of_download", std::to_string(downloads)}});

    // The batch size counts distinct ids. After sending, the array starts empty.
    if (impressionArray_.size() >= kImpressionBatch) {
        imageImpressionUpdate();
        impressionArray_ = json::array();
    }
}

void SinglePageViewer::imageImpressionUpdate()
{
    auto request = std::make_shared<ZovuruAsyncData>();
    request->setDelegate(std::make_shared<IgnoredReply>());
    request->initwithData_withMethod(json{{"image_data", impressionArray_}}, "updateImageImpression");
}

// ---- Bar and taps ----

void SinglePageViewer::setBarShown(bool shown)
{
    for (platform::View* v : std::initializer_list<platform::View*>{buttonHoldrView_.get(), homeScreenButton_.get(),
                                                                    lockScreenButton_.get(), favsButton_.get()})
        if (v)
            v->setHidden(!shown);
}

void SinglePageViewer::afterDelay(double seconds, void (SinglePageViewer::*step)())
{
    std::weak_ptr<SinglePageViewer> weak = std::static_pointer_cast<SinglePageViewer>(shared_from_this());
    // The step is keyed to this viewer, so the destructor's cancelAll drops it. The weak reference
    // skips it if the viewer is already gone.
    platform::RunLoop::main().after(seconds, [weak, step] {
        if (auto self = weak.lock())
            (self.get()->*step)();
    }, this);
}

void SinglePageViewer::stopSlideShowTimer()
{
    if (slideHsowTimer_)
        platform::RunLoop::main().cancel(slideHsowTimer_);
    // Zero marks that no timer is scheduled.
    slideHsowTimer_ = 0;
}

void SinglePageViewer::oneFingerTapAction()
{
    if (isSlidePlay_) {
        if (slideShowButton_)
            slideShowButton_->setSelected(false);
        isSlidePlay_ = false;
        stopSlideShowTimer();
        if (slideShowNotifier_)
            slideShowNotifier_->setText(text("SlideShowStopped"));
        slideShowStopNotifyer();
    }

    // Without a holder, the bar counts as shown, so a tap takes the hiding branch.
    const bool barHidden = buttonHoldrView_ && buttonHoldrView_->isHidden();
    const double barHeight = buttonHoldrView_ ? buttonHoldrView_->frame().size.height : 0;
    setBarShown(barHidden);
    auto banner = ::banner();
    if (!banner)
        return;
    ViewAnimation::begin("bannerAdDown");
    ViewAnimation::setDuration(0.6);
    // Showing the bar lifts a bar-following banner by the bar's height, or sets the banner to W×50
    // at H - 100. Hiding drops it by the bar's height, or by 50. For example, with a 60-point bar
    // the banner moves up 60 and later down 60.
    if (barHidden) {
        if (traits_.bannerFollowsBar)
            moveBannerBy(-barHeight);
        else
            banner->setFrame({0, screenHeight() - 100, view()->frame().size.width, 50});
    } else {
        moveBannerBy(traits_.bannerFollowsBar ? barHeight : 50);
    }
    ViewAnimation::commit();
}

void SinglePageViewer::slideShowStopNotifyer()
{
    auto notifier = slideShowNotifier_;
    if (!notifier)
        return;
    notifier->setAlpha(0);
    // Pops in from half size to full over one second, then fades out growing to double size 1.5
    // seconds later.
    notifier->setTransform(platform::Transform::scale(0.5, 0.5));
    ViewAnimation::begin("FadeIn");
    ViewAnimation::setDuration(1.0);
    notifier->setAlpha(1);
    if (slideShowPlayLabel_)
        slideShowPlayLabel_->setAlpha(0);
    notifier->setTransform(platform::Transform());
    ViewAnimation::commit();
    afterDelay(1.5, &SinglePageViewer::slideShowStopViewFadeOut);
}

void SinglePageViewer::slideShowStopViewFadeOut()
{
    auto notifier = slideShowNotifier_;
    if (!notifier)
        return;
    ViewAnimation::begin("FadeIn");
    ViewAnimation::setDuration(1.0);
    notifier->setTransform(platform::Transform::scale(2.0, 2.0));
    notifier->setAlpha(0);
    ViewAnimation::commit();
}

void SinglePageViewer::touchesBegan(const platform::TouchSet& touches)
{
    // Only the first touch that lands on the home/lock preview, or on the preview image in the
    // non-computed layout, is handled. That touch closes the overlay and brings back the bar and
    // banner.
    for (const auto& touch : touches) {
        platform::View* touched = touch->view();
        std::shared_ptr<platform::ImageView> overlay;
        if (homeAndLockScreenViewer_ && touched == homeAndLockScreenViewer_.get())
            overlay = homeAndLockScreenViewer_;
        else if (!traits_.computedLayout && previewImageView_ && touched == previewImageView_.get())
            overlay = previewImageView_;
        if (!overlay)
            continue;
        if (auto banner = ::banner())
            banner->setHidden(false);
        setBarShown(true);
        overlay->setHidden(true);
        // Each preview sets its picture anew: a hidden overlay need not keep a screenful of pixels.
        overlay->setImage(nullptr);
        return;
    }
}

void SinglePageViewer::backButtonPressesd(platform::View*)
{
    buttonPressedGAEvent("Back_Button_Pressed");
    if (auto banner = ::banner()) {
        // The banner is restored instantly to the grid's resting position for each layout.
        ViewAnimation::withoutAnimation([&] {
            if (traits_.bannerFollowsBar)
                banner->setFrame({0, screenHeight() - 191, 768, 90});
            else
                banner->setFrame({0, screenHeight() - 100, view()->frame().size.width, 50});
        });
    }
    // Impressions below the batch size are sent before leaving.
    if (!impressionArray_.empty()) {
        imageImpressionUpdate();
        impressionArray_ = json::array();
    }
    if (isSlidePlay_) {
        isSlidePlay_ = false;
        stopSlideShowTimer();
    }
    // The pop may release this viewer: keep it until we return.
    auto self = shared_from_this();
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

// ---- The loading gate and its alerts ----

void SinglePageViewer::imageLoadingAlert()
{
    platform::AlertView::make(text("PreviewTitle"), text("ImageLoading"), nullptr, text("Ok"))->show();
}

void SinglePageViewer::imageLoadingFailAlert()
{
    platform::AlertView::make(text("PreviewTitle"), text("ImageLoadingError"), nullptr, text("Ok"))->show();
}

bool SinglePageViewer::passesLoadingGate()
{
    // Only a loaded page passes. Loading and failed pages explain why with an alert; kNoPage and
    // any other value refuse silently.
    switch (iamgeLoadingStatus()) {
    case SingleImageDonwloader::kLoading: imageLoadingAlert(); return false;
    case SingleImageDonwloader::kLoaded: return true;
    case SingleImageDonwloader::kFailed: imageLoadingFailAlert(); return false;
    default: return false;
    }
}

// ---- Notices ----

std::shared_ptr<platform::View> SinglePageViewer::noticeHost() const
{
    // After Back the viewer is off the stack; notices still go to the app's navigation view.
    if (auto* nav = navigationController())
        return nav->view();
    return navigationView_.lock();
}

std::shared_ptr<platform::ProgressHUD> SinglePageViewer::makeNotice()
{
    // An older notice still on screen finishes its own hiding.
    HUD_.reset();
    // Without a host, no notice is made and callers stop.
    auto host = noticeHost();
    if (!host)
        return nullptr;
    auto hud = std::make_shared<platform::ProgressHUD>(*host);
    host->addSubview(hud);
    // The viewer becomes the HUD's delegate, and HUD_ always points at the newest notice.
    hud->setDelegate(std::static_pointer_cast<SinglePageViewer>(shared_from_this()));
    HUD_ = hud;
    return hud;
}

void SinglePageViewer::configureHudWithTitle(const std::string& title)
{
    auto hud = makeNotice();
    if (!hud)
        return;
    hud->setMode(platform::ProgressHUDMode::Determinate);
    hud->setLabelText(title);
    // Progress is driven by myProgressTask.
    hud->showWhileExecuting(myProgressTask(), true);
}

platform::ProgressHUD::TaskStep SinglePageViewer::myProgressTask()
{
    // Fakes progress: 0.01 every 7 ms until the value reaches 1 (101 steps in single precision).
    std::weak_ptr<platform::ProgressHUD> weak = HUD_;
    // The float is shared, so every call of the returned closure advances one counter. Returning
    // nullopt ends the task; a number is the wait before the next step.
    auto progress = std::make_shared<float>(0.0f);
    return [weak, progress]() -> std::optional<double> {
        auto hud = weak.lock();
        if (!hud || !(*progress < 1.0f))
            return std::nullopt;
        *progress += 0.01f;
        hud->setProgress(*progress);
        return 0.007;
    };
}

void SinglePageViewer::completeProcessViewWithTitle(const std::string& title)
{
    auto hud = makeNotice();
    if (!hud)
        return;
    auto check = std::make_shared<platform::ImageView>(platform::Image::named("37x-Checkmark.png"));
    check->sizeToFit();
    hud->setCustomView(check);
    hud->setMode(platform::ProgressHUDMode::CustomView);
    hud->setLabelText(title);
    hud->show(true);
    // The check mark notice hides itself after three seconds.
    hud->hide_afterDelay(true, 3.0);
}

// ---- Favourites ----

void SinglePageViewer::favsButtonPressed(platform::View*)
{
    buttonPressedGAEvent("Favourite_Button_Pressed");
    if (!passesLoadingGate() || !favsButton_)
        return;
    // An unselected button is selected and written at once. A selected one asks first, and removal
    // happens in alertView_clickedButtonAtIndex.
    if (!favsButton_->isSelected()) {
        favsButton_->setSelected(true);
        if (favStatusUpdate())
            completeProcessViewWithTitle(text("FavsAddedTitle"));
        return;
    }
    auto alert = platform::AlertView::make(text("FavsRemoveTitle"), text("FavsRemoveMessage"),
                                           std::static_pointer_cast<SinglePageViewer>(shared_from_this()),
                                           text("Cancel"), {text("Remove")});
    alert->setTag(kRemoveAlertTag);
    alert->show();
}

void SinglePageViewer::alertView_clickedButtonAtIndex(platform::AlertView& alert, int buttonIndex)
{
    // Index 1 is "Remove"; index 0 is "Cancel".
    if (alert.tag() == kRemoveAlertTag && buttonIndex == 1 && favsButton_) {
        favsButton_->setSelected(false);
        if (favStatusUpdate())
            completeProcessViewWithTitle(text("FavsRemoveTitle"));
    }
    if (alert.tag() == kReduceMotionAlertTag)
        reduceMotionAdviceAnswered(buttonIndex);
}

void SinglePageViewer::actionSheet_clickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex)
{
    // The sheet's tag routes it to the preview or share handler.
    if (sheet.tag() == kPreviewSheetTag)
        previewChoice(sheet, buttonIndex);
    else if (sheet.tag() == kShareSheetTag)
        shareChoice(sheet, buttonIndex);
}

bool SinglePageViewer::favStatusUpdate()
{
    const int index = currentVisitPageNUmber_;
    if (!favsButton_ || index < 0 || index >= pageCount())
        return false;
    // Writes what the button now shows. A failed write puts the button back to its previous state.
    const std::string status = favsButton_->isSelected() ? "1" : "0";
    const std::string id = JsonValue::textValue(JsonValue::member(imageList_[std::size_t(index)], "id"));
    if (!RUVuzivezivDB::database()->updateFavsStatus_withType(id, status)) {
        // Not in the store means gone at the next opening: say so rather than confirm it.
        favsButton_->setSelected(status != "1");
        platform::AlertView::make(text("FavsNotSavedTitle"), text("FavsNotSavedMessage"), nullptr, text("Ok"))->show();
        return false;
    }
    // The record shown is updated first, even when its id is empty.
    if (json& current = imageList_[std::size_t(index)]; current.is_object())
        current["isfavs"] = status;
    // The store marks every row of the wallpaper; so does the list, for every record with its id
    // (records without one are not the same wallpaper).
    if (!id.empty())
        for (json& record : imageList_)
            if (record.is_object() && JsonValue::textValue(JsonValue::member(record, "id")) == id)
                record["isfavs"] = status;
    return true;
}

void SinglePageViewer::favsButtonStatusSet(int index)
{
    if (!favsButton_)
        return;
    // An index outside the list, or a missing flag, leaves the button unselected.
    const bool favourite = index >= 0 && index < pageCount() &&
                           JsonValue::boolValue(JsonValue::member(imageList_[std::size_t(index)], "isfavs"));
    favsButton_->setSelected(favourite);
}
