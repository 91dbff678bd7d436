#pragma once

#include <memory>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace platform {

class TableView;
class View;

// Heights, section views and selection of a table. A negative height means "not given": the
// table's row height for rows, 0 for headers and footers.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual double tableView_heightForRowAtIndexPath(TableView&, IndexPath) { return -1; }
    virtual double tableView_heightForHeaderInSection(TableView&, int) { return -1; }
    virtual double tableView_heightForFooterInSection(TableView&, int) { return -1; }
    virtual std::shared_ptr<View> tableView_viewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual std::shared_ptr<View> tableView_viewForFooterInSection(TableView&, int) { return nullptr; }
    virtual void tableView_didSelectRowAtIndexPath(TableView&, IndexPath) {}
};

}  // namespace platform
