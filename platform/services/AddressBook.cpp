/*
 * Keeps the contacts in files under the app home: a JSON list of people, seeded with fixed sample
 * entries when it is absent, and one picture file per record id. The authorization status, the
 * answer to an access request and the picture-write failure switch are file-wide values set by the
 * static setters. create() refuses when access is denied or restricted, and otherwise takes a
 * snapshot of the people. Picture edits are queued in changes_ and written only by save(), which
 * needs Authorized status.
 */
#include "platform/services/AddressBook.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

AddressBookAuthorizationStatus g_status = AddressBookAuthorizationStatus::NotDetermined;
// The answer applied when a pending access request finds the status still not determined.
bool g_answer = true;
bool g_pictureWritesFail = false;

const char* const kStandInPeople = R"([
  {"id": 1, "firstName": "Anna", "lastName": "Berg"},
  {"id": 2, "firstName": "Ben", "lastName": "Okafor"},
  {"id": 3, "firstName": "Carla", "lastName": "Mendes"},
  {"id": 4, "firstName": "David", "lastName": "Lee"}
])";

std::string peoplePath() { return files::join(AddressBook::directory(), "People.json"); }

std::optional<std::vector<AddressBookPerson>> readPeople()
{
    const std::string path = peoplePath();
    if (!files::exists(path)) {
        // Seeds the file only when it is missing; an existing file that is unreadable or malformed
        // is left untouched and yields nullopt.
        if (!files::createDirectories(AddressBook::directory()) || !files::writeAtomically(path, kStandInPeople))
            return std::nullopt;
    }
    const auto text = files::read(path);
    if (!text)
        return std::nullopt;
    // With exceptions turned off, bad text parses to a discarded value, which fails is_array() and
    // so gives nullopt.
    const json list = json::parse(*text, nullptr, false);
    if (!list.is_array())
        return std::nullopt;
    std::vector<AddressBookPerson> people;
    for (const json& entry : list) {
        // Entries that are not objects or have no integer id are skipped; missing names default to
        // "".
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer())
            continue;
        AddressBookPerson person;
        person.recordID = entry["id"].get<int>();
        person.firstName = entry.value("firstName", "");
        person.lastName = entry.value("lastName", "");
        people.push_back(person);
    }
    return people;
}

}  // namespace

std::string AddressBookPerson::compositeName() const
{
    // If one name is empty, the other is returned alone without a space; if both are empty the
    // result is "".
    if (firstName.empty() || lastName.empty())
        return firstName + lastName;
    return firstName + " " + lastName;
}

AddressBookAuthorizationStatus AddressBook::authorizationStatus() { return g_status; }
void AddressBook::setAuthorizationStatus(AddressBookAuthorizationStatus status) { g_status = status; }
void AddressBook::setAccessAnswer(bool granted) { g_answer = granted; }
void AddressBook::setPictureWritesFail(bool fail) { g_pictureWritesFail = fail; }

void AddressBook::requestAccessWithCompletion(std::function<void(bool granted)> completion)
{
    RunLoop::main().post([completion = std::move(completion)] {
        // The status is read when the posted task runs. Only a not-determined status is changed,
        // so a status already set stays, and the completion reports it.
        if (g_status == AddressBookAuthorizationStatus::NotDetermined)
            g_status = g_answer ? AddressBookAuthorizationStatus::Authorized : AddressBookAuthorizationStatus::Denied;
        if (completion)
            completion(g_status == AddressBookAuthorizationStatus::Authorized);
    });
}

std::string AddressBook::directory() { return files::join(AppHome::root(), "Library/AddressBook"); }

std::vector<AddressBookPerson> AddressBook::allPeople() { return readPeople().value_or(std::vector<AddressBookPerson>{}); }

std::shared_ptr<AddressBook> AddressBook::create()
{
    if (g_status == AddressBookAuthorizationStatus::Denied || g_status == AddressBookAuthorizationStatus::Restricted)
        return nullptr;
    // The people are read once here; later edits to People.json are not seen through this
    // connection.
    auto people = readPeople();
    if (!people)
        return nullptr;
    auto book = std::make_shared<AddressBook>();
    book->people_ = std::move(*people);
    return book;
}

std::optional<AddressBookPerson> AddressBook::personWithRecordID(int recordID) const
{
    for (const auto& person : people_)
        if (person.recordID == recordID)
            return person;
    return std::nullopt;
}

std::string AddressBook::picturePath(int recordID) const
{
    return files::join(directory(), std::to_string(recordID) + ".image");
}

std::string AddressBook::imageData(int recordID) const
{
    // An unsaved change wins over the file, so a pending removal returns "" while the old picture
    // file still exists.
    if (auto change = changes_.find(recordID); change != changes_.end())
        return change->second;
    if (!personWithRecordID(recordID))
        return "";
    // A missing or unreadable picture file reads as "".
    return files::read(picturePath(recordID)).value_or("");
}

bool AddressBook::removeImageData(int recordID)
{
    if (!personWithRecordID(recordID))
        return false;
    // "" marks a removal, so setImageData() with empty data is also saved as a removal.
    changes_[recordID] = "";
    return true;
}

bool AddressBook::setImageData(int recordID, std::string data)
{
    if (!personWithRecordID(recordID))
        return false;
    changes_[recordID] = std::move(data);
    return true;
}

bool AddressBook::save(std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // Access is checked at save time, not in create(), so a book made while the status was not
    // determined can save once access is authorized.
    if (g_status != AddressBookAuthorizationStatus::Authorized)
        return fail("no access to the contacts");
    // Each change is erased only after its file is handled. On a failure, that change and every
    // later one stay queued, while earlier ones are already on disk. The map orders record ids
    // upward, so lower ids are written first.
    while (!changes_.empty()) {
        const auto& [recordID, data] = *changes_.begin();
        const std::string path = picturePath(recordID);
        const bool ok =
            data.empty() ? files::removeFile(path) : !g_pictureWritesFail && files::writeAtomically(path, data);
        if (!ok)
            return fail("the picture of contact " + std::to_string(recordID) + " cannot be written");
        changes_.erase(changes_.begin());
    }
    return true;
}

}  // namespace platform
