/*
 * Builds a height model of sections (top offset, header, row and footer heights) from the data
 * source and delegate in reloadData, and sizes the content from it. layoutVisible then asks for
 * cells only for rows that intersect the bounds. Each offset change reported through
 * offsetChanged, and each bounds size change, re-runs layoutVisible. That pass first moves rows
 * that left the view into a per-identifier pool, which dequeueReusableCell draws from. visible_
 * maps index paths to the cells on screen and answers cellForRow and indexPathForCell. The
 * selection is stored as an index path and applied to cells as they appear.
 */
#include "platform/ui/TableView.h"

#include <algorithm>

namespace platform {

TableView::TableView(Rect frame) : ScrollView(frame)
{
    setBackgroundColor(Color::whiteColor());
    setAlwaysBounceVertical(true);
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> source)
{
    dataSource_ = std::move(source);
    // Only marks the table unloaded, so layoutVisible does nothing until reloadData runs again.
    loaded_ = false;
}

void TableView::setTableDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    tableDelegate_ = delegate;
    std::shared_ptr<TableViewDelegate> d = delegate.lock();
    // The same object becomes the scroll view delegate, so it also hears scroll events. The
    // static_pointer_cast requires TableViewDelegate to derive from ScrollViewDelegate.
    setDelegate(std::weak_ptr<ScrollViewDelegate>(std::static_pointer_cast<ScrollViewDelegate>(d)));
}

void TableView::setRowHeight(double h)
{
    // A negative height clamps to 0. Once the table is loaded, any change rebuilds all geometry
    // through reloadData.
    rowHeight_ = std::max(0.0, h);
    if (loaded_)
        reloadData();
}

void TableView::reloadData()
{
    // Keeps the table alive while the callbacks below run, even if one of them drops another
    // owner.
    auto self = weak_from_this().lock();
    // Iterates over a copy of the map because recycle erases entries from visible_.
    for (auto& [path, cell] : std::map(visible_))
        recycle(path);
    for (auto& s : sections_) {
        if (s.headerView)
            s.headerView->removeFromSuperview();
        if (s.footerView)
            s.footerView->removeFromSuperview();
    }
    sections_.clear();
    loaded_ = true;
    auto source = dataSource();
    auto delegate = tableDelegate();
    double y = 0;
    int count = source ? std::max(0, source->numberOfSectionsInTableView(*this)) : 0;
    for (int s = 0; s < count; ++s) {
        Section sec;
        sec.top = y;
        // A negative answer, or no delegate, means no header. Rows fall back to rowHeight_ the
        // same way: with rowHeight_ 44 and answers -1, 50 and -1, the section holds 44, 50 and 44.
        double h = delegate ? delegate->tableView_heightForHeaderInSection(*this, s) : -1;
        sec.header = h >= 0 ? h : 0;
        if (delegate)
            sec.headerView = delegate->tableView_viewForHeaderInSection(*this, s);
        // source is non-null here, since count is 0 without one.
        int rows = std::max(0, source->tableView_numberOfRowsInSection(*this, s));
        for (int r = 0; r < rows; ++r) {
            double rh = delegate ? delegate->tableView_heightForRowAtIndexPath(*this, {s, r}) : -1;
            sec.rows.push_back(rh >= 0 ? rh : rowHeight_);
        }
        double f = delegate ? delegate->tableView_heightForFooterInSection(*this, s) : -1;
        sec.footer = f >= 0 ? f : 0;
        if (delegate)
            sec.footerView = delegate->tableView_viewForFooterInSection(*this, s);
        // Sections stack directly on each other: a 20 header, two 44 rows and a 10 footer add 118
        // to y, which becomes the next section's top.
        y += sec.header;
        for (double rh : sec.rows)
            y += rh;
        y += sec.footer;
        sections_.push_back(std::move(sec));
    }
    // A selection whose row no longer exists is dropped. A selection that still fits keeps its
    // index path.
    if (selected_ && (selected_->section >= numberOfSections() || selected_->row >= numberOfRows(selected_->section)))
        selected_.reset();
    setContentSize({bounds().width(), y});
    Point max = maximumOffset();
    // Pulls the offset back within shrunken content. layoutVisible still runs afterwards, so rows
    // appear even when the offset did not move.
    if (contentOffset().y > max.y)
        setContentOffset({contentOffset().x, max.y});
    layoutVisible();
}

int TableView::numberOfRows(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    return int(sections_[std::size_t(section)].rows.size());
}

Rect TableView::rectForHeader(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = sections_[std::size_t(section)];
    return {0, s.top, bounds().width(), s.header};
}

Rect TableView::rectForRow(IndexPath path) const
{
    if (path.row < 0 || path.row >= numberOfRows(path.section))
        return {};
    const Section& s = sections_[std::size_t(path.section)];
    // Sums the heights of the earlier rows, so the cost grows with the row index.
    double y = s.top + s.header;
    for (int r = 0; r < path.row; ++r)
        y += s.rows[std::size_t(r)];
    return {0, y, bounds().width(), s.rows[std::size_t(path.row)]};
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath path) const
{
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const
{
    for (const auto& [path, c] : visible_)
        if (c.get() == cell)
            return path;
    return std::nullopt;
}

std::vector<IndexPath> TableView::visibleRows() const
{
    std::vector<IndexPath> out;
    for (const auto& [path, c] : visible_)
        out.push_back(path);
    return out;
}

std::shared_ptr<View> TableView::headerView(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return nullptr;
    return sections_[std::size_t(section)].headerView;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier)
{
    auto it = pool_.find(identifier);
    // An empty identifier never dequeues, matching recycle, which does not pool such cells. The
    // most recently pooled cell is returned first.
    if (identifier.empty() || it == pool_.end() || it->second.empty())
        return nullptr;
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    return cell;
}

void TableView::recycle(const IndexPath& path)
{
    auto it = visible_.find(path);
    if (it == visible_.end())
        return;
    auto cell = std::move(it->second);
    visible_.erase(it);
    // Clears selection and highlight so that a reused cell carries nothing from its last row;
    // layoutVisible sets the selection again when the cell is shown.
    cell->setSelected(false);
    cell->setHighlighted(false);
    cell->removeFromSuperview();
    // Cells without a reuse identifier are not kept by the table after this.
    if (!cell->reuseIdentifier().empty())
        pool_[cell->reuseIdentifier()].push_back(std::move(cell));
}

void TableView::layoutVisible()
{
    // laying_ makes a nested call return at once when a callback made during the pass changes the
    // offset or size. Nothing is laid out before the first reloadData.
    if (laying_ || !loaded_)
        return;
    laying_ = true;
    auto self = weak_from_this().lock();
    // The bounds origin is the content offset, so this is the visible area in content coordinates.
    Rect view = bounds();
    double w = view.width();
    // Rows out of view go to the pool first, so the rows coming in can reuse them.
    for (auto& [path, cell] : std::map(visible_))
        if (!rectForRow(path).intersects(view))
            recycle(path);
    auto source = dataSource();
    // Header and footer views of every section are framed and attached, not only those in view.
    for (int s = 0; s < numberOfSections(); ++s) {
        Section& sec = sections_[std::size_t(s)];
        double y = sec.top;
        if (sec.headerView) {
            sec.headerView->setFrame({0, y, w, sec.header});
            if (sec.headerView->superview() != this)
                addSubview(sec.headerView);
        }
        y += sec.header;
        for (int r = 0; r < int(sec.rows.size()); ++r) {
            Rect rowRect{0, y, w, sec.rows[std::size_t(r)]};
            y += rowRect.height();
            // A row already shown keeps its cell; only the cell's frame is refreshed.
            if (auto shown = visible_.find({s, r}); shown != visible_.end()) {
                shown->second->setFrame(rowRect);  // the table's width may have changed
                continue;
            }
            if (!rowRect.intersects(view) || !source)
                continue;
            // A dequeueReusableCell call made inside this callback can get a cell recycled earlier
            // in this pass.
            auto cell = source->tableView_cellForRowAtIndexPath(*this, {s, r});
            // A null cell leaves the row empty, and it is asked for again on the next pass.
            if (!cell)
                continue;
            cell->setFrame(rowRect);
            cell->setSelected(selected_ == IndexPath{s, r});
            // Index 0 puts cells behind the header and footer views, which addSubview places on
            // top.
            insertSubview(cell, 0);
            visible_[{s, r}] = cell;
        }
        if (sec.footerView) {
            sec.footerView->setFrame({0, y, w, sec.footer});
            if (sec.footerView->superview() != this)
                addSubview(sec.footerView);
        }
    }
    laying_ = false;
}

void TableView::offsetChanged() { layoutVisible(); }

void TableView::boundsSizeChanged(Size old)
{
    ScrollView::boundsSizeChanged(old);
    // Only a width change alters the content size; row heights are not asked for again.
    if (loaded_ && old.width != bounds().width())
        setContentSize({bounds().width(), contentSize().height});
    layoutVisible();
}

void TableView::selectRow(IndexPath path, bool, bool scrollToIt)
{
    if (path.row < 0 || path.row >= numberOfRows(path.section))
        return;
    // Only a visible old cell needs clearing; a cell that scrolled away was already reset by
    // recycle.
    if (selected_)
        if (auto old = cellForRow(*selected_))
            old->setSelected(false);
    selected_ = path;
    if (auto cell = cellForRow(path))
        cell->setSelected(true);
    if (scrollToIt)
        scrollToRow(path, false);
}

void TableView::deselectRow(IndexPath path, bool)
{
    if (selected_ != path)
        return;
    if (auto cell = cellForRow(path))
        cell->setSelected(false);
    selected_.reset();
}

void TableView::scrollToRow(IndexPath path, bool animated)
{
    Rect r = rectForRow(path);
    // An invalid path gives an empty rect, so nothing scrolls.
    if (r.height() > 0)
        scrollRectToVisible(r, animated);
}

void TableView::cellWasTapped(TableViewCell* cell)
{
    auto path = indexPathForCell(cell);
    if (!path)
        return;
    // Keeps the table alive while the delegate callback runs.
    auto self = weak_from_this().lock();
    // The selection is set before the delegate hears of the tap, so the delegate can read it or
    // clear it within the callback.
    selectRow(*path, false);
    if (auto d = tableDelegate())
        d->tableView_didSelectRowAtIndexPath(*this, *path);
}

}  // namespace platform
