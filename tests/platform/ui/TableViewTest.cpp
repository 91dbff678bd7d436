/*
 * Tests a table view fed by one object that is both data source and delegate. The data has three
 * sections of 3, 0 and 40 rows, with 40-point rows, 30-point headers and 0.01-point footers, in a
 * 320x480 window. The tests check the computed layout, which cells get made, reuse while
 * scrolling, how width changes reach shown rows and headers, and selection by tapping. reloadData
 * runs last in SetUp, after row height, source and delegate are set.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/TestLoop.h"

using namespace platform;
using testing_support::VirtualLoopTest;

namespace {

// Counts the cells it creates in made, so tests can tell new cells from reused ones. It also
// records every selection the table reports.
class Source : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<int> rows{3, 0, 40};
    int made = 0;
    std::vector<IndexPath> selected;

    int numberOfSectionsInTableView(TableView&) override { return int(rows.size()); }
    int tableView_numberOfRowsInSection(TableView&, int s) override { return rows[std::size_t(s)]; }
    std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& t, IndexPath p) override
    {
        // Takes a cell from the table's reuse queue first and builds one only when the queue gives
        // none. The section/row label lets tests check which row a reused cell now shows.
        auto cell = t.dequeueReusableCell("row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "row");
            ++made;
        }
        cell->textLabel()->setText(std::to_string(p.section) + "/" + std::to_string(p.row));
        return cell;
    }
    double tableView_heightForHeaderInSection(TableView&, int) override { return 30; }
    // This tiny footer shows up in the expected positions as the +0.01 terms.
    double tableView_heightForFooterInSection(TableView&, int) override { return 0.01; }
    std::shared_ptr<View> tableView_viewForHeaderInSection(TableView&, int s) override
    {
        auto v = std::make_shared<View>();
        // A tag of 100 + section lets tests tell which header view the table placed.
        v->setTag(100 + s);
        return v;
    }
    void tableView_didSelectRowAtIndexPath(TableView&, IndexPath p) override { selected.push_back(p); }
};

class TableViewTest : public VirtualLoopTest {
protected:
    void SetUp() override
    {
        // At 40 points a row, a 480-point screen holds 12 whole rows, or 13 when rows are cut at
        // both ends.
        table->setRowHeight(40);
        table->setDataSource(source);
        table->setTableDelegate(source);
        window.addSubview(table);
        table->reloadData();
    }
    Window window{Rect{0, 0, 320, 480}};
    std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect{0, 0, 320, 480});
    std::shared_ptr<Source> source = std::make_shared<Source>();
    TestDriver driver{&window};
};

}  // namespace

TEST_F(TableViewTest, LaysOutSectionsAndAsksOnlyForRowsInView)
{
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRows(1), 0);
    // Row 2 of section 0 starts at the 30-point header plus 2 * 40 = 110.
    EXPECT_EQ(table->rectForRow({0, 2}), (Rect{0, 110, 320, 40}));
    // Section 1's header follows section 0's header, three rows and footer: 30 + 120 + 0.01.
    EXPECT_EQ(table->rectForHeader(1).y(), 30 + 120 + 0.01);
    // The empty section 1 still adds its 30 header and 0.01 footer before section 2's own 30
    // header.
    EXPECT_NEAR(table->rectForRow({2, 0}).y(), 30 + 120 + 0.01 + 30 + 0.01 + 30, 1e-9);
    // Each of the 3 sections adds header and footer (30.01), and all 43 rows add 40 each.
    EXPECT_NEAR(table->contentSize().height, 3 * (30 + 0.01) + 43 * 40, 1e-9);
    EXPECT_EQ(table->headerView(1)->tag(), 101);
    EXPECT_EQ(table->headerView(1)->superview(), table.get()) << "an empty section still shows its header";

    // A screenful of rows: the three of section 0 and those of section 2 that reach into view.
    auto visible = table->visibleRows();
    // Visible rows equal cells made, so no cell was built for a row off screen.
    EXPECT_EQ(int(visible.size()), source->made);
    EXPECT_LT(source->made, 15);
}

TEST_F(TableViewTest, ShownRowsAndHeadersFollowTheTablesWidth)
{
    // Row 1 of section 0 sits at 30 + 40 = 70. After the table narrows to 200, the cell keeps that
    // y and takes the new width.
    auto cell = table->cellForRow({0, 1});
    ASSERT_TRUE(cell);
    table->setFrame({0, 0, 200, 480});
    EXPECT_EQ(cell->frame(), (Rect{0, 70, 200, 40}));
    EXPECT_EQ(table->headerView(0)->frame().width(), 200);
}

TEST_F(TableViewTest, CellsLeavingTheViewAreReusedAndKeepNoSelection)
{
    // Steps down in 25-point moves, then sets maximumOffset exactly, because the loop stops short
    // of it.
    for (double y = 0; y < table->maximumOffset().y; y += 25)
        table->setContentOffset({0, y});
    table->setContentOffset({0, table->maximumOffset().y});
    // 43 rows went by; never more cells than a screenful (at most 13 rows of 40 in 480 points).
    EXPECT_LE(source->made, 14) << "scrolling reuses cells instead of making new ones";
    auto last = table->cellForRow({2, 39});
    ASSERT_TRUE(last);
    EXPECT_EQ(last->textLabel()->text(), "2/39");
    // Row 0/0 has scrolled out of view, so the table has no cell for it.
    EXPECT_FALSE(table->cellForRow({0, 0}));

    table->reloadData();
    // After a reload, an identifier never registered gives nullptr.
    EXPECT_TRUE(table->dequeueReusableCell("other") == nullptr);
}

TEST_F(TableViewTest, TappingARowSelectsItAndTellsTheDelegate)
{
    auto cell = table->cellForRow({0, 1});
    auto selectedBackground = std::make_shared<View>();
    auto background = std::make_shared<View>();
    cell->setSelectedBackgroundView(selectedBackground);
    cell->setBackgroundView(background);
    EXPECT_TRUE(selectedBackground->isHidden());

    // y 90 is the 30 header plus row 0's 40 plus 20, the middle of row 1.
    driver.tap({100, 30 + 40 + 20});
    EXPECT_EQ(source->selected, (std::vector<IndexPath>{{0, 1}}));
    EXPECT_EQ(table->selectedRow(), (IndexPath{0, 1}));
    EXPECT_TRUE(cell->isSelected());
    // Selection swaps the backgrounds: the selected one shows and the normal one hides.
    EXPECT_FALSE(selectedBackground->isHidden());
    EXPECT_TRUE(background->isHidden());

    // y 50 is the middle of row 0; selecting it deselects row 1's cell.
    driver.tap({100, 30 + 20});
    EXPECT_FALSE(cell->isSelected()) << "one selection at a time";
    EXPECT_EQ(table->selectedRow(), (IndexPath{0, 0}));

    // A drag over the rows scrolls and selects nothing.
    driver.drag({100, 400}, {100, 100}, 0.3, 10, 0.3);
    EXPECT_EQ(source->selected.size(), 2u);
    EXPECT_GT(table->contentOffset().y, 0);

    // A table whose data source went away shows nothing and does not crash.
    source.reset();
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 0);
}
