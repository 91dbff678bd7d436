#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace platform {

// A plain list of sections of rows. Cells are asked for only when their row comes into view;
// cells that leave the view go to a pool by reuse identifier, from which the data source takes
// them back (dequeueReusableCell). A tapped row becomes the selection and the delegate hears of
// it; the selection stays until another row is chosen or it is cleared.
class TableView : public ScrollView {
public:
    explicit TableView(Rect frame = {});

    std::string className() const override { return "TableView"; }

    // Neither is kept alive by the table.
    void setDataSource(std::weak_ptr<TableViewDataSource> source);
    void setTableDelegate(std::weak_ptr<TableViewDelegate> delegate);
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h);

    // Asks the data source and delegate again and shows the rows in view.
    void reloadData();
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);

    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRows(int section) const;
    Rect rectForRow(IndexPath path) const;
    Rect rectForHeader(int section) const;
    // The cell shown for a row; null when the row is not in view.
    std::shared_ptr<TableViewCell> cellForRow(IndexPath path) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::vector<IndexPath> visibleRows() const;
    std::shared_ptr<View> headerView(int section) const;

    std::optional<IndexPath> selectedRow() const { return selected_; }
    void selectRow(IndexPath path, bool animated, bool scrollToIt = false);
    void deselectRow(IndexPath path, bool animated);
    void scrollToRow(IndexPath path, bool animated);

    // Called by a cell the user tapped.
    void cellWasTapped(TableViewCell* cell);

protected:
    void offsetChanged() override;
    void boundsSizeChanged(Size old) override;

private:
    struct Section {
        double top = 0;
        double header = 0;
        double footer = 0;
        std::vector<double> rows;  // heights
        std::shared_ptr<View> headerView;
        std::shared_ptr<View> footerView;
    };
    void layoutVisible();
    void recycle(const IndexPath& path);

    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    double rowHeight_ = 44;
    std::vector<Section> sections_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::optional<IndexPath> selected_;
    bool loaded_ = false;
    bool laying_ = false;
};

}  // namespace platform
