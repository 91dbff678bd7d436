/*
 * Shows a category's pictures as pages of nine thumbnails in a vertically paging scroll view, and
 * runs the order, favourites, category, share, ad and bar controls around it. A list load goes
 * through dataLoader, then either the local store or a server request whose ListRequestDelegate
 * reply passes through listRequestEnded, and then returnResult, which keeps only records, stores
 * them, sorts them for the selected order button and starts loadAnotherPage. Each thumbnail's
 * callback calls loadAnotherPage again, so pages chain in until perRequestImageLoad_ reaches the
 * profile's batchLimit; scrolling meanwhile preloads pages ahead, loads the settled page and trims
 * thumbnails far from it. listGeneration_, bumped by removeAllSubViews, lets late replies and
 * deferred trims for a replaced list be ignored. The selected states of the order, favourites and
 * arrow buttons are the grid's record of what is shown, and profile values choose the layout,
 * banner offsets and event names.
 */
#include "screens/ThumbnailGridController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "ads/BannerAdController.h"
#include "ads/FullViewAdController.h"
#include "catalogue/RUVuzivezivDB.h"
#include "catalogue/ThumbnailImageDownloader.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RandomSource.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AdColonyClient.h"
#include "platform/services/Analytics.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewAnimation.h"
#include "promotion/MoreAppsViewController.h"
#include "screens/CategoryController.h"
#include "screens/sharedLastPageIndex.h"
#include "services/ZovuruAsyncData.h"
#include "services/ZovuruRater.h"
#include "services/ZovuruShare.h"
#include "services/util/HexaColor.h"


using platform::Button;
using platform::ControlState;
using platform::Rect;
using platform::Screen;
using platform::ViewAnimation;

namespace {

// Page p covers list indices 9p to 9p+8, and each thumbnail's tag is its list index, so tag 27 is
// the first cell of page 3.
constexpr int kCellsPerPage = 9;

// The app-wide banner; null until start-up has made it.
std::shared_ptr<platform::View> appBanner() { return sharedBannerAd(); }

std::string text(const char* key) { return platform::Bundle::main().localizedString(key); }

// Sort key for Popular: the record's view count plus its download count, each read as an integer.
long long popularity(const json& record)
{
    const long long views = platform::JsonValue::integerValue(platform::JsonValue::member(record, "no_of_View"));
    const long long downloads = platform::JsonValue::integerValue(platform::JsonValue::member(record, "no_of_download"));
    // Counts come from the server: a sum past the range stays at its end instead of wrapping.
    long long sum = 0;
    // Overflow needs both counts to share a sign: views at the maximum plus one download saturates
    // at the maximum, and two large negatives saturate at the minimum.
    if (__builtin_add_overflow(views, downloads, &sum))
        return views > 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
    return sum;
}

// The record's id is the key for Recent, so a higher id sorts earlier.
long long recency(const json& record)
{
    return platform::JsonValue::integerValue(platform::JsonValue::member(record, "id"));
}

// Changes only the vertical origin. Callers run it inside an animation block so that the move
// animates.
void setY(platform::View& view, double y)
{
    Rect f = view.frame();
    f.origin.y = y;
    view.setFrame(f);
}

void setX(platform::View& view, double x)
{
    Rect f = view.frame();
    f.origin.x = x;
    view.setFrame(f);
}

// The first of the user's preferred languages ("" when none is set).
std::string firstPreferredLanguage()
{
    const json languages = platform::UserDefaults::standard().objectForKey("AppleLanguages");
    return platform::JsonValue::textValue(platform::JsonValue::element(languages, 0));
}

}  // namespace

// The reply of one image-list request, for the list it was asked for. Holds the grid until the
// reply, like any request delegate.
class ThumbnailGridController::ListRequestDelegate : public AsyncDataLoaderDelegate {
public:
    // generation is the listGeneration_ in force when the request was sent; listRequestEnded drops
    // the reply if the grid has started another list since.
    ListRequestDelegate(std::shared_ptr<ThumbnailGridController> grid, unsigned generation)
        : grid_(std::move(grid)), generation_(generation)
    {
    }
    // A success hands over the reply, and a failure hands over null, which the grid treats as an
    // empty list.
    void returnResult(const json& data) override { grid_->listRequestEnded(generation_, &data); }
    void requestFailed(const std::string&) override { grid_->listRequestEnded(generation_, nullptr); }

private:
    std::shared_ptr<ThumbnailGridController> grid_;
    unsigned generation_;
};

// Binds the interface file's outlets and actions by name. The top and bottom bar images are bound
// only without the tablet profile, and the tablet's moreButtonPressed action is bound to a handler
// that does nothing.
ThumbnailGridController::ThumbnailGridController(const GridProfile& profile)
    : platform::ViewController(profile.interfaceName), profile_(profile)
{
    outlet("thumbnailScrollView", thumbnailScrollView_);
    outlet("buttonsView", buttonsView_);
    outlet("buttonHolderUIView", buttonHolderUIView_);
    outlet("popularButton", popularButton_);
    outlet("recentButton", recentButton_);
    outlet("randomButton", randomButton_);
    outlet("favsButton", favsButton_);
    outlet("featuredButton", featuredButton_);
    outlet("moreAppsButton", moreAppsButton_);
    outlet("shareButton", shareButton_);
    outlet("disclaimerButton", disclaimerButton_);
    outlet("downArrowButton", downArrowButton_);
    outlet("categoryButton", categoryButton_);
    if (!profile.tablet) {
        outlet("topBarImage", topBarImage_);
        outlet("bottomBarImage", bottomBarImage_);
    }

    action("popularButtonPressed", [this](platform::View* s) { popularButtonPressed(s); });
    action("recentButtonPressed", [this](platform::View* s) { recentButtonPressed(s); });
    action("randomButtonPressed", [this](platform::View* s) { randomButtonPressed(s); });
    action("favsButtonPressed", [this](platform::View* s) { favsButtonPressed(s); });
    action("categoryButtonPressed", [this](platform::View* s) { categoryButtonPressed(s); });
    action("downArrowButtonPressed", [this](platform::View* s) { downArrowButtonPressed(s); });
    action("moreAppsButtonPressed", [this](platform::View* s) { moreAppsButtonPressed(s); });
    action("legalButtonPressed", [this](platform::View* s) { legalButtonPressed(s); });
    action("shareButtonPressedHome", [this](platform::View* s) { shareButtonPressedHome(s); });
    action("featuredAppsButtonPressed", [this](platform::View* s) { featuredAppsButtonPressed(s); });
    if (profile.tablet)
        action("moreButtonPressed", [](platform::View*) {});
}

ThumbnailGridController::~ThumbnailGridController() = default;

std::shared_ptr<platform::View> ThumbnailGridController::rootView() { return view(); }

// Returns the last settled page by reference so that settle and returnResult can write it. With
// lastPageShared it is the process-wide sharedLastPageIndex, shared by every grid with that flag;
// otherwise it is this grid's own visitedPage_.
int& ThumbnailGridController::lastSettledPageRef()
{
    return profile_.lastPageShared ? sharedLastPageIndex : visitedPage_;
}

int ThumbnailGridController::lastSettledPage() const
{
    return profile_.lastPageShared ? sharedLastPageIndex : visitedPage_;
}

// ---------------------------------------------------------------------------------------------
// Set-up

void ThumbnailGridController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    const Rect screen = Screen::bounds();
    const double W = screen.size.width;
    const double H = screen.size.height;
    auto root = rootView();

    // Category "0" is the opening category, and every paging counter starts at zero before the
    // first list is asked for.
    selectedCategoryId_ = "0";
    perRequestImageLoad_ = nextPageLoading_ = scrollType_ = visitedPage_ = numberOfPageScroll_ = 0;

    root->setFrame(screen);
    if (!profile_.tablet)
        root->setUserInteractionEnabled(true);

    if (!thumbnailScrollView_) {
        // A broken interface file: the grid still works, with a scroll view of its own.
        thumbnailScrollView_ = std::make_shared<platform::ScrollView>();
        thumbnailScrollView_->setPagingEnabled(true);
        root->insertSubview(thumbnailScrollView_, 0);
    }
    // The scroll view covers the root view. It is given the controller as its delegate through an
    // aliasing shared_ptr that shares the controller's ownership but points at its delegate part.
    thumbnailScrollView_->setFrame(root->frame());
    thumbnailScrollView_->setShowsHorizontalScrollIndicator(false);
    thumbnailScrollView_->setDelegate(std::shared_ptr<platform::ScrollViewDelegate>(shared_from_this(), this));

    errorPicture_ = profile_.errorPicture;
    // A profile without its own error picture gets one by screen height: 480 points picks the
    // short phone picture, and any other height picks the taller one.
    if (errorPicture_.empty())
        errorPicture_ = H == 480 ? "loding-error-iphone.png" : "loding-error-iphone5.png";
    // Its picture is read when it is first shown: a screenful decoded at launch for nothing.
    errorView_ = std::make_shared<platform::ImageView>();
    errorView_->setFrame(root->frame());
    root->addSubview(errorView_);
    errorView_->setHidden(true);

    root->setBackgroundColor(platform::Color::black());

    if (buttonsView_) {
        const Rect f = buttonsView_->frame();
        // Both bars are pinned to the top-left. The tablet keeps the interface file's width, and
        // the phone stretches the bar to the root view's width.
        buttonsView_->setFrame({0, 0, profile_.tablet ? f.size.width : root->frame().size.width, f.size.height});
    }
    if (topBarImage_)
        topBarImage_->setFrame({0, 0, root->frame().size.width, topBarImage_->frame().size.height});
    // Styles the order buttons and, when computedButtonPositions is set, lays out the bar buttons
    // before the bars are moved into the root view.
    buttonBackgroundSet();
    if (buttonHolderUIView_) {
        const Rect f = buttonHolderUIView_->frame();
        // The tablet sets the bottom bar flush with the screen bottom. The phone places its top 50
        // points above the bottom, at full width.
        if (profile_.tablet)
            buttonHolderUIView_->setFrame({0, H - f.size.height, f.size.width, f.size.height});
        else
            buttonHolderUIView_->setFrame({0, H - 50, root->frame().size.width, f.size.height});
    }
    if (bottomBarImage_)
        bottomBarImage_->setFrame({0, 0, root->frame().size.width, bottomBarImage_->frame().size.height});
    // The bars are added after the scroll view and the error view, so they sit above both.
    for (const auto& bar : {buttonHolderUIView_, buttonsView_}) {
        if (!bar)
            continue;
        root->addSubview(bar);
        root->bringSubviewToFront(bar.get());
    }

    // Random is the opening order. pressOrderButton selects it and asks for the first list, unless
    // the button is missing or already selected.
    randomButtonPressed(randomButton_.get());

    if (downArrowButton_) {
        root->bringSubviewToFront(downArrowButton_.get());
        // An alpha of 0 on the arrow marks the bars as shown. The first settle of the scroll view
        // sees this and slides the bars away.
        downArrowButton_->setAlpha(0);
    }
    (void)W;
    didFinishSetUp();
}

void ThumbnailGridController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    checkRating();
}

void ThumbnailGridController::viewDidAppear(bool animated)
{
    auto banner = appBanner();
    // A selected arrow means the bars are hidden. The banner is then placed bannerInsetOnAppear
    // points above the bottom of the root view, undoing the lift that goToSinglePage gave it.
    if (banner && downArrowButton_ && downArrowButton_->isSelected()) {
        ViewAnimation::begin("bannerAdDown");
        ViewAnimation::setDuration(0.6);
        setY(*banner, rootView()->frame().size.height - profile_.bannerInsetOnAppear);
        ViewAnimation::commit();
    }

    // When favourites are showing, they are checked against the store on each return. An emptied
    // favourites list falls back to Popular, and a changed count reloads the favourites; only the
    // counts are compared, so 5 stored against 4 shown reloads. The button is deselected first
    // because favsButtonPressed ignores a selected button.
    if (favsButton_ && favsButton_->isSelected()) {
        const json favourites = RUVuzivezivDB::database()->getWallaperFavsData();
        const std::size_t shown = imageList_.is_array() ? imageList_.size() : 0;
        if (favourites.empty()) {
            favsButton_->setSelected(false);
            popularButtonPressed(popularButton_.get());
        } else if (favourites.size() != shown) {
            favsButton_->setSelected(false);
            favsButtonPressed(favsButton_.get());
        }
    }

    platform::ViewController::viewDidAppear(animated);
    // Reports a screen view under the profile's screen name whenever a default tracker exists.
    if (auto tracker = platform::Analytics::shared().defaultTracker()) {
        tracker->setScreenName(profile_.screenName);
        tracker->sendScreenView();
    }
}

// ---------------------------------------------------------------------------------------------
// The image list

json ThumbnailGridController::categoryImagesRequest() const
{
    // Asks for pictures sized in pixels: a 375 x 667 point screen at scale 2 gives the resolution
    // "750x1334".
    const Rect screen = Screen::bounds();
    const double scale = Screen::scale();
    const int width = static_cast<int>(screen.size.width * scale);
    const int height = static_cast<int>(screen.size.height * scale);
    return {{"id", selectedCategoryId_},
            {"resolution", std::to_string(width) + "x" + std::to_string(height)},
            {"group_id", kGroupId}};
}

// Clearing the grid first also bumps listGeneration_, so replies and deferred trims for the old
// list do nothing. When isCategoryDataLoad is false, the stored images go straight to
// returnResult; otherwise a request is sent, and the root view takes no touches until returnResult
// enables it again.
void ThumbnailGridController::dataLoader()
{
    removeAllSubViews();
    if (errorView_)
        errorView_->setHidden(true);

    auto store = RUVuzivezivDB::database();
    if (!store->isCategoryDataLoad(selectedCategoryId_)) {
        returnResult(store->getCategoyWiseImages(selectedCategoryId_));
        return;
    }

    showSpinner();
    rootView()->setUserInteractionEnabled(false);

    auto self = std::static_pointer_cast<ThumbnailGridController>(shared_from_this());
    auto request = std::make_shared<ZovuruAsyncData>();
    // The delegate carries the current generation, so a reply for a list that was replaced in the
    // meantime changes nothing.
    request->setDelegate(std::make_shared<ListRequestDelegate>(self, listGeneration_));
    request->initwithData_withMethod(categoryImagesRequest(), kImageListMethod);
}

// The spinner is made once, centred on the root view. Later calls unhide it, restart it and raise
// it above the thumbnails added since.
void ThumbnailGridController::showSpinner()
{
    auto root = rootView();
    if (!dataLoadingIndicator_) {
        dataLoadingIndicator_ = std::make_shared<platform::ActivityIndicator>(platform::ActivityIndicatorStyle::WhiteLarge);
        dataLoadingIndicator_->setCenter({root->frame().size.width / 2, root->frame().size.height / 2});
        dataLoadingIndicator_->startAnimating();
        root->addSubview(dataLoadingIndicator_);
        return;
    }
    dataLoadingIndicator_->setHidden(false);
    dataLoadingIndicator_->startAnimating();
    root->bringSubviewToFront(dataLoadingIndicator_.get());
}

void ThumbnailGridController::listRequestEnded(unsigned generation, const json* list)
{
    if (generation != listGeneration_)
        return;  // the user has moved on to another list
    // A failed request ends like an empty list, so the grid never stays locked.
    returnResult(list ? *list : json::array());
}

// Every list path ends here: the store, a server reply, a failed request and the favourites.
void ThumbnailGridController::returnResult(const json& list)
{
    rootView()->setUserInteractionEnabled(true);
    if (dataLoadingIndicator_) {
        dataLoadingIndicator_->stopAnimating();
        dataLoadingIndicator_->setHidden(true);
    }

    // Only records: anything else in a reply has no picture to show.
    json records = json::array();
    if (list.is_array())
        for (const auto& record : list)
            if (record.is_object())
                records.push_back(record);

    // An empty list clears the order buttons' selection, which the category choice later reads as
    // no order chosen. The error picture is shown unless a sync cover is up, and the bars and the
    // arrow are raised above it.
    if (records.empty()) {
        deselectOrderButtons();
        if (errorView_ && !coveredBySync_) {
            // The error picture is decoded only for the first empty list and kept after that.
            if (!errorView_->image())
                errorView_->setImage(platform::Image::named(errorPicture_));
            errorView_->setHidden(false);
            rootView()->bringSubviewToFront(errorView_.get());
            for (const std::shared_ptr<platform::View>& bar :
                 {buttonHolderUIView_, buttonsView_, std::static_pointer_cast<platform::View>(downArrowButton_)})
                if (bar)
                    rootView()->bringSubviewToFront(bar.get());
        }
        return;
    }

    auto store = RUVuzivezivDB::database();
    // A list the store refused is not stamped fresh: the store writes it again itself.
    if (store->insertCategoryImage(records))
        store->updateCategorySyncStatus(selectedCategoryId_);

    // Sorting follows whichever order button is selected, so the buttons must be set before the
    // list arrives.
    sortForSelectedOrder(records);
    imageList_ = std::move(records);

    perRequestImageLoad_ = 0;
    nextPageLoading_ = 0;
    const Rect screen = Screen::bounds();
    // Pages round up: 19 records make (19 + 8) / 9 = 3 pages, so the content is one screen wide
    // and three screen heights tall.
    const auto pages = static_cast<double>((imageList_.size() + kCellsPerPage - 1) / kCellsPerPage);
    thumbnailScrollView_->setContentSize({screen.size.width, pages * screen.size.height});
    // A new list starts at its first page, wherever the last one was left.
    thumbnailScrollView_->setContentOffset({0, 0});
    scrollType_ = 0;
    // The settled page is reset together with the offset, so the next settle compares against page
    // 0.
    lastSettledPageRef() = 0;
    // Loads page 0. Each finished thumbnail then calls loadAnotherPage again, chaining forward
    // page by page.
    loadAnotherPage();
}

// Picks the order from the selected order button. With none selected, as for favourites, the list
// keeps the order it came in.
void ThumbnailGridController::sortForSelectedOrder(json& list) const
{
    auto byKeyDescending = [&list](long long (*key)(const json&)) {
        std::vector<std::pair<long long, json>> keyed;
        keyed.reserve(list.size());
        // Records are moved into key pairs and back, so the list is rebuilt rather than copied,
        // and stable_sort keeps records with equal keys in their received order.
        for (auto& record : list) keyed.emplace_back(key(record), std::move(record));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        json sorted = json::array();
        for (auto& entry : keyed) sorted.push_back(std::move(entry.second));
        list = std::move(sorted);
    };
    if (popularButton_ && popularButton_->isSelected())
        byKeyDescending(popularity);
    else if (recentButton_ && recentButton_->isSelected())
        byKeyDescending(profile_.recentIsPopular ? popularity : recency);
    else if (randomButton_ && randomButton_->isSelected())
        list = shuffleArray(list);
}

// Fisher-Yates shuffle of a copy: position i is swapped with position i + r, where r comes from
// uniform(n - i), so each pick ranges over the tail not yet placed. A non-array gives an empty
// array.
json ThumbnailGridController::shuffleArray(const json& list)
{
    json copy = list.is_array() ? list : json::array();
    const auto n = static_cast<std::uint32_t>(copy.size());
    auto& random = platform::RandomSource::current();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t r = random.uniform(n - i);
        std::swap(copy[i], copy[i + r]);
    }
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Paging

void ThumbnailGridController::loadAnotherPage()
{
    // Chaining stops once the count reaches batchLimit. removeAllSubViews sets the count to
    // batchLimit, so callbacks from old thumbnails do nothing until returnResult resets it to 0.
    if (perRequestImageLoad_ >= profile_.batchLimit)
        return;
    finishedThumbnailCount = 0;
    // A page whose first thumbnail already exists is skipped, but the cursor still moves on.
    if (isPageImageEmpty(nextPageLoading_))
        thumbnailImageSetter(nextPageLoading_);
    // scrollType_ 0 walks forward and 1 walks backward. Going back, the cursor stops at -1, which
    // thumbnailImageSetter ignores.
    if (scrollType_ == 0)
        ++nextPageLoading_;
    else if (nextPageLoading_ >= 0)
        --nextPageLoading_;
    // Each call adds nine toward batchLimit, whether or not it loaded a page.
    perRequestImageLoad_ += kCellsPerPage;
}

// Page 2 covers indices 18 to 26, clipped to the list length, so the last page of a 19-record list
// holds only index 18.
void ThumbnailGridController::thumbnailImageSetter(int page)
{
    if (page < 0 || !imageList_.is_array())
        return;
    const std::size_t first = static_cast<std::size_t>(page) * kCellsPerPage;
    for (std::size_t i = first; i < first + kCellsPerPage && i < imageList_.size(); ++i) {
        const json& link = platform::JsonValue::member(imageList_[i], "small_link");
        if (!link.is_string())
            return;  // a record without a usable link ends this page
        thumbnailImageSet_pageNumber_imageNumber_tagNumber(link.get<std::string>(), page, int(i - first), int(i));
    }
}

// cell is the slot 0-8 on the page and tag is the list index. The profile's cellFrame turns the
// page and slot into a frame for the current screen size.
void ThumbnailGridController::thumbnailImageSet_pageNumber_imageNumber_tagNumber(const std::string& url, int page,
                                                                                 int cell, int tag)
{
    if (cell < 0 || cell >= kCellsPerPage)
        return;
    loadImage_url_tagNumber(profile_.cellFrame(page, cell, Screen::bounds().size), url, tag);
}

// Each thumbnail reports taps to this grid through an aliasing pointer, and its callback asks for
// the next page.
void ThumbnailGridController::loadImage_url_tagNumber(Rect frame, const std::string& url, int tag)
{
    auto self = shared_from_this();
    auto thumbnail = std::make_shared<ThumbnailImageDownloader>(frame);
    thumbnail->setTouchDelegate(std::shared_ptr<ThumbnailImageTouchDelegate>(self, this));
    thumbnail->setTag(tag);
    thumbnail->loadImageFromURL(url);
    thumbnail->setOpaque(false);
    std::weak_ptr<platform::ViewController> weak = self;
    // The callback checks the weak pointer before touching this, so a thumbnail that outlives the
    // grid calls nothing.
    thumbnail->initWithCallBack(weak, [this, weak] {
        if (!weak.expired())
            loadAnotherPage();
    });
    thumbnailScrollView_->addSubview(thumbnail);
}

// Only the page's first cell is checked: a thumbnail tagged 27 marks page 3 as loaded, whatever
// its other eight cells hold.
bool ThumbnailGridController::isPageImageEmpty(int page) const
{
    if (!thumbnailScrollView_)
        return true;
    const int first = page * kCellsPerPage;
    for (const auto& view : thumbnailScrollView_->subviews())
        if (view->tag() == first && dynamic_cast<ThumbnailImageDownloader*>(view.get()))
            return false;
    return true;
}

// Invalidates the current list. Bumping listGeneration_ voids pending replies and trims, and
// setting the count to batchLimit halts chaining. Each thumbnail is cancelled and cut off from its
// callback and touch delegate before it is removed, so none calls back afterward.
void ThumbnailGridController::removeAllSubViews()
{
    ++listGeneration_;
    perRequestImageLoad_ = profile_.batchLimit;
    thumbnailScrollView_->setContentSize({Screen::bounds().size.width, 0});
    imageList_ = nullptr;
    // Iterates a copy of the subview list, because each removal changes the live one.
    const auto views = thumbnailScrollView_->subviews();
    for (const auto& view : views) {
        auto thumbnail = std::dynamic_pointer_cast<ThumbnailImageDownloader>(view);
        if (!thumbnail)
            continue;
        thumbnail->cancelLoad();
        thumbnail->initWithCallBack({}, {});
        thumbnail->setTouchDelegate({});
        thumbnail->removeFromSuperview();
    }
}

// Going back (scrollType_ 1) drops thumbnails tagged at or above threshold; otherwise it drops
// those tagged below it. Each removal gives one back to the batch count, which lets
// loadAnotherPage chain again.
void ThumbnailGridController::removeViewFromScrollView(int threshold)
{
    const auto views = thumbnailScrollView_->subviews();
    for (const auto& view : views) {
        auto thumbnail = std::dynamic_pointer_cast<ThumbnailImageDownloader>(view);
        if (!thumbnail)
            continue;
        const bool far = scrollType_ == 1 ? thumbnail->tag() >= threshold : thumbnail->tag() < threshold;
        if (!far)
            continue;
        --perRequestImageLoad_;
        thumbnail->cancelLoad();
        thumbnail->removeFromSuperview();
    }
}

// Loads up to pagesPreloaded pages beyond page in the scroll direction, skipping pages below 1 and
// pages already loaded. With 5 pages forward from page 3, pages 4 to 8 are tried.
void ThumbnailGridController::nexFivePageLoadingWithCurrentPage(int page)
{
    for (int step = 1; step <= profile_.pagesPreloaded; ++step) {
        const int target = scrollType_ == 0 ? page + step : page - step;
        if (target < 1)
            continue;  // page 0 is never preloaded
        if (!isPageImageEmpty(target))
            continue;
        finishedThumbnailCount = 0;
        thumbnailImageSetter(target);
        nextPageLoading_ = page + 1;
    }
}

// Guesses the direction when a fling starts, from the page under the offset against the last
// settled page, and preloads that way before the scroll ends.
void ThumbnailGridController::scrollViewWillBeginDecelerating(platform::ScrollView& scrollView)
{
    // Pages are screen heights: an offset of 1500 on a 667-point screen truncates to page 2.
    const int page = static_cast<int>(scrollView.contentOffset().y / Screen::bounds().size.height);
    const int last = lastSettledPage();
    if (page != last)
        scrollType_ = last > page ? 1 : 0;
    nexFivePageLoadingWithCurrentPage(page);
}

// Both ways scrolling can end, a finished fling and an ended offset animation, go through settle.
void ThumbnailGridController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    scrollViewDidEndScrollingAnimation(scrollView);
}

void ThumbnailGridController::scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) { settle(scrollView); }

void ThumbnailGridController::settle(platform::ScrollView& scrollView)
{
    // Every settle counts toward the full-screen ad, even one that stays on the same page. At
    // pageBrowseLimit from the user defaults the count restarts and the ad is asked for, and a
    // limit of 0 or less asks on every settle.
    ++numberOfPageScroll_;
    if (numberOfPageScroll_ >= platform::UserDefaults::standard().integerForKey("pageBrowseLimit")) {
        numberOfPageScroll_ = 0;
        buttonPressedGAEvent(profile_.fullViewAdEvent);
        requestFullScreenAd();
    }

    const int page = static_cast<int>(scrollView.contentOffset().y / Screen::bounds().size.height);
    int& last = lastSettledPageRef();
    const bool moved = last != page;
    // threshold keeps five pages' worth of tags around the new page. Moving forward to page 7
    // gives 63 - 45 = 18, trimming tags below 18; moving back to page 2 gives 18 + 45 = 63,
    // trimming tags from 63 up. Staying on the same page leaves it at 0.
    int threshold = 0;
    if (last > page) {
        scrollType_ = 1;
        threshold = kCellsPerPage * page + 45;
    } else if (last < page) {
        scrollType_ = 0;
        threshold = kCellsPerPage * page - 45;
    }
    last = page;

    const auto records = imageList_.is_array() ? static_cast<int>(imageList_.size()) : 0;
    // Loads the settled page when its first thumbnail is missing, as after a long fling, and
    // points the cursor one page further in the scroll direction.
    if (page < records && isPageImageEmpty(page)) {
        finishedThumbnailCount = 0;
        thumbnailImageSetter(page);
        nextPageLoading_ = scrollType_ == 0 ? page + 1 : page - 1;
    }

    // Trimming runs only after a page change, and only with at least trimAtSubviews subviews. It
    // is deferred to a later run-loop turn, which checks the weak pointer and the generation
    // before acting.
    if (moved && thumbnailScrollView_->subviews().size() >= profile_.trimAtSubviews) {
        std::weak_ptr<platform::ViewController> weak = shared_from_this();
        const unsigned generation = listGeneration_;
        platform::RunLoop::main().after(0.0, [this, weak, generation, threshold] {
            if (weak.expired() || generation != listGeneration_)
                return;  // meant for a list that has since been replaced
            removeViewFromScrollView(threshold);
        });
    }

    // A zero alpha means the bars are shown: the banner drops by bannerDropOnSettle and the arrow
    // press slides the bars away, so scrolling hides the bars.
    if (downArrowButton_ && downArrowButton_->alpha() == 0) {
        if (auto banner = appBanner()) {
            ViewAnimation::begin("bannerAdDown");
            ViewAnimation::setDuration(0.6);
            setY(*banner, banner->frame().origin.y + profile_.bannerDropOnSettle);
            ViewAnimation::commit();
        }
        downArrowButtonPressed(downArrowButton_.get());
    }
}

// ---------------------------------------------------------------------------------------------
// Controls

void ThumbnailGridController::deselectOrderButtons()
{
    for (const auto& button : {popularButton_, recentButton_, randomButton_})
        if (button)
            button->setSelected(false);
}

// A press on the already selected order does nothing. Otherwise favourites are left, this button
// becomes the only selected order and is remembered for setCoveredBySync, and the list reloads.
void ThumbnailGridController::pressOrderButton(const std::shared_ptr<Button>& button, const char* event)
{
    if (!button || button->isSelected())
        return;
    buttonPressedGAEvent(event);
    deselectOrderButtons();
    if (favsButton_)
        favsButton_->setSelected(false);
    button->setSelected(true);
    chosenOrderButton_ = button;
    dataLoader();
}

// Hides the error picture while covered. When uncovered, it reloads only if no request is running,
// favourites are not showing, and the list is empty or has a failed thumbnail.
void ThumbnailGridController::setCoveredBySync(bool covered)
{
    coveredBySync_ = covered;
    if (covered) {
        if (errorView_)
            errorView_->setHidden(true);
        return;
    }
    if (dataLoadingIndicator_ && dataLoadingIndicator_->isAnimating())
        return;  // its reply shows the list
    if (favsButton_ && favsButton_->isSelected())
        return;
    // Only what the away server left broken loads again: a list that came with its thumbnails
    // stays (loading it again would reshuffle a random order under the user's eyes).
    if (!imageList_.empty() && !anyThumbnailFailed())
        return;
    // The reload uses the selected order button if there is one, else the last pressed one, else
    // Random; if several are selected, the last in Popular, Recent, Random order wins.
    std::shared_ptr<Button> order = chosenOrderButton_ ? chosenOrderButton_ : randomButton_;
    for (const auto& button : {popularButton_, recentButton_, randomButton_})
        if (button && button->isSelected())
            order = button;
    if (!order)
        return;
    // Reselecting here, rather than through pressOrderButton, avoids that method's early return on
    // a selected button and its event log.
    deselectOrderButtons();
    order->setSelected(true);
    // Made afresh, so thumbnails that failed while the server was away load again.
    dataLoader();
}

// True when any thumbnail in the scroll view reports a failed download; a missing scroll view
// counts as none failed.
bool ThumbnailGridController::anyThumbnailFailed() const
{
    if (!thumbnailScrollView_)
        return false;
    for (const auto& view : thumbnailScrollView_->subviews())
        if (const auto* cell = dynamic_cast<const ThumbnailImageDownloader*>(view.get()); cell && cell->failed())
            return true;
    return false;
}

void ThumbnailGridController::popularButtonPressed(platform::View*) { pressOrderButton(popularButton_, "Popular_Button_Pressed"); }
void ThumbnailGridController::recentButtonPressed(platform::View*) { pressOrderButton(recentButton_, "Recent_Button_Pressed"); }
void ThumbnailGridController::randomButtonPressed(platform::View*) { pressOrderButton(randomButton_, "Random_Button_Pressed"); }

// The event is logged even when the press is ignored. With no favourites an alert shows and the
// grid stays as it is; otherwise every order button is cleared, so sortForSelectedOrder keeps the
// favourites in stored order.
void ThumbnailGridController::favsButtonPressed(platform::View*)
{
    const json favourites = RUVuzivezivDB::database()->getWallaperFavsData();
    buttonPressedGAEvent("Favourite_Button_Pressed");
    if (!favsButton_ || favsButton_->isSelected())
        return;
    if (favourites.empty()) {
        platform::AlertView::make(text("NoFavsTitle"), text("NoFavsMessage"), nullptr, text("Ok"))->show();
        return;
    }
    deselectOrderButtons();
    favsButton_->setSelected(true);
    removeAllSubViews();
    // The error picture of an earlier empty list would cover the favourites.
    if (errorView_)
        errorView_->setHidden(true);
    returnResult(favourites);
}

// The phone presents the category list through the navigation controller and does nothing without
// one. The tablet shows it in a 320 x 480 popover anchored to the sender, or to the root view when
// sender is null, and keeps the popover so cancelButtonPressed can close it.
void ThumbnailGridController::categoryButtonPressed(platform::View* sender)
{
    auto self = shared_from_this();
    auto list = std::make_shared<CategoryController>();
    list->setDelegate(std::shared_ptr<CategorySelectDelegate>(self, this));
    if (!profile_.tablet) {
        if (auto* navigation = navigationController())
            navigation->presentViewController(list, true);
        return;
    }
    list->setCancelDelegate(std::shared_ptr<CategoryCancelDelegate>(self, this));
    categoryPopOverController_ = std::make_shared<platform::PopoverController>(list);
    categoryPopOverController_->setContentSize({320, 480});
    categoryPopOverController_->setDelegate(std::shared_ptr<platform::PopoverControllerDelegate>(self, this));
    categoryPopOverController_->presentFromRect({0, 0, 10, 50}, sender ? sender : rootView().get(),
                                                platform::PopoverArrowUp, true);
}

void ThumbnailGridController::cancelButtonPressed()
{
    if (!profile_.tablet)
        return;
    // Moving the popover out of the member clears it before dismissal, so a second call finds
    // nothing to dismiss.
    if (auto popover = std::move(categoryPopOverController_))
        popover->dismiss(true);
}

// Choosing the category already shown only closes the tablet popover. Otherwise the selected order
// is pressed again, and that press reloads the list for the new id.
void ThumbnailGridController::categorySelectWithId_withLockStatus_viewController(const std::string& categoryId, bool,
                                                                                 CategoryController*)
{
    if (profile_.tablet)
        cancelButtonPressed();
    if (categoryId == selectedCategoryId_)
        return;
    selectedCategoryId_ = categoryId;
    // From the favourites, and from an empty or failed list (no order selected), the new
    // category opens in Random order.
    const bool orderSelected = (popularButton_ && popularButton_->isSelected()) ||
                               (recentButton_ && recentButton_->isSelected()) ||
                               (randomButton_ && randomButton_->isSelected());
    if ((favsButton_ && favsButton_->isSelected()) || !orderSelected)
        if (randomButton_)
            randomButton_->setSelected(true);
    const std::pair<std::shared_ptr<Button>, void (ThumbnailGridController::*)(platform::View*)> orders[] = {
        {randomButton_, &ThumbnailGridController::randomButtonPressed},
        {popularButton_, &ThumbnailGridController::popularButtonPressed},
        {recentButton_, &ThumbnailGridController::recentButtonPressed},
    };
    // The first selected button in Random, Popular, Recent order is deselected and pressed;
    // pressOrderButton ignores a selected button, hence the deselect. Its press deselects the
    // other two, so exactly one reload runs.
    for (const auto& [button, press] : orders) {
        if (!button || !button->isSelected())
            continue;
        button->setSelected(false);
        (this->*press)(button.get());
    }
}

// An index outside the list is ignored. With the bars hidden, the banner is lifted by
// bannerLiftForViewer, and viewDidAppear puts it back when the grid shows again.
void ThumbnailGridController::goToSinglePage(int index)
{
    if (!imageList_.is_array() || index < 0 || index >= static_cast<int>(imageList_.size()))
        return;
    auto banner = appBanner();
    if (banner && downArrowButton_ && downArrowButton_->isSelected()) {
        ViewAnimation::begin("buttonHide");
        ViewAnimation::setDuration(0.4);
        setY(*banner, banner->frame().origin.y - profile_.bannerLiftForViewer);
        ViewAnimation::commit();
    }
    // The viewer pages through its own copy of the list.
    auto viewer = makeSinglePageViewController(json(imageList_), index);
    // Only the navigation stack holds the viewer, so it ends when the user goes back.
    singlePageViewController_ = viewer;
    if (auto* navigation = navigationController())
        navigation->pushViewController(viewer, true);
}

// ---------------------------------------------------------------------------------------------
// Bars, banner and side actions

void ThumbnailGridController::downArrowButtonPressed(platform::View*)
{
    // An unselected arrow means the bars are shown. A press slides the top bar one width right and
    // the bottom bar off to the left, parking the arrow at the right edge with alpha 1; the next
    // press reverses this. The selected state flips only after the animation is committed.
    if (!downArrowButton_)
        return;
    const double W = rootView()->frame().size.width;
    const double arrowWidth = downArrowButton_->frame().size.width;
    const bool hide = !downArrowButton_->isSelected();
    ViewAnimation::begin("buttonHide");
    ViewAnimation::setDuration(0.4);
    if (hide) {
        setX(*downArrowButton_, W - arrowWidth);
        if (buttonsView_)
            setX(*buttonsView_, buttonsView_->frame().origin.x + W);
        if (buttonHolderUIView_)
            setX(*buttonHolderUIView_, -buttonHolderUIView_->frame().size.width);
        downArrowButton_->setAlpha(1);
    } else {
        setX(*downArrowButton_, -arrowWidth);
        if (buttonsView_)
            setX(*buttonsView_, buttonsView_->frame().origin.x - W);
        downArrowButton_->setAlpha(0);
        if (buttonHolderUIView_)
            setX(*buttonHolderUIView_, rootView()->frame().origin.x);
        if (auto banner = appBanner())
            banner->setFrame({0, Screen::bounds().size.height - profile_.bannerShownInset, W, profile_.bannerHeight});
    }
    ViewAnimation::commit();
    downArrowButton_->setSelected(hide);
}

// The three order buttons share background pictures and get localized titles, black normally and
// coloured when selected. When the first preferred language is "ja", the title sizes come from the
// profile.
void ThumbnailGridController::buttonBackgroundSet()
{
    const auto normal = platform::Image::named("thumbnail-2.png");
    const auto selected = platform::Image::named("thumbnail-1.png");
    const bool japanese = firstPreferredLanguage() == "ja";
    const std::pair<std::shared_ptr<Button>, const char*> orders[] = {
        {popularButton_, "PopularButton"}, {recentButton_, "RecentButton"}, {randomButton_, "RandomButton"}};
    // japaneseTitleSizes is indexed by i in Popular, Recent, Random order, so it needs at least
    // three entries.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& [button, key] = orders[i];
        if (!button)
            continue;
        button->setBackgroundImage(normal, ControlState::Normal);
        button->setBackgroundImage(selected, ControlState::Selected);
        button->setTitle(text(key), ControlState::Normal);
        button->setTitle(text(key), ControlState::Selected);
        button->setTitleColor(HexaColor::colorWithHexString("000000"), ControlState::Normal);
        button->setTitleColor(HexaColor::colorWithHexString("000000"), ControlState::Highlighted);
        button->setTitleColor(HexaColor::colorWithHexString("0BB5FF"), ControlState::Selected);
        if (japanese)
            button->setTitleFont(platform::Font::systemFont(profile_.japaneseTitleSizes[i]));
    }
    if (favsButton_)
        favsButton_->setBackgroundImage(platform::Image::named("fav-btn.png"), ControlState::Selected);
    if (profile_.computedButtonPositions)
        layBarButtons();
}

// Places the buttons at y 6 around two centred anchors, scaling the 320-point design spacing to
// the screen width. On a 375-point screen s is about 1.17, so Random sits about 58.6 points right
// of Recent.
void ThumbnailGridController::layBarButtons()
{
    const double s = Screen::bounds().size.width / 320;
    const double W = rootView()->frame().size.width;
    auto place = [](const std::shared_ptr<Button>& button, double x) {
        if (button)
            button->setFrame({x, 6, button->frame().size.width, button->frame().size.height});
    };
    auto centred = [W](const std::shared_ptr<Button>& button) {
        return button ? (W - button->frame().size.width) / 2 : 0.0;
    };
    const double recent = centred(recentButton_);
    place(recentButton_, recent);
    place(randomButton_, recent + 50 * s);
    place(categoryButton_, recent - 127 * s);
    place(popularButton_, recent - 50 * s);
    const double more = centred(moreAppsButton_);
    place(moreAppsButton_, more);
    place(favsButton_, more - 127 * s);
    place(featuredButton_, more - 63 * s);
    place(shareButton_, more + 63 * s);
    place(disclaimerButton_, more + 127 * s);
}

void ThumbnailGridController::moreAppsButtonPressed(platform::View*)
{
    buttonPressedGAEvent("More_Apps_Button_Pressed");
    presentMoreAppsList();
}

void ThumbnailGridController::legalButtonPressed(platform::View*)
{
    buttonPressedGAEvent("Legal_Button_Pressed");
    presentLegalPages();
}

// The tablet shows the sheet with no cancel title, anchored at a fixed rect; the phone adds Cancel
// and shows the sheet over the root view. The tag routes the choice through
// actionSheet_clickedButtonAtIndex.
void ThumbnailGridController::shareButtonPressedHome(platform::View*)
{
    auto self = shared_from_this();
    const std::vector<std::string> choices = {text("Facebook"), text("Twitter"), text("Email")};
    auto sheet = platform::ActionSheet::make("", std::shared_ptr<platform::ActionSheetDelegate>(self, this),
                                             profile_.tablet ? "" : text("Cancel"), "", choices);
    sheet->setTag(kShareSheetTag);
    if (profile_.tablet) {
        sheet->setStyle(platform::ActionSheetStyle::BlackOpaque);
        sheet->showFromRect({439, 930, 200, 50}, rootView().get(), true);
    } else {
        sheet->setStyle(platform::ActionSheetStyle::BlackTranslucent);
        sheet->showInView(rootView().get());
    }
}

// Only the share sheet is handled here. Indices 0-2 match the Facebook, Twitter and Email titles
// and are cast straight to ShareChoice, so the enum must keep that order; any other index is
// ignored.
void ThumbnailGridController::actionSheet_clickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex)
{
    if (sheet.tag() != kShareSheetTag)
        return;
    const char* events[] = {profile_.facebookShareEvent, profile_.twitterShareEvent, profile_.emailShareEvent};
    if (buttonIndex < 0 || buttonIndex > 2)
        return;
    buttonPressedGAEvent(events[buttonIndex]);
    shareApp(static_cast<ShareChoice>(buttonIndex));
}

// With homeNLockScreenStatusKey unset, a full-screen ad is asked for instead of a video. Otherwise
// the sender is disabled and then enabled again at once inside adColonyAdCall.
void ThumbnailGridController::featuredAppsButtonPressed(platform::View* sender)
{
    buttonPressedGAEvent("Featured_Apps_Button_Pressed");
    if (!platform::UserDefaults::standard().boolForKey("homeNLockScreenStatusKey")) {
        requestFullScreenAd();
        return;
    }
    if (sender)
        sender->setUserInteractionEnabled(false);
    adColonyAdCall(sender);
}

void ThumbnailGridController::adColonyAdCall(platform::View* sender)
{
    if (sender)
        sender->setUserInteractionEnabled(true);
    // Plays the video for the zone id read from the bundle's info, and falls back to the
    // full-screen ad when that zone's status is not active.
    const std::string zone = platform::Bundle::main().infoString("AdColony_zoneIDs_1");
    platform::AdColonyClient::playVideoAd(zone);
    if (platform::AdColonyClient::zoneStatus(zone) != platform::AdColonyClient::kZoneStatusActive)
        requestFullScreenAd();
}

void ThumbnailGridController::checkRating()
{
    // One daily rule, shared with the prompt itself.
    if (ZovuruRater::ratingDue())
        presentRatePrompt();
}

// Each event is sent under the profile's screen name, which is then cleared so that hits sent
// later do not carry it.
void ThumbnailGridController::buttonPressedGAEvent(const std::string& label)
{
    auto tracker = platform::Analytics::shared().defaultTracker();
    if (!tracker)
        return;
    tracker->setScreenName(profile_.screenName);
    tracker->sendEvent("UX", "touch", label);
    tracker->clearScreenName();
}

// Only the tablet logs the rater's store-page event before the page opens.
void ThumbnailGridController::appRaterOpenWithAppId(const std::string& appId)
{
    if (profile_.tablet)
        buttonPressedGAEvent("App_Rater_Page_Pressed");
    presentStorePage(appId);
}

// ---------------------------------------------------------------------------------------------
// Calls into the advertising and promotion classes

void ThumbnailGridController::requestFullScreenAd()
{
    // Makes a new ad controller for each request and hands it the grid as the presenting
    // controller.
    std::make_shared<FullViewAdController>()->callPageBrowseAdCallWithViewController(shared_from_this());
}

void ThumbnailGridController::presentRatePrompt()
{
    auto self = shared_from_this();
    auto rater = std::make_shared<ZovuruRater>();
    rater->setDelegate(std::shared_ptr<ZovuruRaterDelegate>(self, this));
    // The rater gets the grid both as its delegate and as the controller it presents from.
    rater->setController(self);
    rater->showRateView();
}

void ThumbnailGridController::shareApp(ShareChoice choice)
{
    auto share = std::make_shared<ZovuruShare>();
    switch (choice) {
    case ShareByFacebook: share->faceBookAppShare(shared_from_this()); break;
    case ShareByTwitter: share->twitterAppShare(shared_from_this()); break;
    case ShareByEmail: share->performSelectorForEmail(shared_from_this()); break;
    }
}

void ThumbnailGridController::presentStorePage(const std::string& appId)
{
    auto page = std::make_shared<platform::StoreProductViewController>();
    // The grid is the page's delegate, so productViewControllerDidFinish dismisses what this call
    // presented.
    page->setDelegate(std::shared_ptr<platform::StoreProductViewControllerDelegate>(shared_from_this(), this));
    page->loadProduct(appId);
    presentViewController(page, true);
}

void ThumbnailGridController::productViewControllerDidFinish(platform::StoreProductViewController&)
{
    dismissViewController(true);
}

void ThumbnailGridController::presentMoreAppsList()
{
    // The phone presents the list modally. The tablet shows it in a 320 x 480 popover pointing
    // down at a fixed rect of the root view.
    auto list = std::make_shared<MoreAppsViewController>();
    if (!profile_.tablet) {
        presentViewController(list, true);
        return;
    }
    // Its window keeps a shown popover alive; the grid keeps no reference.
    list->view()->setFrame({0, 0, 320, 480});
    auto popover = std::make_shared<platform::PopoverController>(list);
    popover->setContentSize({320, 480});
    popover->setDelegate(std::shared_ptr<platform::PopoverControllerDelegate>(shared_from_this(), this));
    popover->presentFromRect({379, 930, 10, 40}, rootView().get(), platform::PopoverArrowDown, true);
}
