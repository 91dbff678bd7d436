#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/AddressBook.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

namespace platform {

class PeoplePickerNavigationController;

class PeoplePickerNavigationControllerDelegate {
public:
    virtual ~PeoplePickerNavigationControllerDelegate() = default;
    // "Cancel": the delegate dismisses the picker.
    virtual void peoplePickerNavigationControllerDidCancel(PeoplePickerNavigationController&) {}
    // A person was chosen; true goes on to the person's details.
    virtual bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(PeoplePickerNavigationController&,
                                                                                     const AddressBookPerson&)
    {
        return true;
    }
    // A detail of the person was chosen (kFirstNameProperty, kLastNameProperty).
    virtual bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        PeoplePickerNavigationController&, const AddressBookPerson&, int /*property*/, int /*identifier*/)
    {
        return false;
    }
};

// A modal list of the contacts to choose a person from, then, when the delegate wants it, that
// person's details. It shows the contacts without asking for access. The callbacks come on a later
// turn; the picker refers to its delegate without holding it.
class PeoplePickerNavigationController : public ViewController {
public:
    static constexpr int kFirstNameProperty = 0;
    static constexpr int kLastNameProperty = 1;
    // A single-valued property has no identifier of its own.
    static constexpr int kNoIdentifier = -1;

    PeoplePickerNavigationController();
    ~PeoplePickerNavigationController() override;

    std::string className() const override { return "PeoplePickerNavigationController"; }

    void setPeoplePickerDelegate(std::weak_ptr<PeoplePickerNavigationControllerDelegate> delegate)
    {
        delegate_ = std::move(delegate);
    }

    const std::vector<AddressBookPerson>& people() const { return people_; }
    // The person whose details are shown; null on the list.
    const AddressBookPerson* shownPerson() const { return shown_ ? &*shown_ : nullptr; }

    // ---- The user's choices ----
    void cancel();
    // False for a record not in the list.
    bool selectPerson(int recordID);
    // On the details only.
    bool selectProperty(int property);

    void viewDidLoad() override;

private:
    std::shared_ptr<PeoplePickerNavigationController> self();
    void showList();
    void showDetails(const AddressBookPerson& person);
    std::shared_ptr<Button> rowButton(const std::string& title, double y);

    std::weak_ptr<PeoplePickerNavigationControllerDelegate> delegate_;
    std::vector<AddressBookPerson> people_;
    std::optional<AddressBookPerson> shown_;
    std::shared_ptr<View> content_;
};

}  // namespace platform
