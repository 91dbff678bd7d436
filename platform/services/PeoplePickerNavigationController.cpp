/*
 * Shows the address-book people as rows under a bar with Cancel, and after a person is chosen
 * shows first-name and last-name rows instead, if the delegate agrees or there is none. Every user
 * choice is handled in a task posted to the main run loop that holds the picker only weakly, so a
 * picker released in the meantime is skipped. shown_ is set while the details are on screen and
 * cleared on the list, which is what limits selectProperty to the details. viewDidLoad must run
 * before showList or showDetails, since both fill content_.
 */
#include "platform/services/PeoplePickerNavigationController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/services/SheetBar.h"

namespace platform {

namespace {
// Every row has this height and rows are stacked at its multiples, e.g. the third at y = 88.
constexpr double kRowHeight = 44;
}

// The contacts are read once, here; the list and the lookups in selectPerson use this copy.
PeoplePickerNavigationController::PeoplePickerNavigationController() : people_(AddressBook::allPeople()) {}
PeoplePickerNavigationController::~PeoplePickerNavigationController() = default;

// The picker must already be owned by a shared_ptr, since shared_from_this throws bad_weak_ptr
// otherwise.
std::shared_ptr<PeoplePickerNavigationController> PeoplePickerNavigationController::self()
{
    return std::static_pointer_cast<PeoplePickerNavigationController>(shared_from_this());
}

void PeoplePickerNavigationController::cancel()
{
    std::weak_ptr<PeoplePickerNavigationController> weak = self();
    // The delegate hears of the cancel on a later turn; with no delegate the picker dismisses
    // itself.
    RunLoop::main().post([weak] {
        auto picker = weak.lock();
        if (!picker)
            return;
        if (auto delegate = picker->delegate_.lock())
            delegate->peoplePickerNavigationControllerDidCancel(*picker);
        else
            picker->dismissViewController(true);
    });
}

bool PeoplePickerNavigationController::selectPerson(int recordID)
{
    // Linear search by recordID where the first match wins; the person is copied into the task, so
    // it does not depend on the list later.
    for (const auto& person : people_) {
        if (person.recordID != recordID)
            continue;
        std::weak_ptr<PeoplePickerNavigationController> weak = self();
        RunLoop::main().post([weak, person] {
            auto picker = weak.lock();
            if (!picker)
                return;
            auto delegate = picker->delegate_.lock();
            // No delegate counts as agreement, so the details open.
            if (!delegate || delegate->peoplePickerNavigationController_shouldContinueAfterSelectingPerson(*picker, person))
                picker->showDetails(person);
        });
        return true;
    }
    return false;
}

bool PeoplePickerNavigationController::selectProperty(int property)
{
    // Only the two name rows are accepted, and only while details are shown; anything else returns
    // false and posts nothing.
    if (!shown_ || (property != kFirstNameProperty && property != kLastNameProperty))
        return false;
    std::weak_ptr<PeoplePickerNavigationController> weak = self();
    // The shown person is copied now, so clearing shown_ before the task runs does not change what
    // the delegate receives.
    RunLoop::main().post([weak, person = *shown_, property] {
        auto picker = weak.lock();
        if (!picker)
            return;
        // Going on would call or mail the person; the desktop has nothing of the kind.
        if (auto delegate = picker->delegate_.lock())
            delegate->peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
                *picker, person, property, kNoIdentifier);
    });
    return true;
}

void PeoplePickerNavigationController::viewDidLoad()
{
    auto v = view();
    v->setBackgroundColor(Color::whiteColor());
    const Rect bounds = v->bounds();
    auto bar = std::make_shared<SheetBar>(bounds.width(), "All Contacts", "Cancel", "");
    std::weak_ptr<PeoplePickerNavigationController> weak = self();
    bar->leftButton()->addAction(ControlEvent::TouchUpInside, [weak](View*) {
        if (auto picker = weak.lock())
            picker->cancel();
    });
    v->addSubview(bar);
    // The content area starts below the bar and takes the rest of the height; the list and the
    // details are both rebuilt inside it.
    content_ = std::make_shared<View>(Rect{0, SheetBar::kHeight, bounds.width(), bounds.height() - SheetBar::kHeight});
    v->addSubview(content_);
    showList();
}

std::shared_ptr<Button> PeoplePickerNavigationController::rowButton(const std::string& title, double y)
{
    auto button = std::make_shared<Button>(Rect{0, y, content_->bounds().width(), kRowHeight});
    button->setTitle(title);
    button->setTitleColor(Color::black());
    button->setTitleFont(Font::systemFont(17));
    content_->addSubview(button);
    // A 1-point separator at the bottom of the row, inset 16 from the left; e.g. the row at y = 44
    // gets its line at y = 87.
    auto line = std::make_shared<View>(Rect{16, y + kRowHeight - 1, content_->bounds().width() - 16, 1});
    line->setBackgroundColor(Color::white(0.85));
    content_->addSubview(line);
    return button;
}

void PeoplePickerNavigationController::showList()
{
    // Clearing shown_ here is what makes selectProperty refuse while the list is on screen.
    shown_.reset();
    content_->removeAllSubviews();
    std::weak_ptr<PeoplePickerNavigationController> weak = self();
    double y = 0;
    for (const auto& person : people_) {
        // The button captures only the record id, so a tap goes through selectPerson's lookup and
        // deferral like any other choice.
        rowButton(person.compositeName(), y)->addAction(ControlEvent::TouchUpInside, [weak, id = person.recordID](View*) {
            if (auto picker = weak.lock())
                picker->selectPerson(id);
        });
        y += kRowHeight;
    }
}

void PeoplePickerNavigationController::showDetails(const AddressBookPerson& person)
{
    shown_ = person;
    content_->removeAllSubviews();
    std::weak_ptr<PeoplePickerNavigationController> weak = self();
    // Each row pairs a property constant with its label, so a tap passes that constant to
    // selectProperty.
    const std::pair<int, std::string> rows[] = {{kFirstNameProperty, "First name: " + person.firstName},
                                                {kLastNameProperty, "Last name: " + person.lastName}};
    double y = 0;
    for (const auto& [property, title] : rows) {
        rowButton(title, y)->addAction(ControlEvent::TouchUpInside, [weak, property = property](View*) {
            if (auto picker = weak.lock())
                picker->selectProperty(property);
        });
        y += kRowHeight;
    }
}

}  // namespace platform
