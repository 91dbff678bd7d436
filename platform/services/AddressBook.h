#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class AddressBookAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

struct AddressBookPerson {
    int recordID = 0;
    std::string firstName;
    std::string lastName;
    std::string compositeName() const;
};

// The contacts of the device. On the desktop they live in Library/AddressBook/ of the app home: a
// list of people ("People.json", made with a few stand-in people on first use) and one picture
// file per person ("<record id>.image"). Reading needs no access; saving needs it.
class AddressBook {
public:
    // Not determined until the user answers (or a test sets it).
    static AddressBookAuthorizationStatus authorizationStatus();
    static void setAuthorizationStatus(AddressBookAuthorizationStatus status);
    // What the user answers when asked for access (yes unless a test says otherwise).
    static void setAccessAnswer(bool granted);
    // Tests: writing a picture fails, as on a full disk; removing one still works.
    static void setPictureWritesFail(bool fail);
    // Asks the user while the status is not determined; the completion comes on a later turn and
    // says whether access is granted.
    static void requestAccessWithCompletion(std::function<void(bool granted)> completion);

    static std::string directory();
    // The people, in the file's order; empty when the list cannot be read (it is then left as it is).
    static std::vector<AddressBookPerson> allPeople();

    // A connection to the contacts; null when they cannot be read or access is denied or
    // restricted.
    static std::shared_ptr<AddressBook> create();

    std::optional<AddressBookPerson> personWithRecordID(int recordID) const;
    // The person's picture as stored, with the unsaved changes; "" when there is none.
    std::string imageData(int recordID) const;
    // False for a person not in the book.
    bool removeImageData(int recordID);
    bool setImageData(int recordID, std::string data);
    bool hasUnsavedChanges() const { return !changes_.empty(); }
    // Writes the changes; false, with the changes kept, without access or when a file cannot be
    // written.
    bool save(std::string* error = nullptr);

private:
    std::string picturePath(int recordID) const;

    std::vector<AddressBookPerson> people_;
    // recordID -> new picture ("" removes it).
    std::map<int, std::string> changes_;
};

}  // namespace platform
