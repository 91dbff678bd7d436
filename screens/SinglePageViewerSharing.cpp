// The viewer's picture actions: saving to the album, sharing, contact picture, editor and puzzle.
#include "screens/SinglePageViewer.h"

#include <cstdio>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/ImageContext.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "puzzle/PuzzleBoardViewController.h"
#include "services/ZovuruShare.h"
#include "services/util/UIDeviceHardware.h"

using platform::AlertView;
using platform::ImagePtr;
using platform::UserDefaults;

namespace {

// Looks the key up in the main bundle's localized strings, so every title and message below goes
// through the app's translations.
std::string text(const std::string& key)
{
    return platform::Bundle::main().localizedString(key);
}

// The alert has no delegate and one localized Ok button, so nothing is called back when it is
// closed.
void showAlert(const std::string& titleKey, const std::string& message)
{
    AlertView::make(text(titleKey), message, nullptr, text("Ok"))->show();
}

bool isTabletViewer(const SinglePageViewerTraits& traits)
{
    // Compares addresses, not contents: only a viewer built with the tablet's own traits object
    // counts as a tablet, and any other traits, even an equal copy, take the phone path.
    return &traits == &SinglePageViewerTraits::tablet();
}

// The model number read as a number: its leading digits, 0 without any (or without a number).
int modelNumber()
{
    const auto number = UIDeviceHardware::deviceModelNumber();
    return number ? int(platform::JsonValue::integerValue(json(*number))) : 0;
}

// What a save has reported so far, and whether the time to tell the user has come.
struct SaveOutcome {
    // known is set by the album's callback and due by the 1.2 s timer; whichever of the two comes
    // second calls reportSave, so the report is made once, with the save's error.
    bool known = false;
    bool due = false;
    std::string error;
};

// The point on the tablet screen that the share popover is anchored to.
const platform::Rect kTabletShareSheetRect{339, 930, 200, 50};
constexpr const char* kInstagramProbe = "instagram://location?id=1";
constexpr const char* kInstagramFile = "Image.ig";
constexpr const char* kInstagramType = "com.instagram.photo";

}  // namespace

// ---- Saving ----

void SinglePageViewer::saveButtonPressed(platform::View*)
{
    // The event is logged before the gate, so presses on a page that is still loading or has
    // failed are counted too.
    buttonPressedGAEvent(traits_.saveEventName);
    if (!passesLoadingGate())
        return;
    // Only a Denied status stops here. Any other status goes on to the save, and that save's error
    // then reaches reportSave.
    if (platform::PhotoLibrary::authorizationStatus() == platform::PhotoAuthorizationStatus::Denied) {
        showAlert("CANTSAVE", platform::formatText(text("ImageCantSaveMessage"), {text("AppName")}));
        return;
    }
    imageSaveONPhotoLibrary();
}

void SinglePageViewer::imageSaveONPhotoLibrary()
{
    // Type 1 counts a download. The bounds check skips the count when the visited page number is
    // outside the list.
    if (currentVisitPageNUmber_ >= 0 && currentVisitPageNUmber_ < pageCount())
        updateImageImpressionWithType_impressionObject(1, imageList_[std::size_t(currentVisitPageNUmber_)]);
    configureHudWithTitle(text("ImageSavingTitle"));
    // Drops the library object of an earlier save before the new one is made.
    library_.reset();

    ImagePtr picture = getSingleImage();
    // On tablets with a model number below 36, including those whose model number reads as 0, the
    // picture is first put on the white square.
    if (platform::Device::isPad() && modelNumber() < kFirstFullScreenTabletModel)
        picture = iPadImageCreate(picture);

    // The notice and the advice hold the viewer, so they come even after Back; the ad does not.
    auto self = std::static_pointer_cast<SinglePageViewer>(shared_from_this());
    auto& loop = platform::RunLoop::main();
    // Shared by the album callback and the timer, and kept alive by both lambdas until each has
    // run.
    auto outcome = std::make_shared<SaveOutcome>();
    library_ = std::make_shared<platform::PhotoLibrary>();
    library_->saveImage_toAlbum(picture, platform::Bundle::main().infoString("CFBundleDisplayName"),
                                [self, outcome](const std::string& error) {
                                    outcome->known = true;
                                    outcome->error = error;
                                    if (outcome->due)
                                        self->reportSave(error);
                                });
    // The confirmation comes at its time, or when a slower save ends; never for a failed save.
    loop.after(kSavedNoticeDelay, [self, outcome] {
        outcome->due = true;
        if (outcome->known)
            self->reportSave(outcome->error);
    }, this);

    auto& defaults = UserDefaults::standard();
    // The stored count is read, raised by one and written back. For example, with 4 stored, this
    // save makes 5, which schedules the ad 2.2 s later and resets the count to 0.
    const long long saves = defaults.integerForKey("ImageSaveLimit") + 1;
    defaults.setInteger("ImageSaveLimit", saves);
    if (saves >= kSavesPerAd) {
        // afterDelay does not hold the viewer, so the ad is skipped once the viewer has gone.
        afterDelay(kSaveAdDelay, &SinglePageViewer::callFullviewAds);
        defaults.setInteger("ImageSaveLimit", 0);
    }
    // The advice is scheduled after every save until it has been accepted once. At 3.2 s it comes
    // after the notice (1.2 s) and any ad (2.2 s).
    if (!defaults.boolForKey("REDUCEMOTIONOK"))
        loop.after(kReduceMotionDelay, [self] { self->callAlertForReduceMotion(); }, this);
}

void SinglePageViewer::reportSave(const std::string& error)
{
    // An empty error string means the album save succeeded.
    if (error.empty()) {
        completeProcessViewWithTitle(text("ImageSavedTitle"));
        return;
    }
    std::fprintf(stderr, "hdwallpapers: saving to the photo album failed: %s\n", error.c_str());
    showAlert("CANTSAVE", text("ImageSaveFailedMessage"));
}

ImagePtr SinglePageViewer::iPadImageCreate(const ImagePtr& image)
{
    if (!image)
        return nullptr;
    // The picture is 768 wide, so x = 128 centres it: (1024 − 768) / 2 = 128. Its height fills all
    // 1024, whatever its own proportions.
    const platform::Size size{1024, 1024};
    auto canvas = std::make_shared<platform::View>(platform::Rect{{0, 0}, size});
    canvas->setBackgroundColor(platform::Color::whiteColor());
    auto picture = std::make_shared<platform::ImageView>(platform::Rect{128, 0, 768, 1024});
    picture->setImage(image);
    canvas->addSubview(picture);
    // A screen without a scale gets a plain context, one pixel per point.
    platform::ImageContext::begin(size, false, platform::Screen::reportsScale() ? platform::Screen::scale() : 1.0);
    ImagePtr result;
    // Without a current context, result stays null, but end is still called so that begin is
    // always matched.
    if (auto* context = platform::ImageContext::current()) {
        platform::Renderer::drawContent(*canvas, *context);
        result = platform::ImageContext::image();
    }
    platform::ImageContext::end();
    return result;
}

void SinglePageViewer::callAlertForReduceMotion()
{
    // The viewer is the alert's delegate, and the alert holds it until it is answered. The tag
    // sets this alert apart from the viewer's other alerts, such as the remove alert.
    auto alert = AlertView::make(text("ReduceMotionTitle"), text("ReduceMotionDescription"),
                                 std::static_pointer_cast<SinglePageViewer>(shared_from_this()), text("Cancel"),
                                 {text("IUNDERSTAND")});
    alert->setTag(kReduceMotionAlertTag);
    alert->show();
}

void SinglePageViewer::reduceMotionAdviceAnswered(int buttonIndex)
{
    auto& defaults = UserDefaults::standard();
    // Only index 1, the "IUNDERSTAND" button, records acceptance. Once the flag is stored,
    // imageSaveONPhotoLibrary stops scheduling the advice.
    if (buttonIndex != 1 || defaults.boolForKey("REDUCEMOTIONOK"))
        return;
    defaults.setBool("REDUCEMOTIONOK", true);
    defaults.synchronize();
}

// ---- Sharing ----

void SinglePageViewer::shareButtonPressed(platform::View*)
{
    const bool tablet = isTabletViewer(traits_);
    // The tablet sheet gets no cancel title and is shown as a popover; the phone sheet gets a
    // Cancel button. Button indices 0–4 follow the order of these titles, which shareChoice relies
    // on.
    auto sheet = platform::ActionSheet::make(
        "", std::static_pointer_cast<SinglePageViewer>(shared_from_this()), tablet ? "" : text("Cancel"), "",
        {text("Facebook"), text("Twitter"), text("Email"), text("Instagram"), text("Add To Contact")});
    sheet->setTag(kShareSheetTag);
    if (tablet) {
        sheet->setStyle(platform::ActionSheetStyle::BlackTranslucent);
        // On a tablet the sheet is anchored to the fixed rect in the viewer's view.
        sheet->showFromRect(kTabletShareSheetRect, view().get(), true);
    } else {
        sheet->setStyle(platform::ActionSheetStyle::BlackOpaque);
        sheet->showInView(view().get());
    }
}

void SinglePageViewer::shareChoice(platform::ActionSheet& sheet, int buttonIndex)
{
    // Cancel is tested first, so dismissing the sheet never raises a loading alert. The gate is
    // checked only now because the picture may have finished loading while the sheet was open.
    if (buttonIndex == sheet.cancelButtonIndex() || !passesLoadingGate())
        return;
    // The download is counted for every choice that passes the gate, before the share itself
    // starts, so it is counted even when Instagram is missing or the contact is not set.
    if (currentVisitPageNUmber_ >= 0 && currentVisitPageNUmber_ < pageCount())
        updateImageImpressionWithType_impressionObject(1, imageList_[std::size_t(currentVisitPageNUmber_)]);

    auto self = std::static_pointer_cast<SinglePageViewer>(shared_from_this());
    const ImagePtr picture = getSingleImage();
    switch (buttonIndex) {
    case 0:
        buttonPressedGAEvent("Facebook_Image_Share_Button_Pressed");
        // Each share gets its own ZovuruShare, given the viewer and the picture.
        std::make_shared<ZovuruShare>()->faceBookImageShareCall_withImage(self, picture);
        break;
    case 1:
        buttonPressedGAEvent("Twitter_Image_Share_Button_Pressed");
        std::make_shared<ZovuruShare>()->twitterImageShare_withImage(self, picture);
        break;
    case 2:
        buttonPressedGAEvent("Mail_Image_Share_Button_Pressed");
        std::make_shared<ZovuruShare>()->MailImageShareCall_withImage(self, picture);
        break;
    case 3:
        buttonPressedGAEvent("Instagram_Image_Share_Button_Pressed");
        instagramImageShareCallWithImage(picture);
        break;
    case 4:
        buttonPressedGAEvent("Contact_Image_Share_Button_Pressed");
        currentImageSetToContact();
        break;
    default:
        break;
    }
}

void SinglePageViewer::instagramImageShareCallWithImage(const ImagePtr& image)
{
    // A missing picture ends the share silently, with no alert.
    if (!image)
        return;
    // The probe tells whether an app handles Instagram's URL scheme; without one the user is told
    // to install it.
    if (!platform::Application::shared().canOpenURL(kInstagramProbe)) {
        showAlert("UnAbleToShare", text("YouNeedInstragram"));
        return;
    }
    // The same file name is used every time, so each share overwrites the last one's file.
    const std::string path = platform::files::join(platform::AppHome::documentsDirectory(), kInstagramFile);
    // Handing on the file an earlier share left there would share the wrong wallpaper.
    if (!platform::files::writeAtomically(path, image->pngData())) {
        platform::files::removeFile(path);
        showAlert("UnAbleToShare", text("ImageShareFailedMessage"));
        return;
    }
    // Kept in the member so the controller stays alive while its menu is shown; the viewer is its
    // delegate.
    documentInteractionController_ = platform::DocumentInteractionController::interactionControllerWithURL(
        platform::DocumentInteractionController::fileURLWithPath(path));
    documentInteractionController_->setDelegate(std::static_pointer_cast<SinglePageViewer>(shared_from_this()));
    documentInteractionController_->setUTI(kInstagramType);
    // Presented from an empty rect in the viewer's view.
    documentInteractionController_->presentOpenInMenuFromRect(platform::Rect{}, view().get(), true);
}

// ---- Contact picture ----

void SinglePageViewer::currentImageSetToContact()
{
    auto* nav = navigationController();
    // Without a navigation controller the picker is never shown.
    if (!nav)
        return;
    auto picker = std::make_shared<platform::PeoplePickerNavigationController>();
    picker->setPeoplePickerDelegate(std::static_pointer_cast<SinglePageViewer>(shared_from_this()));
    nav->presentViewController(picker, true);
}

void SinglePageViewer::peoplePickerNavigationControllerDidCancel(platform::PeoplePickerNavigationController& picker)
{
    picker.dismissViewController(true);
}

bool SinglePageViewer::peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
    platform::PeoplePickerNavigationController& picker, const platform::AddressBookPerson& person)
{
    using Status = platform::AddressBookAuthorizationStatus;
    // self, the picture and the record ID are captured before the picker closes, because the
    // access completion may run later.
    auto self = std::static_pointer_cast<SinglePageViewer>(shared_from_this());
    const ImagePtr picture = getSingleImage();
    const int recordID = person.recordID;
    picker.dismissViewController(true);
    // The picker needs no access, but writing the picture does: ask when not asked yet.
    switch (platform::AddressBook::authorizationStatus()) {
    case Status::Authorized:
        reportContactPicture(setContactPicture(recordID, picture));
        break;
    case Status::NotDetermined:
        platform::AddressBook::requestAccessWithCompletion([self, recordID, picture](bool granted) {
            if (granted)
                self->reportContactPicture(self->setContactPicture(recordID, picture));
            else
                showAlert("UnAbleToShare", text("NoContactsAccessMessage"));
        });
        break;
    default:
        showAlert("UnAbleToShare", text("NoContactsAccessMessage"));
        break;
    }
    // Returning false keeps the picker from going on to the person's details; the picture is
    // written here instead.
    return false;
}

bool SinglePageViewer::peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
    platform::PeoplePickerNavigationController&, const platform::AddressBookPerson&, int, int)
{
    // The property step is never reached, as the step before it returns false.
    return false;
}

bool SinglePageViewer::setContactPicture(int recordID, const ImagePtr& picture)
{
    auto book = platform::AddressBook::create();
    // Fails when there is no address book, no picture, or the record no longer exists.
    if (!book || !picture || !book->personWithRecordID(recordID))
        return false;
    const std::string png = picture->pngData();
    if (png.empty())
        return false;
    // One write replaces the old picture, so a write that fails leaves the contact as it was.
    return book->setImageData(recordID, png) && book->save();
}

void SinglePageViewer::reportContactPicture(bool saved)
{
    // A success gets its own title and message; a failure uses the shared "UnAbleToShare" title.
    if (saved)
        AlertView::make(text("AddedToContact"), text("SavedToContact"), nullptr, text("Ok"))->show();
    else
        showAlert("UnAbleToShare", text("ContactPictureNotSavedMessage"));
}

// ---- Photo editor ----

void SinglePageViewer::photoEditButtonPressed(platform::View*)
{
    buttonPressedGAEvent("Photo_Editor_Button_Pressed");
    if (!passesLoadingGate())
        return;
    imageEditWithImage(getSingleImage());
}

void SinglePageViewer::imageEditWithImage(const ImagePtr& image)
{
    // The viewer presents the editor itself, as its delegate, and dismisses it in
    // photoEditor_finishedWithImage.
    auto editor = std::make_shared<platform::PhotoEditorController>(image);
    editor->setDelegate(std::static_pointer_cast<SinglePageViewer>(shared_from_this()));
    presentViewController(editor, true);
}

void SinglePageViewer::photoEditor_finishedWithImage(platform::PhotoEditorController&, ImagePtr image)
{
    // The edit lives in the page view only; a page made again shows the downloaded picture.
    if (image && singlePageScrollView_)
        for (const auto& sub : singlePageScrollView_->subviews())
            if (sub->isMemberOf<SingleImageDonwloader>() && sub->tag() == currentVisitPageNUmber_)
                for (const auto& inner : sub->subviews())
                    if (inner->isMemberOf<platform::ImageView>())
                        std::static_pointer_cast<platform::ImageView>(inner)->setImage(image);
    // The editor is dismissed even when it returns no picture.
    dismissViewController(true);
}

// ---- Puzzle ----

void SinglePageViewer::gameButtonPressed(platform::View*)
{
    buttonPressedGAEvent("Puzzle_Game_Button_Pressed");
    if (!passesLoadingGate())
        return;
    // The interface file is chosen for the device idiom.
    auto puzzle = PuzzleBoardViewController::initWithNibName_bundle(
        platform::InterfaceLoader::nameForIdiom("PuzzleBoardViewController"));
    puzzle->setGambar(getSingleImage());
    // Without a navigation controller the puzzle is built but never shown.
    if (auto* nav = navigationController())
        nav->pushViewController(puzzle, true);
}
