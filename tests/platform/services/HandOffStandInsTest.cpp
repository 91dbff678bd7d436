// The photo library, address book, people picker, document hand-off and photo editor stand-ins:
// where they write, how they fail, and that they answer on a later turn.
#include <gtest/gtest.h>

#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/services/AddressBook.h"
#include "platform/services/DocumentInteractionController.h"
#include "platform/services/PeoplePickerNavigationController.h"
#include "platform/services/PhotoEditorController.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Window.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using namespace platform;

namespace {

class HandOffTest : public testing_support::VirtualLoopTest {
protected:
    ~HandOffTest() override
    {
        // Photos go back to Authorized, which the other tests start from. The address book goes
        // back to NotDetermined so that the next test's first access request is asked afresh
        // rather than reusing this one's answer.
        PhotoLibrary::setAuthorizationStatus(PhotoAuthorizationStatus::Authorized);
        AddressBook::setAuthorizationStatus(AddressBookAuthorizationStatus::NotDetermined);
        AddressBook::setAccessAnswer(true);
        DocumentInteractionController::removeAllApplications();
    }
    // Saves and returns the completion's error; fails the test when it came synchronously.
    std::string saveAndWait(ImagePtr image, const std::string& album)
    {
        // An optional tells "no answer yet" apart from an empty error string, which the tests
        // treat as success.
        std::optional<std::string> error;
        PhotoLibrary().saveImage_toAlbum(std::move(image), album, [&](const std::string& e) { error = e; });
        EXPECT_FALSE(error) << "answered synchronously";
        runUntilIdle();
        // "no answer" is not empty, so a completion that never runs fails the EXPECT_EQ checks
        // against "" and passes none of them by accident.
        return error.value_or("no answer");
    }

    testing_support::TempHome home;
    // An image 8 pixels wide; the width 8 is what the reload check after saving looks for.
    ImagePtr picture = std::make_shared<Image>(8, 6, 1);
};

}  // namespace

TEST_F(HandOffTest, AlbumsAreFoldersOfTheLibraryThatNoNameCanLeave)
{
    // Two saves into one album are expected to number their files in order, IMG_0001 then
    // IMG_0002, so no name is reused within the album.
    EXPECT_EQ(saveAndWait(picture, "My Album"), "");
    EXPECT_EQ(saveAndWait(picture, "My Album"), "");
    EXPECT_EQ(PhotoLibrary::albumFiles("My Album"), (std::vector<std::string>{"IMG_0001.png", "IMG_0002.png"}));
    // An album is expected to be a plain folder under Pictures in the temporary home.
    EXPECT_EQ(PhotoLibrary::albumDirectory("My Album"), files::join(home.path(), "Pictures/My Album"));
    // Reading the file back as an image proves the pixels were encoded, not just that a file name
    // appeared.
    auto saved = Image::fromFile(files::join(PhotoLibrary::albumDirectory("My Album"), "IMG_0001.png"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pixelWidth(), 8);

    // Each name would escape or break a single folder level: empty, the current and parent
    // entries, a path with a separator, and one with an embedded NUL. The NUL name is built with
    // an explicit length of 3 so the string keeps its third byte.
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../Documents", "a/b", std::string("a\0b", 3)}) {
        // An empty directory marks a rejected name, and the save must then report an error rather
        // than write anywhere.
        EXPECT_EQ(PhotoLibrary::albumDirectory(name), "") << name;
        EXPECT_NE(saveAndWait(picture, name), "") << name;
    }
    // A null image is an error too, still delivered through the completion.
    EXPECT_NE(saveAndWait(nullptr, "My Album"), "");
    PhotoLibrary::setAuthorizationStatus(PhotoAuthorizationStatus::Denied);
    EXPECT_NE(saveAndWait(picture, "My Album"), "");
    // The count of 2 shows that none of the rejected or denied saves above added a file to the
    // album.
    EXPECT_EQ(PhotoLibrary::albumFiles("My Album").size(), 2u);
}

TEST_F(HandOffTest, TheAddressBookSavesPicturesOnlyWithAccessAndLeavesAnUnreadableListAlone)
{
    const auto people = AddressBook::allPeople();
    // Index 1 is used below, so the list must be long enough.
    ASSERT_GE(people.size(), 3u);
    auto book = AddressBook::create();
    ASSERT_TRUE(book);
    const int id = people[1].recordID;
    // setImageData refuses an id that matches no record.
    EXPECT_FALSE(book->setImageData(9999, "x"));
    ASSERT_TRUE(book->setImageData(id, "picture bytes"));
    EXPECT_EQ(book->imageData(id), "picture bytes");
    EXPECT_FALSE(book->save());  // not yet allowed: the change stays
    // A refused save keeps the edit in memory, so it can still be saved once access is granted.
    EXPECT_TRUE(book->hasUnsavedChanges());

    bool granted = false;
    AddressBook::requestAccessWithCompletion([&](bool g) { granted = g; });
    // The access answer comes on a later turn, never from inside the request.
    EXPECT_FALSE(granted);
    runUntilIdle();
    EXPECT_TRUE(granted);
    EXPECT_TRUE(book->save());
    // A freshly created book reads the saved picture, which shows it reached disk rather than
    // staying in this object.
    EXPECT_EQ(AddressBook::create()->imageData(id), "picture bytes");
    ASSERT_TRUE(book->removeImageData(id));
    EXPECT_TRUE(book->save());
    // After removal and save, a fresh book reports empty image data.
    EXPECT_EQ(AddressBook::create()->imageData(id), "");

    // Once answered, the question is not asked again.
    AddressBook::setAccessAnswer(false);
    AddressBook::requestAccessWithCompletion([&](bool g) { granted = g; });
    runUntilIdle();
    EXPECT_TRUE(granted);
    AddressBook::setAuthorizationStatus(AddressBookAuthorizationStatus::Denied);
    // With the status Denied, create gives no book at all.
    EXPECT_FALSE(AddressBook::create());

    const std::string list = files::join(AddressBook::directory(), "People.json");
    ASSERT_TRUE(files::writeAtomically(list, "[{\"id\": 1, "));
    AddressBook::setAuthorizationStatus(AddressBookAuthorizationStatus::Authorized);
    // An unreadable list yields no people and no book, even with access authorized.
    EXPECT_TRUE(AddressBook::allPeople().empty());
    EXPECT_FALSE(AddressBook::create());
    // The broken file is left byte for byte as it was, so it is not replaced by an empty list.
    EXPECT_EQ(files::read(list), "[{\"id\": 1, ");
}

TEST_F(HandOffTest, ThePickerAndTheEditorAnswerTheirDelegatesOnALaterTurn)
{
    // One object serves both delegate roles and records each call as text, so the order of calls
    // from picker and editor can be compared in one vector.
    struct Delegate : PeoplePickerNavigationControllerDelegate, PhotoEditorControllerDelegate {
        std::vector<std::string> calls;
        // goOn is returned when a person is chosen; it stays true here, so the picker goes on to
        // the person's details.
        bool goOn = true;
        void peoplePickerNavigationControllerDidCancel(PeoplePickerNavigationController&) override { calls.push_back("cancel"); }
        bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(PeoplePickerNavigationController&,
                                                                                 const AddressBookPerson& p) override
        {
            calls.push_back("person " + p.compositeName());
            return goOn;
        }
        bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
            PeoplePickerNavigationController&, const AddressBookPerson&, int property, int) override
        {
            calls.push_back("property " + std::to_string(property));
            return false;
        }
        void photoEditor_finishedWithImage(PhotoEditorController&, ImagePtr image) override
        {
            calls.push_back(image ? "edited " + std::to_string(image->pixelWidth()) : "edited none");
        }
    };
    auto delegate = std::make_shared<Delegate>();
    auto picker = std::make_shared<PeoplePickerNavigationController>();
    picker->setPeoplePickerDelegate(delegate);
    picker->view();
    const AddressBookPerson first = picker->people().at(0);
    // A negative id matches no person and is refused at once.
    EXPECT_FALSE(picker->selectPerson(-5));
    EXPECT_FALSE(picker->selectProperty(PeoplePickerNavigationController::kFirstNameProperty));  // no details yet
    ASSERT_TRUE(picker->selectPerson(first.recordID));
    // Selecting returns true at once, but the delegate hears of it only on a later turn.
    EXPECT_TRUE(delegate->calls.empty());
    runUntilIdle();
    ASSERT_TRUE(picker->shownPerson());  // the delegate let it go on
    // The expected log below records this property as number 1.
    ASSERT_TRUE(picker->selectProperty(PeoplePickerNavigationController::kLastNameProperty));
    picker->cancel();
    runUntilIdle();
    // The cancel call is queued after the property call, so the log keeps the order of the
    // actions.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"person " + first.compositeName(), "property 1", "cancel"}));

    delegate->calls.clear();
    auto editor = std::make_shared<PhotoEditorController>(picture);
    editor->setDelegate(delegate);
    // The editor starts with the 8-wide picture; replacing it with a 3 by 3 image should make the
    // delegate receive the new one, hence "edited 3".
    editor->setImage(std::make_shared<Image>(3, 3, 1));
    editor->done();
    editor->done();  // once only
    // done also answers only on a later turn.
    EXPECT_TRUE(delegate->calls.empty());
    runUntilIdle();
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"edited 3"});
}

TEST_F(HandOffTest, TheOpenInMenuOffersOnlyApplicationsForTheTypeAndHandsThemThePath)
{
    // A key, visible window with a root controller gives the menu a view to be shown from; the
    // loop runs once so the window settles before presenting.
    auto window = std::make_shared<Window>();
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    runUntilIdle();

    // The space and the percent sign in the file name exercise URL escaping in both directions.
    const std::string path = files::join(home.path(), "Documents/a b%.ig");
    const std::string url = DocumentInteractionController::fileURLWithPath(path);
    // No raw space survives in the URL, and the round trip must give back the exact path, percent
    // sign included.
    EXPECT_EQ(url.find(' '), std::string::npos);
    EXPECT_EQ(DocumentInteractionController::pathOfFileURL(url), path);
    // Only file URLs map to a path; any other scheme gives an empty string.
    EXPECT_EQ(DocumentInteractionController::pathOfFileURL("http://x/y"), "");
    // An escaped NUL byte gives no path either.
    EXPECT_EQ(DocumentInteractionController::pathOfFileURL("file:///a%00b"), "");

    auto controller = DocumentInteractionController::interactionControllerWithURL(url);
    controller->setUTI("com.instagram.photo");
    // With no application registered for the controller's type there is nothing to offer, so
    // presenting fails.
    EXPECT_FALSE(controller->presentOpenInMenuFromRect({}, root->view().get(), true));

    std::vector<std::string> opened;
    // Two applications with different types show that the menu lists only the one matching the
    // controller's type.
    DocumentInteractionController::registerApplication({"Viewer", "public.png", [&](const std::string& p) { opened.push_back("Viewer " + p); }});
    DocumentInteractionController::registerApplication({"Photos", "com.instagram.photo", [&](const std::string& p) { opened.push_back("Photos " + p); }});
    ASSERT_TRUE(controller->presentOpenInMenuFromRect({}, root->view().get(), true));
    ASSERT_EQ(controller->menu()->numberOfButtons(), 2);  // "Photos" and "Cancel"
    EXPECT_EQ(controller->menu()->buttonTitle(0), "Photos");
    std::weak_ptr<DocumentInteractionController> weak = controller;
    auto menu = controller->menu();
    controller.reset();  // the menu keeps it while shown
    // The weak pointer proves the controller outlives the test's own reference while the menu is
    // up.
    ASSERT_FALSE(weak.expired());
    // The click and the dismissal are made by hand through the menu's delegate, the way a tap on
    // the first button would go.
    menu->delegate()->actionSheet_clickedButtonAtIndex(*menu, 0);
    menu->dismissWithClickedButtonIndex(0, false);
    // The last local reference to the menu goes too, so once the hand-off has run nothing is left
    // holding the controller.
    menu.reset();
    EXPECT_TRUE(opened.empty());
    runUntilIdle();
    // The chosen application receives the plain file path, not the URL.
    EXPECT_EQ(opened, std::vector<std::string>{"Photos " + path});
    EXPECT_TRUE(weak.expired());
}
