// The viewer's save to the album, share sheet, contact picture, photo editor and puzzle hand-off.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/FeatureAd.h"
#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/services/AddressBook.h"
#include "platform/services/Analytics.h"
#include "platform/services/AnalyticsTracker.h"
#include "platform/services/DocumentInteractionController.h"
#include "platform/services/MailComposeViewController.h"
#include "platform/services/PeoplePickerNavigationController.h"
#include "platform/services/PhotoEditorController.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/services/SocialComposeViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "puzzle/PuzzleBoardViewController.h"
#include "screens/SinglePageViewController.h"
#include "screens/SinglePageViewController_iPad.h"
#include "screens/sharedLastPageIndex.h"
#include "services/util/ReadNWrite.h"
#include "tests/screens/ViewerFixture.h"

namespace fs = std::filesystem;
using platform::AlertView;
using platform::Image;
using platform::ImagePtr;
using platform::UserDefaults;

namespace {

// Colour as 0–255 channel values, used both to paint test pictures and to compare pixels read back
// from saved or shared files.
struct Rgb {
    int r, g, b;
};

// The download URL for page i. load() finds the viewer's pending request by this exact string, so
// it must match the "large_link" that wallpapers() writes.
std::string largeLink(int i) { return "http://img.example/l/" + std::to_string(i) + ".jpg"; }

// Builds a catalogue list of `count` entries whose ids start at 100. For example, wallpapers(3)
// gives ids "100", "101" and "102", so page 1 is id "101", the key that downloads() reports.
json wallpapers(int count)
{
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", std::to_string(100 + i)}, {"large_link", largeLink(i)}, {"isfavs", "0"}});
    return list;
}

// A JPEG of one colour.
std::string jpegOf(Rgb c)
{
    Image image(64, 96, 1);
    // Writes every one of the 64 × 96 pixels by flat index, four bytes each, in blue, green, red,
    // alpha order with full alpha.
    for (int i = 0; i < 64 * 96; ++i) {
        std::uint8_t* p = image.mutableData() + 4 * i;
        p[0] = std::uint8_t(c.b), p[1] = std::uint8_t(c.g), p[2] = std::uint8_t(c.r), p[3] = 255;
    }
    // JPEG is lossy at quality 95, so colours read back later are compared with near() rather than
    // for equality.
    return image.jpegData(95);
}

// Reads one pixel through the row stride and turns the stored blue, green, red order back into an
// Rgb.
Rgb pixel(const Image& image, int x, int y)
{
    const std::uint8_t* p = image.data() + y * image.stride() + 4 * x;
    return {p[2], p[1], p[0]};
}

// Accepts a difference below 12 on every channel, enough to absorb JPEG and scaling drift. For
// example, {200,40,40} against {195,45,38} passes, while a red against kWhite fails on green.
bool near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) < 12 && std::abs(a.g - b.g) < 12 && std::abs(a.b - b.b) < 12;
}

const Rgb kRed{200, 40, 40};
const Rgb kBlue{30, 60, 210};
const Rgb kWhite{255, 255, 255};

// Test helpers used here but not defined here (open, fake, nav, window, makeWindow, advance,
// runUntilIdle, text, alertText) come from ViewerFixture.
class SharingTest : public testing_support::ViewerFixture {
protected:
    SharingTest()
    {
        // A tracker is created before any test runs, so the hits that events() reads are recorded
        // from the first button press.
        platform::Analytics::shared().trackerWithTrackingId("UA-TEST");
        // Every test starts online. The offline share case adds kConnectionRequired on top of this
        // flag.
        platform::Reachability::injectFlags(platform::Reachability::kReachable);
    }
    ~SharingTest() override
    {
        // Undoes each global platform setting a test here may change. The next test then starts
        // online by default, with photos authorized, contacts access undetermined with a yes
        // answer, picture writes working, no registered document apps and a reset application.
        platform::Reachability::clearInjectedFlags();
        platform::PhotoLibrary::setAuthorizationStatus(platform::PhotoAuthorizationStatus::Authorized);
        platform::AddressBook::setAuthorizationStatus(platform::AddressBookAuthorizationStatus::NotDetermined);
        platform::AddressBook::setAccessAnswer(true);
        platform::AddressBook::setPictureWritesFail(false);
        platform::DocumentInteractionController::removeAllApplications();
        platform::Application::reset();
    }

    // A viewer on `count` wallpapers at `index`, whose page there has loaded `colour`.
    template <class Viewer = SinglePageViewController>
    std::shared_ptr<SinglePageViewer> openLoaded(int count, int index, Rgb colour = kRed)
    {
        // open() pushes the viewer, which starts downloading the page at `index`. load() then
        // answers that download.
        auto viewer = open<Viewer>(wallpapers(count), index);
        load(index, colour);
        return viewer;
    }

    void load(int page, Rgb colour)
    {
        // A fatal assertion inside a void helper only returns from the helper, so the calling test
        // goes on after a missing download.
        const std::size_t at = fake->find(largeLink(page));
        ASSERT_NE(at, fake->npos) << "no download of page " << page;
        // Answers the request with status 200 and a one-colour JPEG. runUntilIdle() lets the
        // viewer decode and show it before the caller checks anything.
        fake->respond(at, 200, jpegOf(colour));
        runUntilIdle();
    }

    void settleAt(SinglePageViewer& viewer, int page)
    {
        auto& scroll = *viewer.singlePageScrollView();
        // Pages are taken as 320 points apart. Calling the end-of-animation callback directly
        // makes the viewer react as if a scroll to that page had just finished.
        scroll.setContentOffset({page * 320.0, 0});
        viewer.scrollViewDidEndScrollingAnimation(scroll);
        runUntilIdle();
    }

    // Opens the share sheet and picks a button by its title.
    void share(SinglePageViewer& viewer, const char* key)
    {
        // The sender is null. Titles are looked up through text(), so the key names the localized
        // button, and a failed tap reports the key.
        viewer.shareButtonPressed(nullptr);
        runUntilIdle();
        ASSERT_TRUE(driver().tapButton(text(key))) << key;
        // Until the sheet has faded out, its backdrop takes every touch.
        advance(platform::ModalPanel::kFadeDuration + 0.01);
    }

    // File names in the photo album named after the bundle's display name. They accumulate across
    // saves within a test.
    std::vector<std::string> saved() const { return platform::PhotoLibrary::albumFiles(album()); }
    static std::string album() { return platform::Bundle::main().infoString("CFBundleDisplayName"); }
    ImagePtr savedPicture(std::size_t i) const
    {
        // at() throws when fewer than i + 1 files were saved, so a missing file fails the test
        // instead of reading out of range.
        return Image::fromFile(platform::files::join(platform::PhotoLibrary::albumDirectory(album()), saved().at(i)));
    }

    static int events(const std::string& label)
    {
        // Hits without a label read as "" and so never match the non-empty labels these tests ask
        // for.
        int n = 0;
        for (const json& hit : platform::AnalyticsTracker::recordedHits())
            n += hit.value("label", "") == label;
        return n;
    }

    static void answerAlert(int index)
    {
        // Dismisses the newest alert without animation. It is only called while an alert is
        // showing, because back() on an empty list is not allowed.
        AlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(index, false);
    }
    static json downloads(const SinglePageViewer& viewer)
    {
        // Maps each impression's id to its "no_of_download" value, a string such as "1". A
        // repeated id would keep the last entry.
        json counts = json::object();
        for (const json& entry : viewer.impressionArray())
            counts[entry["id"].get<std::string>()] = entry["no_of_download"];
        return counts;
    }

    // A fresh driver on each call follows the window that makeWindow() may have replaced.
    platform::TestDriver driver() { return platform::TestDriver(window.get()); }
};

}  // namespace

// ---- Saving ----

TEST_F(SharingTest, ASaveWritesThePictureIntoTheAlbumAndShowsItsNoticesOnTime)
{
    // With the advice already acknowledged, no reduce-motion alert appears in the timings below.
    UserDefaults::standard().setBool("REDUCEMOTIONOK", true);
    auto viewer = openLoaded(3, 1);
    viewer->saveButtonPressed(nullptr);
    EXPECT_EQ(events("Image_Saved_Button_Pressed"), 1);
    // The event and the download count for id "101" are recorded at once, before any time passes.
    EXPECT_EQ(downloads(*viewer), json::parse(R"({"101": "1"})"));
    ASSERT_TRUE(viewer->HUD());
    EXPECT_EQ(viewer->HUD()->labelText(), text("ImageSavingTitle"));
    EXPECT_EQ(viewer->HUD()->mode(), platform::ProgressHUDMode::Determinate);

    // At 1.15 s the file is already in the album but the HUD still says saving. It switches to the
    // saved notice before 1.25 s.
    advance(1.15);
    ASSERT_EQ(saved().size(), 1u);
    ImagePtr picture = savedPicture(0);
    ASSERT_TRUE(picture);
    // The saved file has the downloaded picture's full pixel width, not a screen-sized copy.
    EXPECT_EQ(picture->pixelWidth(), viewer->getSingleImage()->pixelWidth());
    EXPECT_TRUE(near(pixel(*picture, 30, 40), kRed));
    EXPECT_EQ(viewer->HUD()->labelText(), text("ImageSavingTitle"));
    advance(0.1);
    EXPECT_EQ(viewer->HUD()->labelText(), text("ImageSavedTitle"));
    EXPECT_EQ(viewer->HUD()->mode(), platform::ProgressHUDMode::CustomView);
    advance(5);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());  // advice already acknowledged
    EXPECT_EQ(events("Third_Party_Fullview_Ads"), 0);

    // A second save keeps the first picture and adds a new file.
    viewer->saveButtonPressed(nullptr);
    advance(2);
    // Files are numbered in save order, so the second save adds IMG_0002.png beside IMG_0001.png.
    EXPECT_EQ(saved(), (std::vector<std::string>{"IMG_0001.png", "IMG_0002.png"}));
    EXPECT_EQ(downloads(*viewer), json::parse(R"({"101": "2"})"));
}

TEST_F(SharingTest, EveryFifthSaveAsksForAFullScreenAdAfterItsDelayAndTheCountCarriesOver)
{
    UserDefaults::standard().setBool("REDUCEMOTIONOK", true);
    // The counter carries over from earlier viewers. Here it goes 2 → 3 → 4 over two saves, drops
    // to 0 on the fifth, and a later save makes it 1.
    UserDefaults::standard().setInteger("ImageSaveLimit", 2);  // left by an earlier viewer
    auto viewer = openLoaded(3, 0);
    for (int i = 0; i < 2; ++i) {
        viewer->saveButtonPressed(nullptr);
        advance(4);
    }
    EXPECT_EQ(events("Third_Party_Fullview_Ads"), 0);
    EXPECT_EQ(UserDefaults::standard().integerForKey("ImageSaveLimit"), 4);
    viewer->saveButtonPressed(nullptr);  // the fifth
    // The counter resets at the press itself, before the delayed ad request.
    EXPECT_EQ(UserDefaults::standard().integerForKey("ImageSaveLimit"), 0);
    // The ad request falls between 2.15 s and 2.25 s after the fifth save.
    advance(2.15);
    EXPECT_EQ(events("Third_Party_Fullview_Ads"), 0);
    advance(0.1);
    EXPECT_EQ(events("Third_Party_Fullview_Ads"), 1);
    viewer->saveButtonPressed(nullptr);
    advance(4);
    EXPECT_EQ(UserDefaults::standard().integerForKey("ImageSaveLimit"), 1);
    EXPECT_EQ(events("Third_Party_Fullview_Ads"), 1);
}

TEST_F(SharingTest, TheFifthSavesAdShowsNothingOverTheGridAfterBack)
{
    // Only the featured-app ad has something to show.
    ReadNWrite::folderCreateOnDocumentDirecotoryWithName(album());
    ReadNWrite::writeToDucumentDirectory("fullViewAdComanySerialList",
                                         json::array({{{"advertiser_name", "zovuru"}, {"priority_serial", "1"}}}));
    ReadNWrite::writeToDucumentDirectory("featureAdList",
                                         json::array({{{"appId", "900000301"}, {"app_urlscheme", "starpuzzle"},
                                                       {"cancel_position", "right"}}}));
    // A blank 64 × 96 PNG cached under "featureAppImage" gives the featured-app ad a picture to
    // show.
    ASSERT_TRUE(platform::files::writeAtomically(ReadNWrite::cacheFilePath("featureAppImage"), Image(64, 96, 1).pngData()));
    const struct {
        const char* what;
        bool adviceAcknowledged;  // else the advice's own delayed step still holds the viewer at 2.2 s
        bool back;
        std::size_t ads;
    } cases[] = {
        {"staying", true, false, 1},
        {"back, advice acknowledged", true, true, 0},
        {"back, advice pending", false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new window, so ads and alerts from the previous case are not found by
        // the driver.
        makeWindow();
        UserDefaults::standard().setBool("REDUCEMOTIONOK", c.adviceAcknowledged);
        // With the counter at 4, the save below is the fifth.
        UserDefaults::standard().setInteger("ImageSaveLimit", 4);
        auto viewer = openLoaded(3, 0);
        viewer->saveButtonPressed(nullptr);
        advance(0.5);
        // Going back happens at 0.5 s, before the saved notice and before the ad delay.
        if (c.back)
            viewer->backButtonPressesd(nullptr);
        // Dropping the test's own reference lets the weak pointer show whether anything else still
        // keeps the viewer alive.
        std::weak_ptr<SinglePageViewer> gone = viewer;
        viewer.reset();
        // Checked at 2.0 s after the save.
        advance(1.5);
        // Once the notice is up, only the advice still waiting holds the viewer, never the ad.
        EXPECT_EQ(gone.expired(), c.back && c.adviceAcknowledged);
        // At 3.5 s, past the ad delay, the ad appears only for the viewer that stayed on screen.
        advance(1.5);
        EXPECT_EQ(driver().findAll<FeatureAd>().size(), c.ads);
        // Removes the ad views and closes the alerts, then lets the remaining timers run out, so
        // nothing carries into the next case.
        for (auto* ad : driver().findAll<FeatureAd>())
            ad->removeFromSuperview();
        for (const auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        advance(5);
    }
}

TEST_F(SharingTest, TheReduceMotionAdviceFollowsEachSaveUntilAcknowledged)
{
    // REDUCEMOTIONOK is not set here, so the advice follows the save.
    auto viewer = openLoaded(3, 0);
    viewer->saveButtonPressed(nullptr);
    // The advice appears between 3.15 s and 3.25 s after the save.
    advance(3.15);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    advance(0.1);
    ASSERT_EQ(alertText(), text("ReduceMotionTitle") + "|" + text("ReduceMotionDescription"));
    EXPECT_EQ(AlertView::visibleAlerts().back()->tag(), SinglePageViewer::kReduceMotionAlertTag);
    // Button 1 is the acknowledgement, and answering 0 below takes the other button.
    EXPECT_EQ(AlertView::visibleAlerts().back()->buttonTitle(1), text("IUNDERSTAND"));
    answerAlert(0);  // Cancel: nothing stored, the advice comes again
    runUntilIdle();
    EXPECT_FALSE(UserDefaults::standard().hasKey("REDUCEMOTIONOK"));

    viewer->saveButtonPressed(nullptr);
    // 3.3 s is past the advice's delay.
    advance(3.3);
    ASSERT_EQ(alertText(), text("ReduceMotionTitle") + "|" + text("ReduceMotionDescription"));
    ASSERT_TRUE(driver().tapButton(text("IUNDERSTAND")));
    // Written to disk at once.
    UserDefaults::resetStandard();
    // After the reload from storage the flag still reads true, so it was stored, not only cached.
    EXPECT_TRUE(UserDefaults::standard().boolForKey("REDUCEMOTIONOK"));

    viewer->saveButtonPressed(nullptr);
    // With the flag stored, a full five seconds after a save bring no advice.
    advance(5);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

TEST_F(SharingTest, DeniedPhotoAccessStopsTheSaveWithItsAlert)
{
    platform::PhotoLibrary::setAuthorizationStatus(platform::PhotoAuthorizationStatus::Denied);
    auto viewer = openLoaded(3, 0);
    viewer->saveButtonPressed(nullptr);
    runUntilIdle();
    EXPECT_EQ(alertText(), text("CANTSAVE") + "|" +
                               platform::formatText(text("ImageCantSaveMessage"), {text("AppName")}));
    EXPECT_NE(alertText().find(text("AppName")), std::string::npos);
    advance(5);
    // Denial stops before anything is counted: no file, no impression, no HUD and no save counter.
    EXPECT_TRUE(saved().empty());
    EXPECT_TRUE(viewer->impressionArray().empty());
    EXPECT_FALSE(viewer->HUD());
    EXPECT_FALSE(UserDefaults::standard().hasKey("ImageSaveLimit"));

    // Any other status goes on to the save.
    answerAlert(0);
    // Neither NotDetermined nor Restricted blocks the save, and each shows the saving HUD at once.
    for (auto status : {platform::PhotoAuthorizationStatus::NotDetermined, platform::PhotoAuthorizationStatus::Restricted}) {
        platform::PhotoLibrary::setAuthorizationStatus(status);
        viewer->saveButtonPressed(nullptr);
        runUntilIdle();
        ASSERT_TRUE(viewer->HUD());
        EXPECT_EQ(viewer->HUD()->labelText(), text("ImageSavingTitle"));
    }
}

TEST_F(SharingTest, AFailedSaveSaysSoInsteadOfConfirming)
{
    UserDefaults::standard().setBool("REDUCEMOTIONOK", true);
    // The library folder cannot be made: a file stands in its place.
    ASSERT_TRUE(platform::files::writeAtomically(platform::PhotoLibrary::libraryDirectory(), "not a folder"));
    auto viewer = openLoaded(3, 0);
    viewer->saveButtonPressed(nullptr);
    // The failure alert comes at the time the confirmation would, between 1.15 s and 1.25 s after
    // the press.
    advance(1.15);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());  // told at the confirmation's time
    advance(0.1);
    EXPECT_EQ(alertText(), text("CANTSAVE") + "|" + text("ImageSaveFailedMessage"));
    // On failure the HUD keeps its saving title and never switches to the saved notice.
    EXPECT_EQ(viewer->HUD()->labelText(), text("ImageSavingTitle"));
    advance(5);
    EXPECT_EQ(viewer->HUD()->labelText(), text("ImageSavingTitle"));
    // Five seconds later there is still only the failure alert, because the advice was
    // acknowledged.
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1u);
}

TEST_F(SharingTest, OlderTabletsSaveTheSquareCompositionOthersThePictureAsShown)
{
    UserDefaults::standard().setBool("REDUCEMOTIONOK", true);
    struct Case {
        const char* profile;
        const char* machine;  // "" keeps the profile's
        bool square;
    };
    // In these cases, tablets with model 33 or 0 compose a square picture while model 36 does not.
    // The phone case shows the rule applies to tablets only.
    const std::vector<Case> cases = {
        {"tablet", "iPad3,4", true},     // model 33
        {"tablet", "iPad4,1", false},    // model 36
        {"tablet", "x86_64", true},      // simulator: no number, reads as 0
        {"phone-4", "iPhone5,2", false}, // phones never compose
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.machine);
        platform::DeviceProfile profile = *platform::Device::profileNamed(c.profile);
        // Copies the named profile and replaces only its machine string before making it current,
        // so the window and viewer below are built for that device.
        profile.machine = c.machine;
        platform::Device::setCurrent(profile);
        makeWindow();
        // Devices with the pad idiom get the tablet viewer class.
        auto viewer = profile.idiom == platform::UserInterfaceIdiom::Pad ? openLoaded<SinglePageViewController_iPad>(3, 0)
                                                                         : openLoaded(3, 0);
        viewer->saveButtonPressed(nullptr);
        advance(2);
        // Files pile up in the one album across cases, so case i's picture is file i.
        ASSERT_EQ(saved().size(), i + 1);
        ImagePtr picture = savedPicture(i);
        ASSERT_TRUE(picture);
        if (c.square) {
            // 1024 points square at the screen's scale, white bands of 128 points beside the picture.
            EXPECT_EQ(picture->pixelWidth(), 2048);
            EXPECT_EQ(picture->pixelHeight(), 2048);
            EXPECT_TRUE(near(pixel(*picture, 2 * 100, 1024), kWhite));
            EXPECT_TRUE(near(pixel(*picture, 2 * 140, 1024), kRed));
            EXPECT_TRUE(near(pixel(*picture, 2 * 880, 1024), kRed));
            EXPECT_TRUE(near(pixel(*picture, 2 * 900, 1024), kWhite));
        } else {
            EXPECT_EQ(picture->pixelWidth(), viewer->getSingleImage()->pixelWidth());
            EXPECT_TRUE(near(pixel(*picture, 1, 1), kRed));
        }
        // Pops the viewer before the next device is made current.
        nav->popViewController(false);
        runUntilIdle();
    }
    // The three tablet cases log "Save_Button_Pressed" and the phone logs
    // "Image_Saved_Button_Pressed", so the label follows the device kind, not whether the picture
    // was composed.
    EXPECT_EQ(events("Save_Button_Pressed"), 3);
    EXPECT_EQ(events("Image_Saved_Button_Pressed"), 1);
}

TEST_F(SharingTest, TheSquareCompositionUsesAPlainContextWhereTheScreenHasNoScale)
{
    platform::DeviceProfile profile = *platform::Device::profileNamed("tablet");
    // Without a reported scale, the composition is 1024 pixels square, one pixel per point.
    profile.reportsScale = false;
    platform::Device::setCurrent(profile);
    ImagePtr square = SinglePageViewer::iPadImageCreate(Image::decode(jpegOf(kBlue)));
    ASSERT_TRUE(square);
    EXPECT_EQ(square->pixelWidth(), 1024);
    EXPECT_TRUE(near(pixel(*square, 512, 512), kBlue));
    // A null picture gives no composition.
    EXPECT_FALSE(SinglePageViewer::iPadImageCreate(nullptr));
}

// ---- The share sheet ----

TEST_F(SharingTest, TheShareSheetTakesItsFormFromTheDevice)
{
    struct Case {
        const char* device;
        bool tablet;
        int cancelIndex;
        platform::ActionSheetStyle style;
    };
    // The phone sheet has a sixth button, Cancel, at index 5. The tablet sheet has no cancel
    // button (index -1) and uses a translucent style.
    for (const Case& c : {Case{"phone-4", false, 5, platform::ActionSheetStyle::BlackOpaque},
                          Case{"tablet", true, -1, platform::ActionSheetStyle::BlackTranslucent}}) {
        SCOPED_TRACE(c.device);
        platform::Device::select(c.device);
        makeWindow();
        // The sheet needs no loaded picture.
        std::shared_ptr<SinglePageViewer> opened;
        if (c.tablet)
            opened = std::make_shared<SinglePageViewController_iPad>();
        else
            opened = std::make_shared<SinglePageViewController>();
        opened->setImageList(wallpapers(3));
        nav->pushViewController(opened, false);
        runUntilIdle();
        opened->shareButtonPressed(nullptr);
        runUntilIdle();
        auto sheets = driver().findAll<platform::ActionSheet>();
        ASSERT_EQ(sheets.size(), 1u);
        platform::ActionSheet& sheet = *sheets[0];
        EXPECT_EQ(sheet.tag(), SinglePageViewer::kShareSheetTag);
        EXPECT_EQ(sheet.title(), "");
        EXPECT_EQ(sheet.cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(sheet.style(), c.style);
        // The first five buttons keep this order on both devices.
        const std::vector<std::string> titles = {text("Facebook"), text("Twitter"), text("Email"), text("Instagram"),
                                                 text("Add To Contact")};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(sheet.buttonTitle(i), titles[std::size_t(i)]);
        EXPECT_EQ(sheet.numberOfButtons(), c.tablet ? 5 : 6);
        // Cancel (or a tap beside the tablet's sheet) counts nothing and asks no gate.
        if (c.tablet)
            driver().tap(platform::Point{10, 10});
        else
            ASSERT_TRUE(driver().tapButton(text("Cancel")));
        // One second lets the sheet fade out. Nothing is counted and no alert asks for the
        // picture.
        advance(1);
        EXPECT_TRUE(driver().findAll<platform::ActionSheet>().empty());
        EXPECT_TRUE(opened->impressionArray().empty());
        EXPECT_TRUE(AlertView::visibleAlerts().empty());
        nav->popViewController(false);
        runUntilIdle();
    }
}

TEST_F(SharingTest, FacebookTwitterAndMailGetTheCurrentPictureAndEachChoiceCountsADownload)
{
    auto viewer = openLoaded(3, 1);
    const ImagePtr picture = viewer->getSingleImage();
    ASSERT_TRUE(picture);

    share(*viewer, "Facebook");
    advance(0.2);
    // The composer shows 0.2 s after the sheet is gone. Its only image is the very ImagePtr the
    // viewer shows, compared by pointer.
    auto facebook = std::dynamic_pointer_cast<platform::SocialComposeViewController>(viewer->presentedViewController());
    ASSERT_TRUE(facebook);
    EXPECT_EQ(facebook->service(), platform::SocialService::Facebook);
    ASSERT_EQ(facebook->images().size(), 1u);
    EXPECT_EQ(facebook->images()[0], picture);
    facebook->cancel();
    advance(1);

    share(*viewer, "Twitter");
    advance(0.2);
    auto twitter = std::dynamic_pointer_cast<platform::SocialComposeViewController>(viewer->presentedViewController());
    ASSERT_TRUE(twitter);
    EXPECT_EQ(twitter->service(), platform::SocialService::Twitter);
    EXPECT_EQ(twitter->images().at(0), picture);
    twitter->cancel();
    advance(1);

    share(*viewer, "Email");
    // The mail composer is already presented when share() returns, with no extra wait.
    auto mail = std::dynamic_pointer_cast<platform::MailComposeViewController>(viewer->presentedViewController());
    ASSERT_TRUE(mail);
    ASSERT_EQ(mail->attachments().size(), 1u);
    // Mail attaches the picture as PNG bytes, compared byte for byte.
    EXPECT_EQ(mail->attachments()[0].data, picture->pngData());
    mail->cancel();
    advance(1);

    // Three choices on page 1 raise id "101" to a count of 3, with one event for each service.
    EXPECT_EQ(downloads(*viewer), json::parse(R"({"101": "3"})"));
    for (const char* label : {"Facebook_Image_Share_Button_Pressed", "Twitter_Image_Share_Button_Pressed",
                              "Mail_Image_Share_Button_Pressed"})
        EXPECT_EQ(events(label), 1) << label;

    // Offline the share object answers; the download is counted first all the same.
    platform::Reachability::injectFlags(platform::Reachability::kReachable | platform::Reachability::kConnectionRequired);
    share(*viewer, "Facebook");
    EXPECT_EQ(alertText(), text("NoInternetTitle") + "|" + text("NoInternetMessage"));
    EXPECT_EQ(downloads(*viewer), json::parse(R"({"101": "4"})"));
}

TEST_F(SharingTest, AShareChoiceAsksTheLoadingGateBeforeCountingOrSendingItsEvent)
{
    auto viewer = std::make_shared<SinglePageViewController>();
    viewer->setImageList(wallpapers(3));
    nav->pushViewController(viewer, false);
    runUntilIdle();
    share(*viewer, "Twitter");
    // While the page is still downloading, the share choice only shows the loading alert.
    EXPECT_EQ(alertText(), text("PreviewTitle") + "|" + text("ImageLoading"));
    answerAlert(0);
    // A 404 fails the pending download, so the next choice shows the loading-error alert instead.
    fake->respond(fake->find(largeLink(0)), 404);
    runUntilIdle();
    share(*viewer, "Instagram");
    EXPECT_EQ(alertText(), text("PreviewTitle") + "|" + text("ImageLoadingError"));
    // Neither refused choice counted a download, sent an event or, a second later, presented
    // anything.
    EXPECT_TRUE(viewer->impressionArray().empty());
    EXPECT_EQ(events("Twitter_Image_Share_Button_Pressed") + events("Instagram_Image_Share_Button_Pressed"), 0);
    advance(1);
    EXPECT_FALSE(viewer->presentedViewController());
}

TEST_F(SharingTest, InstagramNeedsTheAppAndThenGetsThePictureAsImageIg)
{
    auto viewer = openLoaded(3, 0, kRed);
    share(*viewer, "Instagram");
    // Without the app, the alert shows after the download was already counted and before any file
    // is written.
    EXPECT_EQ(alertText(), text("UnAbleToShare") + "|" + text("YouNeedInstragram"));
    EXPECT_EQ(downloads(*viewer), json::parse(R"({"100": "1"})"));
    const std::string file = platform::files::join(platform::AppHome::documentsDirectory(), "Image.ig");
    EXPECT_FALSE(platform::files::exists(file));
    answerAlert(0);

    std::vector<std::string> probes;
    // Records every URL the viewer probes. Only the "instagram:" scheme answers yes.
    platform::Application::shared().setCanOpenURLCheck([&](const std::string& url) {
        probes.push_back(url);
        return url.rfind("instagram:", 0) == 0;
    });
    share(*viewer, "Instagram");
    // The viewer probes exactly once, with this URL.
    EXPECT_EQ(probes, std::vector<std::string>{"instagram://location?id=1"});
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    auto controller = viewer->documentInteractionController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->UTI(), "com.instagram.photo");
    // The controller points at "Image.ig" in the documents folder, with the Instagram photo type.
    EXPECT_EQ(platform::DocumentInteractionController::pathOfFileURL(controller->URL()), file);
    EXPECT_FALSE(controller->isMenuVisible());  // nothing on the desktop takes the file

    // With an application for the type, its menu offers it and hands it the file.
    std::vector<std::string> handed;
    // Registers an application for that type whose callback records each path handed to it.
    platform::DocumentInteractionController::registerApplication(
        {"Instagram", "com.instagram.photo", [&](const std::string& path) { handed.push_back(path); }});
    // A second viewer on page 2 loaded in blue writes the same file again.
    auto blue = openLoaded(3, 2, kBlue);
    share(*blue, "Instagram");
    ASSERT_TRUE(blue->documentInteractionController()->isMenuVisible());
    ASSERT_TRUE(driver().tapButton("Instagram"));
    runUntilIdle();
    EXPECT_EQ(handed, std::vector<std::string>{file});
    // One file, holding the latest picture.
    ImagePtr written = Image::fromFile(file);
    ASSERT_TRUE(written);
    // Blue in the file proves the second share overwrote the first picture.
    EXPECT_TRUE(near(pixel(*written, 5, 5), kBlue));
    // Three events: the attempt without the app, the first share and the blue share.
    EXPECT_EQ(events("Instagram_Image_Share_Button_Pressed"), 3);
}

TEST_F(SharingTest, AnImageIgThatCannotBeWrittenIsNotHandedOn)
{
    // Every URL check answers yes, so the app counts as present.
    platform::Application::shared().setCanOpenURLCheck([](const std::string&) { return true; });
    platform::DocumentInteractionController::registerApplication({"Instagram", "com.instagram.photo", nullptr});
    // A folder where the file goes: the write fails.
    const std::string file = platform::files::join(platform::AppHome::documentsDirectory(), "Image.ig");
    // A folder at the file's path makes writing "Image.ig" fail.
    ASSERT_TRUE(platform::files::createDirectories(file));
    auto viewer = openLoaded(3, 0);
    share(*viewer, "Instagram");
    // The failed write shows its own alert and never creates a controller. The download was
    // counted before the write.
    EXPECT_EQ(alertText(), text("UnAbleToShare") + "|" + text("ImageShareFailedMessage"));
    EXPECT_FALSE(viewer->documentInteractionController());
    EXPECT_EQ(downloads(*viewer), json::parse(R"({"100": "1"})"));
}

// ---- Contact picture ----

TEST_F(SharingTest, AChosenContactGetsThePictureReplacingTheOldOne)
{
    auto viewer = openLoaded(3, 0);
    // The picture file of the person with record id 2.
    const std::string oldPicture = platform::files::join(platform::AddressBook::directory(), "2.image");
    platform::AddressBook::allPeople();  // the stand-in people exist
    ASSERT_TRUE(platform::files::writeAtomically(oldPicture, "an older picture"));

    share(*viewer, "Add To Contact");
    advance(1);  // the picker slides up
    auto picker = std::dynamic_pointer_cast<platform::PeoplePickerNavigationController>(nav->presentedViewController());
    ASSERT_TRUE(picker);
    ASSERT_GE(picker->people().size(), 2u);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    // The picker lists the people without access; writing asks for it once.
    EXPECT_EQ(platform::AddressBook::authorizationStatus(), platform::AddressBookAuthorizationStatus::NotDetermined);
    // Tapping the second listed person by composite name chooses that person.
    ASSERT_TRUE(driver().tapButton(picker->people()[1].compositeName()));
    advance(1);

    // Choosing a person closes the picker without showing the person's details, then shows the
    // added notice.
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_FALSE(picker->shownPerson());  // the picker did not go on to the details
    EXPECT_EQ(alertText(), text("AddedToContact") + "|" + text("SavedToContact"));
    // Access was asked only at the write and granted, because the default access answer is yes.
    EXPECT_EQ(platform::AddressBook::authorizationStatus(), platform::AddressBookAuthorizationStatus::Authorized);
    // The old text was replaced by a decodable picture of the red page.
    ImagePtr picture = Image::decode(platform::files::read(oldPicture).value_or(""));
    ASSERT_TRUE(picture);
    EXPECT_TRUE(near(pixel(*picture, 3, 3), kRed));
    EXPECT_EQ(downloads(*viewer), json::parse(R"({"100": "1"})"));
    EXPECT_EQ(events("Contact_Image_Share_Button_Pressed"), 1);
    answerAlert(0);

    // Cancel only closes the picker.
    share(*viewer, "Add To Contact");
    advance(1);
    ASSERT_TRUE(nav->presentedViewController());
    ASSERT_TRUE(driver().tapButton("Cancel"));
    advance(1);
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

TEST_F(SharingTest, WithoutContactsAccessTheContactKeepsItsPictureAndTheUserIsTold)
{
    // The access request is answered no.
    platform::AddressBook::setAccessAnswer(false);
    auto viewer = openLoaded(3, 0);
    share(*viewer, "Add To Contact");
    auto picker = std::dynamic_pointer_cast<platform::PeoplePickerNavigationController>(nav->presentedViewController());
    ASSERT_TRUE(picker);
    // Chooses the first person by record id rather than by tapping.
    ASSERT_TRUE(picker->selectPerson(picker->people()[0].recordID));
    advance(1);
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_EQ(alertText(), text("UnAbleToShare") + "|" + text("NoContactsAccessMessage"));
    // No picture file was written for record id 1.
    EXPECT_FALSE(platform::files::exists(platform::files::join(platform::AddressBook::directory(), "1.image")));
}

TEST_F(SharingTest, AContactKeepsItsOldPictureWhenTheNewOneCannotBeWritten)
{
    // Access is already granted, so no request is made.
    platform::AddressBook::setAuthorizationStatus(platform::AddressBookAuthorizationStatus::Authorized);
    auto viewer = openLoaded(3, 0);
    const std::string oldPicture = platform::files::join(platform::AddressBook::directory(), "1.image");
    platform::AddressBook::allPeople();
    ASSERT_TRUE(platform::files::writeAtomically(oldPicture, "an older picture"));
    // Picture writes fail only for this choice and are switched back on right after, before the
    // checks.
    platform::AddressBook::setPictureWritesFail(true);

    share(*viewer, "Add To Contact");
    auto picker = std::dynamic_pointer_cast<platform::PeoplePickerNavigationController>(nav->presentedViewController());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->selectPerson(1));
    advance(1);
    platform::AddressBook::setPictureWritesFail(false);
    // Access was granted: the message is about the write, not about access.
    EXPECT_EQ(alertText(), text("UnAbleToShare") + "|" + text("ContactPictureNotSavedMessage"));
    // The failed write left the old file's content unchanged.
    EXPECT_EQ(platform::files::read(oldPicture).value_or(""), "an older picture");
}

// ---- Photo editor and puzzle ----

TEST_F(SharingTest, TheEditedPictureReplacesThePageUntilThePageIsMadeAgain)
{
    UserDefaults::standard().setBool("REDUCEMOTIONOK", true);
    // Twenty pages leave room to scroll far enough from page 0 that it is dropped.
    auto viewer = openLoaded(20, 0, kRed);
    const ImagePtr downloaded = viewer->getSingleImage();
    viewer->photoEditButtonPressed(nullptr);
    runUntilIdle();
    EXPECT_EQ(events("Photo_Editor_Button_Pressed"), 1);
    auto editor = std::dynamic_pointer_cast<platform::PhotoEditorController>(viewer->presentedViewController());
    ASSERT_TRUE(editor);
    // The editor receives the viewer's current picture itself, compared by pointer.
    EXPECT_EQ(editor->image(), downloaded);

    const ImagePtr edited = Image::decode(jpegOf(kBlue));
    editor->setImage(edited);
    editor->done();
    advance(1);
    EXPECT_FALSE(viewer->presentedViewController());
    // Done puts the editor's exact image into the page.
    EXPECT_EQ(viewer->getSingleImage(), edited);
    EXPECT_TRUE(viewer->impressionArray().empty());  // an edit is no download

    // Saving, sharing and the puzzle take the edited picture.
    viewer->saveButtonPressed(nullptr);
    advance(2);
    ASSERT_EQ(saved().size(), 1u);
    // The saved file is blue, so the save used the edited picture.
    EXPECT_TRUE(near(pixel(*savedPicture(0), 5, 5), kBlue));
    viewer->gameButtonPressed(nullptr);
    advance(1);
    auto puzzle = std::dynamic_pointer_cast<PuzzleBoardViewController>(nav->topViewController());
    ASSERT_TRUE(puzzle);
    // The puzzle gets the edited picture too.
    EXPECT_EQ(puzzle->gambar(), edited);
    nav->popViewController(false);
    runUntilIdle();

    // Trimmed far behind and made again, the page shows the download once more.
    for (int page = 2; page <= 9; ++page)
        settleAt(*viewer, page);
    EXPECT_FALSE(viewer->isPageAlreadyLoaded(0));
    settleAt(*viewer, 0);
    // Returning to page 0 starts a new download, answered here with red.
    load(0, kRed);
    ASSERT_TRUE(viewer->getSingleImage());
    // The page made again shows the download, not the edit.
    EXPECT_NE(viewer->getSingleImage(), edited);
    EXPECT_TRUE(near(pixel(*viewer->getSingleImage(), 5, 5), kRed));

    // Cancel in the editor changes nothing.
    viewer->photoEditButtonPressed(nullptr);
    runUntilIdle();
    editor = std::dynamic_pointer_cast<platform::PhotoEditorController>(viewer->presentedViewController());
    ASSERT_TRUE(editor);
    editor->setImage(edited);
    // Cancel discards the image set on the editor, so the page keeps the download.
    editor->cancel();
    advance(1);
    EXPECT_FALSE(viewer->presentedViewController());
    EXPECT_NE(viewer->getSingleImage(), edited);

    // A result without a picture leaves the page as it was and closes the editor.
    const ImagePtr shown = viewer->getSingleImage();
    viewer->photoEditButtonPressed(nullptr);
    runUntilIdle();
    editor = std::dynamic_pointer_cast<platform::PhotoEditorController>(viewer->presentedViewController());
    ASSERT_TRUE(editor);
    // Done with no image closes the editor and keeps the page's current picture.
    editor->setImage(nullptr);
    editor->done();
    advance(1);
    EXPECT_FALSE(viewer->presentedViewController());
    EXPECT_EQ(viewer->getSingleImage(), shown);
}

TEST_F(SharingTest, ThePuzzleOpensWithThePictureFromTheInterfaceFileOfTheDevice)
{
    for (const char* device : {"phone-4", "tablet"}) {
        SCOPED_TRACE(device);
        platform::Device::select(device);
        makeWindow();
        // Each device gets its matching viewer class on page 1.
        auto viewer = platform::Device::isPad() ? openLoaded<SinglePageViewController_iPad>(3, 1) : openLoaded(3, 1);
        viewer->gameButtonPressed(nullptr);
        advance(1);
        auto puzzle = std::dynamic_pointer_cast<PuzzleBoardViewController>(nav->topViewController());
        ASSERT_TRUE(puzzle);
        // The puzzle receives the viewer's current picture by pointer, with the interface name of
        // the device kind.
        EXPECT_EQ(puzzle->gambar(), viewer->getSingleImage());
        EXPECT_EQ(puzzle->interfaceName(),
                  platform::Device::isPad() ? "PuzzleBoardViewController_iPad" : "PuzzleBoardViewController");
    }
    // Two events, one for each device.
    EXPECT_EQ(events("Puzzle_Game_Button_Pressed"), 2);
}
