/*
 * Shows one cell view per row and keeps two lists in step: cells_ with the views and tops_ with
 * the running sum of row heights. reloadData fills cells_ from the data source, measure then
 * rebuilds tops_, and place sizes the table and its cells from it. Hit testing, scrolling and the
 * highlight all work from those same tops. Clicks are turned into rows first and reach the
 * callbacks after that.
 */
#include "Platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/ScrollView.h"

namespace vorn {

double TableViewDataSource::heightOfRow(TableView& table, int) { return table.rowHeight; }

TableView::TableView(CGRect frame) : View(frame) {}

void TableView::reloadData() {
    // Old cells wait in spare_ while the data source is asked, so its viewFor can take them back
    // through makeView. Those not taken are dropped afterwards, which means makeView finds
    // something only during a reload.
    for (auto& cell : cells_) {
        cell->removeFromSuperview();
        spare_.emplace(cell->identifier, cell);
    }
    cells_.clear();
    const int n = dataSource ? std::max(0, dataSource->numberOfRows(*this)) : 0;
    for (int row = 0; row < n; ++row) {
        auto cell = dataSource->viewFor(*this, row);
        // A blank view stands in for a missing cell, so that cells_ keeps one entry per row.
        if (!cell) cell = std::make_shared<View>();
        cells_.push_back(cell);
        addSubview(cell);
    }
    spare_.clear();
    // Clears a selection past the new end without calling selectionDidChange.
    if (selected_ >= n) selected_ = -1;
    if (clicked_ >= n) clicked_ = -1;
    measure();
    place();
}

void TableView::reloadRow(int row) {
    if (!dataSource || row < 0 || row >= numberOfRows()) return;
    auto& slot = cells_[size_t(row)];
    slot->removeFromSuperview();
    spare_.emplace(slot->identifier, slot);
    auto cell = dataSource->viewFor(*this, row);
    spare_.clear();
    slot = cell ? cell : std::make_shared<View>();
    addSubview(slot);
    // Uses the row's existing top and height, as nothing is measured again here.
    slot->setFrame(rectOfRow(row));
    setNeedsDisplay();
}

void TableView::noteHeightOfRowsChanged() {
    measure();
    place();
}

void TableView::measure() {
    // Rows of 24 and 30 give the tops 0, 24 and 54.
    tops_.assign(1, 0);
    for (int row = 0; row < numberOfRows(); ++row) {
        double h = dataSource ? dataSource->heightOfRow(*this, row) : rowHeight;
        // Written as a negation so that NaN, which fails every comparison, is caught along with
        // negative heights.
        if (!(h >= 0) || !std::isfinite(h)) h = 0;  // a broken height shows nothing rather than everything
        tops_.push_back(tops_.back() + h);
    }
}

void TableView::place() {
    const double width = frame().width();
    setFrameSize(CGSize{width, tops_.back()});
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i]->setFrame(rectOfRow(int(i)));
    setNeedsDisplay();
}

// Only the cells' frames are set again; the heights are not asked for anew.
void TableView::resizeSubviews(CGSize) {
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i]->setFrame(rectOfRow(int(i)));
}

void TableView::selectRow(int row) {
    // A row out of range counts as none and so clears the selection.
    if (row < -1 || row >= numberOfRows()) row = -1;
    if (row == selected_) return;
    selected_ = row;
    setNeedsDisplay();
    if (selectionDidChange) selectionDidChange();
}

int TableView::rowAt(CGPoint p) const {
    if (p.x < 0 || p.x > frame().width() || p.y < 0 || p.y >= tops_.back()) return -1;
    // The last row whose top is at or above the point.
    const auto it = std::upper_bound(tops_.begin(), tops_.end(), p.y);
    // Takes the row before the first top beyond the point: with tops 0, 24 and 54, y = 24 gives
    // row 1. A row of no height is passed over, since the next one shares its top.
    const int row = int(it - tops_.begin()) - 1;
    return row >= 0 && row < numberOfRows() ? row : -1;
}

CGRect TableView::rectOfRow(int row) const {
    if (row < 0 || row >= numberOfRows()) return CGRect();
    return CGRect(0, tops_[size_t(row)], frame().width(), tops_[size_t(row) + 1] - tops_[size_t(row)]);
}

View* TableView::viewAtRow(int row) const {
    return row >= 0 && row < numberOfRows() ? cells_[size_t(row)].get() : nullptr;
}

std::shared_ptr<View> TableView::makeView(const std::string& identifier) {
    auto it = spare_.find(identifier);
    if (it == spare_.end()) return nullptr;
    auto view = it->second;
    // Taken out so that one view cannot end up serving two rows.
    spare_.erase(it);
    return view;
}

void TableView::scrollRowToVisible(int row) {
    auto* scroll = dynamic_cast<ScrollView*>(superview());
    if (!scroll || row < 0 || row >= numberOfRows()) return;
    const CGRect r = rectOfRow(row);
    const CGRect visible = scroll->documentVisibleRect();
    double y = visible.minY();
    // With 100 to 200 visible, a row from 190 to 214 scrolls to 214 - 100 = 114. A row already in
    // full view leaves y as it is, and nothing scrolls.
    if (r.minY() < visible.minY() || r.height() > visible.height()) y = r.minY();
    else if (r.maxY() > visible.maxY()) y = r.maxY() - visible.height();
    if (y != visible.minY()) scroll->scrollTo(CGPoint{visible.minX(), y});
}

void TableView::mouseDown(const Event& e) {
    // Stored before any callback runs, so that they can read clickedRow.
    clicked_ = rowAt(convertFromWindow(e.locationInWindow));
    // A click below the rows selects -1, which clears the selection. A refused row leaves the
    // selection alone, yet the action still runs.
    if (clicked_ < 0 || !dataSource || dataSource->shouldSelectRow(*this, clicked_)) selectRow(clicked_);
    if (action) action();
    if (e.clickCount == 2 && clicked_ >= 0 && doubleAction) doubleAction();
}

std::shared_ptr<Menu> TableView::menuForEvent(const Event& e) {
    // A right click records its row for the menu but does not change the selection.
    clicked_ = rowAt(convertFromWindow(e.locationInWindow));
    return menu();
}

void TableView::draw(GraphicsContext& ctx, const CGRect&) {
    if (selected_ < 0 || !selectionColor) return;
    ctx.setFillColor(*selectionColor);
    ctx.fill(rectOfRow(selected_));
}

}  // namespace vorn
