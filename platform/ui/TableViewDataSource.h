/*
 * Interface a table queries for its layout: the number of sections (one unless overridden), the
 * rows in each section, and the cell for each index path.
 */
#pragma once

#include <memory>

#include "platform/ui/IndexPath.h"

namespace platform {

class TableView;
class TableViewCell;

// Where a table gets its rows from.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int tableView_numberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView&, IndexPath path) = 0;
};

}  // namespace platform
