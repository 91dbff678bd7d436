/*
 * Shows a table of other apps, read from a JSON array cached in the documents directory, with one
 * row per element holding its icon, its name and an open or install button. The constructor binds
 * the interface file's outlets and back action by name. viewDidLoad then reads the list, builds
 * the table with the controller itself as data source and delegate, and lays out whichever outlets
 * are set. A tap on a row or on its button reaches openEntry, which opens the app by its URL
 * scheme when the device can, else presents the store sheet for its appId, else opens its
 * actionUrl.
 */
#include "promotion/MoreAppsViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"
#include "services/MoreAppsIconDownloader.h"
#include "services/ServerLink.h"
#include "services/util/HexaColor.h"
#include "services/util/ReadNWrite.h"

using namespace platform;

namespace {

// Shorthand for the hex colors used on this page, such as "404856" for every dividing line.
Color hex(const char* text) { return HexaColor::colorWithHexString(text); }

// RFC 3986: a letter, then letters, digits, "+", "-" or ".". Anything else could turn
// "<scheme>://" into a link to somewhere.
bool isScheme(const std::string& s)
{
    // Empty text, text over 64 characters and text that doesn't start with a letter fail at once.
    // The loop then checks every character, the first included, so "fb" passes and "my app" fails
    // on its space.
    if (s.empty() || s.size() > 64 || !std::isalpha(static_cast<unsigned char>(s[0])))
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))
            return false;
    return true;
}

std::shared_ptr<View> bottomLine(double width)
{
    // A 1-point divider in the row's last point row (y = 79 for the 80-point row), full width and
    // stretching with the cell. One goes into each cell's content and one into its selected
    // background, so the line still shows while the row is highlighted.
    auto line = std::make_shared<View>(Rect{0, MoreAppsViewController::kRowHeight - 1, width, 1});
    line->setBackgroundColor(hex("404856"));
    line->setAutoresizingMask(AutoresizeFlexibleWidth);
    return line;
}

}  // namespace

MoreAppsViewController::MoreAppsViewController() : ViewController("MoreAppsViewController")
{
    // These names must match the interface file "MoreAppsViewController". viewDidLoad tests each
    // outlet for null before using it, so a missing one only skips its own layout.
    outlet("cancelButton", cancelButton_);
    outlet("topBar", topBar_);
    outlet("companyLabel", companyLabel_);
    action("backButtonPressed", [this](View* sender) { backButtonPressed(sender); });
}

void MoreAppsViewController::viewDidLoad()
{
    auto v = view();
    const Rect screen = Screen::bounds();
    v->setFrame(screen);
    v->setBackgroundColor(hex("ffffff"));
    const double width = v->bounds().width();

    json list = ReadNWrite::readFromDoucmentDirectory("moreAppsDataList");
    // Anything in the cache other than a JSON array becomes an empty array, so the row count and
    // the index check in openEntry always work on an array.
    appList_ = list.is_array() ? list : json::array();

    // The tablet shows the list in a popover smaller than the screen: the table follows the view
    // there, so every row can be scrolled into it.
    const bool pad = Device::isPad();
    // On the phone the table starts under the 44-point bar and ends 42 points short of the
    // screen's height, so a 568-high screen gives a 526-high table. On the tablet it fills the
    // view below the bar and resizes with it.
    const double tableHeight = pad ? v->bounds().height() - 44 : screen.height() - 42;
    moreAppsTableView_ = std::make_shared<TableView>(Rect{0, 44, width, tableHeight});
    // shared_from_this needs the controller to be owned by a shared_ptr before its view loads. The
    // table gets that pointer as both data source and delegate.
    auto self = std::dynamic_pointer_cast<MoreAppsViewController>(shared_from_this());
    moreAppsTableView_->setDataSource(self);
    moreAppsTableView_->setTableDelegate(self);
    moreAppsTableView_->setRowHeight(kRowHeight);
    if (pad)
        moreAppsTableView_->setAutoresizingMask(AutoresizeFlexibleWidth | AutoresizeFlexibleHeight);
    v->addSubview(moreAppsTableView_);

    // Phone screens other than 480 points high move the close button to 5 points from the right
    // edge and widen the company label by screen width over 320. On a 375-wide screen, a 200-wide
    // label becomes 234.375.
    if (!pad && screen.height() != 480) {
        if (cancelButton_) {
            Rect f = cancelButton_->frame();
            cancelButton_->setFrame({width - f.width() - 5, 4, f.width(), f.height()});
        }
        if (companyLabel_) {
            Rect f = companyLabel_->frame();
            companyLabel_->setFrame({0, 0, f.width() * screen.width() / 320, f.height()});
        }
    }
    // The tablet shows no close button.
    if (pad && cancelButton_)
        cancelButton_->setHidden(true);

    if (topBar_) {
        Rect f = topBar_->frame();
        topBar_->setFrame({0, 0, width, f.height()});
        topBar_->setBackgroundColor(hex("d2d3d3"));
        // A 1-point divider along the bar's bottom edge, stretching with it.
        auto line = std::make_shared<View>(Rect{0, f.height() - 1, width, 1});
        line->setBackgroundColor(hex("404856"));
        line->setAutoresizingMask(AutoresizeFlexibleWidth);
        topBar_->addSubview(line);
        if (pad)
            topBar_->setAutoresizingMask(AutoresizeFlexibleWidth);
    }
    if (companyLabel_) {
        // The label shows the bundle's "Company Name" info value.
        companyLabel_->setText(formatText("%@", {Bundle::main().infoString("Company Name")}));
        companyLabel_->setTextAlignment(TextAlignment::Center);
    }
    // Reloads only after appList_ is set and the table is sized, so the first pass already has
    // every row.
    moreAppsTableView_->reloadData();
}

void MoreAppsViewController::viewWillAppear(bool)
{
    // The tablet's popover gives the view its size after it loaded: lay the rows out for it.
    if (moreAppsTableView_)
        moreAppsTableView_->reloadData();
}

// ---- Table ----

int MoreAppsViewController::tableView_numberOfRowsInSection(TableView&, int) { return int(appList_.size()); }

double MoreAppsViewController::tableView_heightForRowAtIndexPath(TableView&, IndexPath) { return kRowHeight; }

std::string MoreAppsViewController::entryText(int row, const char* key) const
{
    return JsonValue::textValue(JsonValue::member(JsonValue::element(appList_, std::size_t(row)), key));
}

std::shared_ptr<TableViewCell> MoreAppsViewController::tableView_cellForRowAtIndexPath(TableView& table, IndexPath path)
{
    // Each row has its own reuse identifier, such as "0MyCellID3" for section 0, row 3, so a
    // dequeued cell only comes back for the same row. That is what keeps the icon right, since it
    // is added once and never refreshed.
    const std::string identifier = std::to_string(path.section) + "MyCellID" + std::to_string(path.row);
    const double width = view()->bounds().width();
    auto cell = table.dequeueReusableCell(identifier);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
        auto background = std::make_shared<View>();
        background->setBackgroundColor(hex("ffffff"));
        cell->setBackgroundView(background);
        // The highlighted row shows an orange image view with its own divider.
        auto selected = std::make_shared<ImageView>(Image::named("select-bar.png"));
        selected->setBackgroundColor(hex("fea651"));
        selected->addSubview(bottomLine(width));
        cell->setSelectedBackgroundView(selected);
        cell->contentView()->addSubview(bottomLine(width));

        // The row's views are made once per cell; reuse only refreshes them.
        cell->contentView()->addSubview(cellImage_imageLink(entryText(path.row, "name"), entryText(path.row, "appIcon")));
        auto name = std::make_shared<Label>(Rect{55, 8, 198, 64});
        name->setFont(Font::boldSystemFont(12));
        name->setTextColor(Color::black());
        name->setBackgroundColor(Color::clear());
        cell->contentView()->addSubview(name);
        auto button = std::make_shared<Button>();
        // The button holds the controller weakly, so cells kept by the table don't keep their
        // controller alive.
        std::weak_ptr<MoreAppsViewController> weak =
            std::dynamic_pointer_cast<MoreAppsViewController>(shared_from_this());
        button->addAction(ControlEvent::TouchUpInside, [weak](View* sender) {
            if (auto self = weak.lock())
                self->moreAppsButtonAction(sender);
        });
        cell->contentView()->addSubview(button);
    }
    // Runs on new and reused cells alike. The label gets the row's name. The button is placed 65
    // points in from the current width, so a resized tablet view moves it, and it is tagged with
    // its row for moreAppsButtonAction. It shows the open image when the scheme can be opened and
    // the install image otherwise. Subviews that are neither a Label nor a Button are left alone.
    for (const auto& sub : cell->contentView()->subviews()) {
        if (auto name = std::dynamic_pointer_cast<Label>(sub)) {
            name->setText(entryText(path.row, "name"));
        } else if (auto button = std::dynamic_pointer_cast<Button>(sub)) {
            button->setFrame({width - 65, 25, 60, 29});
            button->setTag(path.row);
            button->setImage(Image::named(isAppInstall(entryText(path.row, "urlSchemes")) ? "open-button.png"
                                                                                             : "install-button.png"));
        }
    }
    return cell;
}

void MoreAppsViewController::tableView_didSelectRowAtIndexPath(TableView&, IndexPath path) { openEntry(path.row); }

void MoreAppsViewController::moreAppsButtonAction(View* button)
{
    // The tag is the row that was set when the cell was last configured.
    if (button)
        openEntry(button->tag());
}

void MoreAppsViewController::openEntry(int row)
{
    // A row outside the list, such as a negative tag or a row from a list since replaced through
    // setAppList, does nothing.
    if (row < 0 || std::size_t(row) >= appList_.size())
        return;
    const std::string scheme = entryText(row, "urlSchemes");
    // An installed app comes first: it is opened by its scheme, and the store is never asked.
    if (isAppInstall(scheme)) {
        appOpen(scheme);
        return;
    }
    // The store sheet is used only where the platform offers it and the entry has a non-empty
    // appId.
    if (StoreProductViewController::isAvailable()) {
        const std::string appId = entryText(row, "appId");
        if (!appId.empty()) {
            appDetailsOpenWithAppId(appId);
            return;
        }
        // No store id to show: the store link is all there is.
    }
    // Last resort: the entry's actionUrl, which may be empty if the element lacks one.
    ServerLink::open(entryText(row, "actionUrl"));
}

// ---- Icons, apps and the store ----

std::shared_ptr<MoreAppsIconDownloader> MoreAppsViewController::cellImage_imageLink(const std::string& name,
                                                                                    const std::string& link)
{
    auto icon = std::make_shared<MoreAppsIconDownloader>();
    // A 45-point square 3 points from the left, centred in the 80-point row (17 above, 18 below).
    // A corner radius of half its width (22.5), together with clipping, makes it a circle.
    icon->setFrame({3, 17, 45, 45});
    // The cache name is built from the app source and the row's name, so rows with the same name
    // share one cached icon.
    icon->setAppName(MoreAppsIconDownloader::iconCacheName(MoreAppsIconDownloader::IconSource::App, name));
    icon->setClipsToBounds(true);
    icon->setCornerRadius(icon->frame().width() / 2);
    icon->setBorderWidth(1.5);
    icon->setBorderColor(hex("404856"));
    icon->loadImageFromURL(link);
    return icon;
}

bool MoreAppsViewController::isAppInstall(const std::string& scheme)
{
    // Only a scheme that passes isScheme is asked about, in the form "<scheme>://".
    return isScheme(scheme) && Application::shared().canOpenURL(formatText("%@://", {scheme}));
}

void MoreAppsViewController::appOpen(const std::string& scheme)
{
    // Checked again here because this static method can be called with any text.
    if (isScheme(scheme))
        Application::shared().openURL(formatText("%@://", {scheme}));
}

void MoreAppsViewController::appDetailsOpenWithAppId(const std::string& appId)
{
    // The sheet is presented at once, without waiting for its product to load. Its delegate is
    // this controller, which dismisses it in productViewControllerDidFinish.
    auto page = std::make_shared<StoreProductViewController>();
    page->setDelegate(std::dynamic_pointer_cast<MoreAppsViewController>(shared_from_this()));
    page->loadProduct(appId, [](bool, const std::string&) {});
    presentViewController(page, true);
}

void MoreAppsViewController::productViewControllerDidFinish(StoreProductViewController& controller)
{
    // The sheet is dismissed through itself, leaving this page showing.
    controller.dismissViewController(true);
}

// Closes this page, the one presented modally.
void MoreAppsViewController::backButtonPressed(View*) { dismissViewController(true); }
