#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class MoreAppsIconDownloader;

// The maker's other apps, as the settings request cached them: icon, name and an open or install
// button per row. A tap opens an installed app by its URL scheme, else shows its store page.
// Modal on the phone; in a 320 x 480 popover on the tablet.
class MoreAppsViewController : public platform::ViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public platform::StoreProductViewControllerDelegate {
public:
    static constexpr double kRowHeight = 80;

    MoreAppsViewController();

    std::string className() const override { return "MoreAppsViewController"; }

    const json& appList() const { return appList_; }
    void setAppList(json list) { appList_ = std::move(list); }
    const std::shared_ptr<platform::TableView>& moreAppsTableView() const { return moreAppsTableView_; }
    const std::shared_ptr<platform::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<platform::View>& topBar() const { return topBar_; }
    const std::shared_ptr<platform::Label>& companyLabel() const { return companyLabel_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int tableView_numberOfRowsInSection(platform::TableView&, int section) override;
    double tableView_heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    std::shared_ptr<platform::TableViewCell> tableView_cellForRowAtIndexPath(platform::TableView& table,
                                                                             platform::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath path) override;

    // The circular icon view of a row, showing the cached icon or loading it from `link`.
    std::shared_ptr<MoreAppsIconDownloader> cellImage_imageLink(const std::string& name, const std::string& link);
    // Whether the app of this URL scheme is on the device.
    static bool isAppInstall(const std::string& scheme);
    static void appOpen(const std::string& scheme);
    void moreAppsButtonAction(platform::View* button);
    void appDetailsOpenWithAppId(const std::string& appId);
    void productViewControllerDidFinish(platform::StoreProductViewController& controller) override;
    void backButtonPressed(platform::View* sender);

    bool prefersStatusBarHidden() const { return true; }
    bool shouldAutorotate() const { return true; }

private:
    // What a tap on a row or its button does.
    void openEntry(int row);
    std::string entryText(int row, const char* key) const;

    json appList_ = json::array();
    std::shared_ptr<platform::TableView> moreAppsTableView_;
    std::shared_ptr<platform::Button> cancelButton_;
    std::shared_ptr<platform::View> topBar_;
    std::shared_ptr<platform::Label> companyLabel_;
};
