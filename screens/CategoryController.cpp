/*
 * Shows the category list. viewDidLoad reads the store's categories into one JSON array shared by
 * every instance. Each element of that array is a table section: its "name" string titles the
 * header and also names the member holding that section's rows. Choosing a row or the home button
 * goes through choose, which informs the select delegate and, on a phone, dismisses the screen.
 * Cancel dismisses on a phone and asks the cancel delegate on a tablet.
 */
#include "screens/CategoryController.h"

#include <cstdio>

#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"
#include "services/MoreAppsIconDownloader.h"
#include "services/util/HexaColor.h"

using platform::ImageView;
using platform::Label;
using platform::Rect;

namespace {

platform::Color hex(const char* digits) { return HexaColor::colorWithHexString(digits); }

// Returns record[key] as text, using whatever conversion JsonValue::textValue applies to the
// member it finds.
std::string textOf(const json& record, const char* key)
{
    return platform::JsonValue::textValue(platform::JsonValue::member(record, key));
}

}  // namespace

CategoryController::CategoryController() : platform::ViewController("CategoryController")
{
    // Outlets and actions are bound by name. Every use of an outlet below tests it for null first.
    outlet("groupTableView", groupTableView_);
    outlet("topbarView", topbarView_);
    outlet("designLabel", designLabel_);
    outlet("cancelButton", cancelButton_);
    action("homeButtonPressed", [this](platform::View* s) { homeButtonPressed(s); });
    action("cancelButtonPressed", [this](platform::View* s) { cancelButtonPressed(s); });
}

// Clears the table's data source and delegate so that a table still held elsewhere stops calling
// into this controller once it is destroyed.
CategoryController::~CategoryController()
{
    if (groupTableView_) {
        groupTableView_->setDataSource({});
        groupTableView_->setTableDelegate({});
    }
}

// This is a function-local static, so all lists share one array. Each viewDidLoad replaces it,
// which means loading a second list changes what an earlier one reads.
json& CategoryController::categoryList()
{
    static json list = json::array();
    return list;
}

// The section's "name" is used as a key into the same entry. For example,
// {"name":"Nature","Nature":[...]} yields that array. A name that is not a string yields a null
// value, and the callers' is_array tests turn that into zero rows.
const json& CategoryController::categoriesOf(int section)
{
    const json& entry = platform::JsonValue::element(categoryList(), static_cast<std::size_t>(section));
    const json& name = platform::JsonValue::member(entry, "name");
    // A static null is returned so the reference stays valid after the call.
    static const json none;
    if (!name.is_string())
        return none;
    return platform::JsonValue::member(entry, name.get<std::string>());
}

void CategoryController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    auto root = view();
    root->setFrame(platform::Screen::bounds());
    applicationBackgroundSet();

    const double W = root->frame().size.width;
    if (topbarView_) {
        topbarView_->setBackgroundColor(hex("d2d3d3"));
        const double barHeight = topbarView_->frame().size.height;
        // A 1-point line is drawn along the bar's bottom edge: with a 44-point bar it sits at y =
        // 43.
        auto line = std::make_shared<Label>(Rect{0, barHeight - 1, W, 1});
        line->setBackgroundColor(hex("404856"));
        topbarView_->addSubview(line);
    }
    if (groupTableView_)
        groupTableView_->setRowHeight(kRowHeight);
    // On a phone the bar stretches to the full width and cancel is pinned 5 points from the right
    // and top edges. With W = 375 and a 60-wide button, its x is 310. The tablet keeps the
    // positions from the interface.
    if (!platform::Device::isPad()) {
        if (topbarView_)
            topbarView_->setFrame({0, 0, W, topbarView_->frame().size.height});
        if (cancelButton_) {
            const auto size = cancelButton_->frame().size;
            cancelButton_->setFrame({W - size.width - 5, 5, size.width, size.height});
        }
        if (designLabel_ && topbarView_)
            designLabel_->setFrame({0, 0, W, topbarView_->frame().size.height});
    }
    if (designLabel_) {
        designLabel_->setText(platform::Bundle::main().infoString("CFBundleDisplayName"));
        designLabel_->setTextAlignment(platform::TextAlignment::Center);
    }
    // The shared list is replaced before reloadData, so the table counts sections and rows from
    // the new data.
    categoryList() = RUVuzivezivDB::database()->getRuVuzivezivsCategories();
    if (groupTableView_) {
        groupTableView_->setBackgroundColor(platform::Color::clear());
        groupTableView_->reloadData();
    }
}

// The image is sent behind every subview, so views added before or after it (outlets, the bar
// line) stay on top.
void CategoryController::applicationBackgroundSet()
{
    auto root = view();
    auto background = std::make_shared<ImageView>(platform::Image::named("Category-BG.jpg"));
    background->setFrame(root->frame());
    root->addSubview(background);
    root->sendSubviewToBack(background.get());
}

int CategoryController::numberOfSectionsInTableView(platform::TableView&)
{
    // A list that is not an array shows no sections.
    return categoryList().is_array() ? static_cast<int>(categoryList().size()) : 0;
}

int CategoryController::tableView_numberOfRowsInSection(platform::TableView&, int section)
{
    const json& categories = categoriesOf(section);
    return categories.is_array() ? static_cast<int>(categories.size()) : 0;
}

std::shared_ptr<platform::View> CategoryController::tableView_viewForHeaderInSection(platform::TableView& table,
                                                                                     int section)
{
    const double width = table.frame().size.width;
    auto header = std::make_shared<platform::View>(Rect{0, 0, width, kHeaderHeight});
    header->setBackgroundColor(platform::Color::whiteColor());
    // The label is inset 10 points on each side of the header, hence width - 20.
    auto label = std::make_shared<Label>(Rect{10, 3, width - 20, 24});
    // The table is narrowed to the popover after it loaded at the screen's width.
    label->setAutoresizingMask(platform::AutoresizeFlexibleWidth);
    label->setText(textOf(platform::JsonValue::element(categoryList(), static_cast<std::size_t>(section)), "name"));
    label->setFont(platform::Font::boldSystemFont(20));
    label->setTextAlignment(platform::TextAlignment::Center);
    header->addSubview(label);
    return header;
}

std::shared_ptr<platform::TableViewCell> CategoryController::tableView_cellForRowAtIndexPath(platform::TableView& table,
                                                                                             platform::IndexPath path)
{
    char identifier[64];
    // The identifier encodes the section and row, for example section 2, row 7 gives "2MyCellID7".
    // A dequeued cell is therefore one already built for this exact row and is returned without
    // refilling.
    std::snprintf(identifier, sizeof identifier, "%dMyCellID%d", path.section, path.row);
    if (auto reused = table.dequeueReusableCell(identifier))
        return reused;

    const json& category = platform::JsonValue::element(categoriesOf(path.section), static_cast<std::size_t>(path.row));
    const double width = table.frame().size.width;
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, identifier);
    // Built at the table's width; lines and badge follow the row when the table is narrowed
    // later (the tablet's popover).
    cell->setFrame({0, 0, width, kRowHeight});

    auto selected = std::make_shared<ImageView>(platform::Image::named("select-bar.png"));
    selected->setBackgroundColor(hex("fea651"));
    auto normal = std::make_shared<platform::View>();
    normal->setBackgroundColor(hex("d2d3d3"));
    // The separator is added twice, once to the content view and once to the selected background.
    // This keeps it visible when the orange selection covers the row. It sits at y = 39, the last
    // point of a 40-point row, starting at x = 60 under the name.
    for (const auto& holder : {cell->contentView(), std::static_pointer_cast<platform::View>(selected)}) {
        auto line = std::make_shared<Label>(Rect{60, 39, width, 1});
        line->setBackgroundColor(hex("404856"));
        line->setAutoresizingMask(platform::AutoresizeFlexibleWidth);
        holder->addSubview(line);
    }
    cell->setSelectedBackgroundView(selected);
    cell->setBackgroundView(normal);

    auto name = std::make_shared<Label>();
    name->setText(textOf(category, "name"));
    name->setTextAlignment(platform::TextAlignment::Left);
    name->setBackgroundColor(platform::Color::clear());
    name->setFont(platform::Font::named("Trebuchet MS", 18));
    // Measuring with near-unbounded limits gives the name's natural size. It is then centred
    // vertically: a 22-point label gets y = (40 - 22) / 2 = 9.
    const auto size = name->sizeThatFits({1e6, 1e6});
    name->setFrame({60, (kRowHeight - size.height) / 2, size.width, size.height});
    cell->contentView()->addSubview(name);

    // The icon is added to the cell itself rather than its content view.
    cell->addSubview(cellImage_imageLink(textOf(category, "name"), textOf(category, "icon")));

    if (platform::JsonValue::boolValue(platform::JsonValue::member(category, "isnew"))) {
        auto path = platform::Bundle::main().pathForResource("new-icon.png");
        auto picture = path ? platform::Image::fromFile(*path) : nullptr;
        // A missing badge file gives a 0×0 size, so the badge view is empty.
        const platform::Size p = picture ? picture->size() : platform::Size{0, 0};
        auto badge = std::make_shared<ImageView>(picture);
        // The badge is drawn at half the picture's size, flush with the bottom-right corner. A
        // 40×40 picture becomes 20×20 at (width - 20, 20).
        badge->setFrame({width - p.width / 2, kRowHeight - p.height / 2, p.width / 2, p.height / 2});
        badge->setAutoresizingMask(platform::AutoresizeFlexibleLeftMargin);
        cell->addSubview(badge);
    }
    return cell;
}

std::shared_ptr<MoreAppsIconDownloader> CategoryController::cellImage_imageLink(const std::string& name,
                                                                                const std::string& link)
{
    // A 30×30 icon at (15, 5) with corner radius 15 makes a circle. Its cache name is built from
    // the category name.
    auto icon = std::make_shared<MoreAppsIconDownloader>(Rect{15, 5, 30, 30});
    icon->setAppName(MoreAppsIconDownloader::iconCacheName(MoreAppsIconDownloader::IconSource::Category, name));
    icon->setClipsToBounds(true);
    icon->setCornerRadius(icon->frame().size.width / 2);
    icon->loadImageFromURL(link);
    return icon;
}

void CategoryController::tableView_didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath path)
{
    const json& category = platform::JsonValue::element(categoriesOf(path.section), static_cast<std::size_t>(path.row));
    // The record's "id" is passed as text.
    choose(textOf(category, "id"));
}

void CategoryController::homeButtonPressed(platform::View*) { choose("0"); }

// The delegate is told first. Then, only on a phone, the list dismisses itself; on a tablet no
// dismiss happens here.
void CategoryController::choose(const std::string& categoryId)
{
    auto self = shared_from_this();  // the delegate may let go of this list
    // The delegate is held weakly. If it is gone, nobody is told, but a phone still dismisses.
    if (auto d = delegate())
        d->categorySelectWithId_withLockStatus_viewController(categoryId, false, this);
    if (!platform::Device::isPad())
        dismissViewController(true);
}

void CategoryController::cancelButtonPressed(platform::View*)
{
    // On a tablet, cancel only asks the cancel delegate; if that delegate is gone, nothing closes.
    if (platform::Device::isPad()) {
        if (auto d = cancelDelegate())
            d->cancelButtonPressed();
        return;
    }
    dismissViewController(true);
}
