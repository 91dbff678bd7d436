#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "screens/CategoryCancelDelegate.h"
#include "screens/CategorySelectDelegate.h"

class MoreAppsIconDownloader;

// The category list: the store's active groups as sections with their active categories as rows,
// and a home entry. Modal on a phone (it closes itself after a choice), in the grid's popover on
// a tablet (the grid closes it). One interface file, "CategoryController", for both.
class CategoryController : public platform::ViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate {
public:
    static constexpr double kRowHeight = 40;
    static constexpr double kHeaderHeight = 30;
    static constexpr double kFooterHeight = 0.01;

    CategoryController();
    ~CategoryController() override;
    std::string className() const override { return "CategoryController"; }

    // The sections shown, read from the store each time a list loads its view.
    static json& categoryList();

    void viewDidLoad() override;
    void applicationBackgroundSet();
    std::shared_ptr<MoreAppsIconDownloader> cellImage_imageLink(const std::string& name, const std::string& link);
    void homeButtonPressed(platform::View* sender);
    void cancelButtonPressed(platform::View* sender);

    // Held weakly: the tablet grid keeps this list in its popover.
    void setDelegate(std::weak_ptr<CategorySelectDelegate> d) { delegate_ = std::move(d); }
    void setCancelDelegate(std::weak_ptr<CategoryCancelDelegate> d) { cancelDelegate_ = std::move(d); }
    std::shared_ptr<CategorySelectDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<CategoryCancelDelegate> cancelDelegate() const { return cancelDelegate_.lock(); }
    const std::shared_ptr<platform::TableView>& groupTableView() const { return groupTableView_; }
    const std::shared_ptr<platform::View>& topbarView() const { return topbarView_; }
    const std::shared_ptr<platform::Label>& designLabel() const { return designLabel_; }
    const std::shared_ptr<platform::Button>& cancelButton() const { return cancelButton_; }

    int numberOfSectionsInTableView(platform::TableView&) override;
    int tableView_numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> tableView_cellForRowAtIndexPath(platform::TableView& table,
                                                                             platform::IndexPath path) override;
    double tableView_heightForHeaderInSection(platform::TableView&, int) override { return kHeaderHeight; }
    double tableView_heightForFooterInSection(platform::TableView&, int) override { return kFooterHeight; }
    std::shared_ptr<platform::View> tableView_viewForHeaderInSection(platform::TableView& table, int section) override;
    void tableView_didSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath path) override;

private:
    void choose(const std::string& categoryId);
    static const json& categoriesOf(int section);

    std::shared_ptr<platform::TableView> groupTableView_;
    std::shared_ptr<platform::View> topbarView_;
    std::shared_ptr<platform::Label> designLabel_;
    std::shared_ptr<platform::Button> cancelButton_;
    std::weak_ptr<CategorySelectDelegate> delegate_;
    std::weak_ptr<CategoryCancelDelegate> cancelDelegate_;
};
