/*
 * Flattens the shown part of a tree into a vector of rows, then draws, hit-tests and navigates
 * over that vector. `expandItem` and `collapseItem` splice runs of rows in and out. After rows or
 * heights change, `place` recomputes the tops, sizes the view and calls `updateCells`, which gives
 * cells to rows in view and returns the others to a pool keyed by identifier. The selection is a
 * row index, so code that shifts rows saves the selected item first and hands it to
 * `keepSelection` afterwards.
 */
#include "Platform/ui/OutlineView.h"

#include <algorithm>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/Window.h"

namespace vorn {

OutlineView::OutlineView(CGRect frame) : View(frame) {}

// Each row is pushed before its children, so an item's shown descendants form one unbroken run of
// deeper levels right after it. `parentForItem` and `collapseItem` depend on that order.
void OutlineView::appendChildren(const OutlineItem& item, int level, std::vector<Row>& out) {
    if (!dataSource) return;
    const int n = std::max(0, dataSource->numberOfChildrenOfItem(*this, item));
    for (int i = 0; i < n; ++i) {
        Row row;
        row.item = dataSource->childOfItem(*this, i, item);
        row.level = level;
        row.expandable = dataSource->isItemExpandable(*this, row.item);
        row.height = heightOf(row.item);
        const bool open = row.expandable && row.item && expanded_.count(row.item) > 0;
        // Copied because `row` is moved into `out` before the recursion needs the item.
        const OutlineItem child = row.item;
        out.push_back(std::move(row));
        if (open) appendChildren(child, level + 1, out);
    }
}

double OutlineView::heightOf(const OutlineItem& item) {
    const auto height = delegate ? delegate->heightOfRowByItem(*this, item) : std::nullopt;
    // Negative heights become 0, which keeps the tops from ever decreasing, as the binary search
    // in `rowAt` requires.
    return std::max(0.0, height.value_or(rowHeight));
}

void OutlineView::askForCell(int index) {
    Row& row = rows_[size_t(index)];
    row.cell = delegate ? delegate->viewForItem(*this, row.item) : nullptr;
    // An empty view stands in when the delegate gives none, so the row counts as having a cell and
    // `updateCells` does not ask again while it stays in view.
    if (!row.cell) row.cell = std::make_shared<View>();
    row.cell->setFrame(frameOfCellAtRow(index));
    if (row.cell->superview() != this) addSubview(row.cell);
}

CGRect OutlineView::visibleRect() const {
    for (View* v = superview(); v; v = v->superview())
        if (auto* scroll = dynamic_cast<ScrollView*>(v)) return scroll->convertRectTo(scroll->documentVisibleRect(), this);
    return bounds();
}

void OutlineView::updateCells() {
    const CGRect shown = visibleRect();
    // Both comparisons are strict, so a row that only touches an edge is out: with 0 to 100
    // showing, a row whose top is 100 gets no cell.
    auto isShown = [&](const Row& r) { return r.top < shown.maxY() && r.top + r.height > shown.minY(); };
    // Cells scrolled away go back to the pool first, so the rows coming into view reuse them.
    for (auto& row : rows_)
        if (row.cell && !isShown(row)) retire(row);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].cell && isShown(rows_[i])) askForCell(int(i));
}

void OutlineView::visibleRectDidChange() { updateCells(); }

void OutlineView::retire(Row& row) {
    if (!row.cell) return;
    // The row's own reference keeps the view alive when the superview lets go, so it can move into
    // the pool under the identifier it carries now.
    row.cell->removeFromSuperview();
    spare_.emplace(row.cell->identifier, std::move(row.cell));
    row.cell.reset();
}

void OutlineView::reloadData() {
    // Taken before the rows are cleared: the index means nothing afterwards, and this reference
    // keeps the item alive until it is looked up again.
    const OutlineItem chosen = itemAtRow(selected_);
    for (auto& row : rows_) retire(row);
    // Items that went away take their expansion with them.
    std::erase_if(expanded_, [](const std::weak_ptr<void>& item) { return item.expired(); });
    rows_.clear();
    appendChildren(nullptr, 0, rows_);
    clicked_ = -1;
    place();
    keepSelection(chosen);
}

void OutlineView::reloadRows(const std::vector<int>& which) {
    for (int r : which)
        if (r >= 0 && r < numberOfRows()) {
            // Retired first, so the delegate can get this very cell back from `makeView` when
            // `place` leads to a new request. The row's level and expandability are left as they
            // were.
            retire(rows_[size_t(r)]);
            rows_[size_t(r)].height = heightOf(rows_[size_t(r)].item);
        }
    place();
}

void OutlineView::place() {
    double top = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].top = top;
        top += rows_[i].height;
        if (rows_[i].cell) rows_[i].cell->setFrame(frameOfCellAtRow(int(i)));
    }
    // In a scroll view the outline fills at least what shows, so clicks below the rows reach it.
    double least = 0;
    for (View* v = superview(); v; v = v->superview())
        if (auto* scroll = dynamic_cast<ScrollView*>(v)) {
            least = scroll->frame().height();
            break;
        }
    // Rows totalling 60 in a scroll view 200 high give a height of 200. The cells come after this,
    // since which rows are in view depends on the final tops and size.
    setFrameSize(CGSize{frame().width(), std::max(top, least)});
    updateCells();
    setNeedsDisplay();
}

void OutlineView::tile() { place(); }

// Sets the cell frames from the rows' geometry, so a new width reaches every existing cell while
// its indentation stays. Tops and heights do not change here.
void OutlineView::resizeSubviews(CGSize) {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].cell) rows_[i].cell->setFrame(frameOfCellAtRow(int(i)));
}

void OutlineView::keepSelection(const OutlineItem& item) {
    const int row = item ? rowForItem(item) : -1;
    // Compares row numbers, not items: an item pushed from row 3 to row 5 by rows inserted above
    // it still fires `selectionDidChange`, while one that kept its row fires nothing.
    if (row == selected_) return;
    selected_ = row;
    setNeedsDisplay();
    if (selectionDidChange) selectionDidChange();
}

OutlineItem OutlineView::itemAtRow(int row) const {
    return row >= 0 && row < numberOfRows() ? rows_[size_t(row)].item : nullptr;
}

int OutlineView::rowForItem(const OutlineItem& item) const {
    if (!item) return -1;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].item == item) return int(i);
    return -1;
}

int OutlineView::levelForRow(int row) const { return row >= 0 && row < numberOfRows() ? rows_[size_t(row)].level : -1; }

OutlineItem OutlineView::parentForItem(const OutlineItem& item) const {
    const int row = rowForItem(item);
    if (row < 0) return nullptr;
    const int level = rows_[size_t(row)].level;
    // The nearest earlier row of a smaller level is the parent. With levels 0, 1, 2, 1, the search
    // from row 3 passes rows 2 and 1 and stops at row 0.
    for (int r = row - 1; r >= 0; --r)
        if (rows_[size_t(r)].level < level) return rows_[size_t(r)].item;
    return nullptr;
}

bool OutlineView::isItemExpanded(const OutlineItem& item) const { return item && expanded_.count(item) > 0; }

void OutlineView::expandItem(const OutlineItem& item) {
    const int row = rowForItem(item);
    if (row < 0 || !rows_[size_t(row)].expandable || isItemExpanded(item)) return;
    const OutlineItem chosen = itemAtRow(selected_);
    expanded_.insert(item);
    // Collected apart because `appendChildren` only adds at the end, while these rows belong
    // directly below their parent. Descendants already marked expanded come along with them.
    std::vector<Row> children;
    appendChildren(item, rows_[size_t(row)].level + 1, children);
    rows_.insert(rows_.begin() + row + 1, std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
    place();
    keepSelection(chosen);
}

void OutlineView::collapseItem(const OutlineItem& item) {
    const int row = rowForItem(item);
    if (row < 0 || !isItemExpanded(item)) return;
    const OutlineItem chosen = itemAtRow(selected_);
    expanded_.erase(item);
    const int level = rows_[size_t(row)].level;
    // Finds the end of the deeper run. With levels 0, 1, 2, 1, 0, collapsing row 0 stops at 4 and
    // removes rows 1 to 3. Their cells are retired on the way, because erasing a row alone would
    // leave its view among the subviews.
    size_t end = size_t(row) + 1;
    while (end < rows_.size() && rows_[end].level > level) retire(rows_[end++]);
    rows_.erase(rows_.begin() + row + 1, rows_.begin() + long(end));
    place();
    // A selection that was inside moves to the collapsed item, as it is what now stands for it.
    keepSelection(rowForItem(chosen) >= 0 ? chosen : (chosen ? item : nullptr));
}

void OutlineView::selectRow(int row) {
    // An index out of range clears the selection instead of being ignored.
    if (row < -1 || row >= numberOfRows()) row = -1;
    if (row == selected_) return;
    selected_ = row;
    setNeedsDisplay();
    if (selectionDidChange) selectionDidChange();
}

int OutlineView::rowAt(CGPoint p) const {
    if (p.x < 0 || p.x > frame().width() || p.y < 0) return -1;
    // Finds the first row that starts below the point, then steps back one. With tops 0, 20 and
    // 50, y = 20 finds row 2 and steps back to row 1, so a shared edge belongs to the lower row.
    // The height check at the end rejects points below the last row.
    auto it = std::upper_bound(rows_.begin(), rows_.end(), p.y, [](double y, const Row& row) { return y < row.top; });
    if (it == rows_.begin()) return -1;
    --it;
    return p.y < it->top + it->height ? int(it - rows_.begin()) : -1;
}

CGRect OutlineView::rectOfRow(int row) const {
    if (row < 0 || row >= numberOfRows()) return CGRect();
    const Row& r = rows_[size_t(row)];
    return CGRect(0, r.top, frame().width(), r.height);
}

CGRect OutlineView::frameOfCellAtRow(int row) const {
    const CGRect whole = rectOfRow(row);
    // With the default sizes a level 2 cell starts at 14 + 24 = 38. Capping x at the row's width
    // keeps the cell's width from going negative in a narrow outline.
    const double x = std::min(whole.width(), disclosureWidth + indentationPerLevel * levelForRow(std::max(row, 0)));
    return CGRect(x, whole.minY(), whole.width() - x, whole.height());
}

View* OutlineView::viewAtRow(int row, bool makeIfNecessary) {
    if (row < 0 || row >= numberOfRows()) return nullptr;
    // A row out of view gets its cell when asked to; it goes back to the pool at the next scroll.
    if (!rows_[size_t(row)].cell && makeIfNecessary) askForCell(row);
    return rows_[size_t(row)].cell.get();
}

std::shared_ptr<View> OutlineView::makeView(const std::string& identifier) {
    auto it = spare_.find(identifier);
    if (it == spare_.end()) return nullptr;
    // The reference is taken before the entry is erased, and the erasure keeps one view from being
    // handed to two rows.
    auto view = it->second;
    spare_.erase(it);
    return view;
}

void OutlineView::scrollRowToVisible(int row) {
    if (row < 0 || row >= numberOfRows()) return;
    ScrollView* scroll = nullptr;
    for (View* v = superview(); v && !scroll; v = v->superview()) scroll = dynamic_cast<ScrollView*>(v);
    if (!scroll) return;
    const CGRect r = convertRectTo(rectOfRow(row), scroll);
    const CGRect visible = scroll->documentVisibleRect();
    // Moves by just the missing amount. With 0 to 100 showing, a row from 90 to 120 scrolls by 20.
    // A row from 90 to 300 scrolls by 90, not 200, so a row taller than the view ends with its top
    // in sight.
    CGPoint offset = scroll->contentOffset();
    if (r.minY() < visible.minY()) offset.y -= visible.minY() - r.minY();
    else if (r.maxY() > visible.maxY()) offset.y += std::min(r.maxY() - visible.maxY(), r.minY() - visible.minY());
    scroll->scrollTo(offset);
}

void OutlineView::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    clicked_ = rowAt(p);
    clickedFlags_ = e.modifierFlags;
    if (clicked_ >= 0) {
        const Row& row = rows_[size_t(clicked_)];
        // At level 1 with the default sizes the strip runs from 12 up to, but not including, 26. A
        // click there returns early, so toggling neither runs the action nor selects the clicked
        // row.
        const double triangle = indentationPerLevel * row.level;
        if (row.expandable && p.x >= triangle && p.x < triangle + disclosureWidth) {
            // Held by value, because expanding or collapsing changes the vector that `row` refers
            // into.
            const OutlineItem item = row.item;
            if (isItemExpanded(item)) collapseItem(item);
            else expandItem(item);
            return;
        }
    }
    // The action may take the outline off its window (a reload, a closed drawer): it lives to the end.
    auto keep = weak_from_this().lock();
    // Selected before the action runs, so the action sees the new selection. A click below the
    // rows passes -1 and deselects.
    selectRow(clicked_);
    if (Window* w = window()) w->makeFirstResponder(this);
    if (action) action();
    // The second click of a double click runs `action` first. `clicked_` is tested again because a
    // reload inside that action resets it to -1.
    if (e.clickCount == 2 && clicked_ >= 0 && doubleAction) doubleAction();
}

void OutlineView::keyDown(const Event& e) {
    const int n = numberOfRows();
    switch (e.keyCode) {
    case KeyCode::upArrow:
    case KeyCode::downArrow:
        if (n == 0) return;
        // Without a selection, Down starts at the first row and Up at the last. With one, the
        // clamp holds the selection at either end.
        if (selected_ < 0) selectRow(e.keyCode == KeyCode::downArrow ? 0 : n - 1);
        else selectRow(std::clamp(selected_ + (e.keyCode == KeyCode::downArrow ? 1 : -1), 0, n - 1));
        scrollRowToVisible(selected_);
        return;
    case KeyCode::rightArrow:
        if (selected_ >= 0) expandItem(itemAtRow(selected_));
        return;
    case KeyCode::leftArrow: {
        const OutlineItem item = itemAtRow(selected_);
        if (!item) return;
        // An open item collapses first; it takes another Left to move on to its parent.
        if (isItemExpanded(item)) return collapseItem(item);
        if (const OutlineItem parent = parentForItem(item)) {
            selectRow(rowForItem(parent));
            scrollRowToVisible(selected_);
        }
        return;
    }
    default: View::keyDown(e);
    }
}

std::shared_ptr<Menu> OutlineView::menuForEvent(const Event& e) {
    // Recorded before the menu is returned, so whoever fills it can read `clickedRow`. The
    // selection is left alone.
    clicked_ = rowAt(convertFromWindow(e.locationInWindow));
    clickedFlags_ = e.modifierFlags;
    return menu();
}

void OutlineView::rightMouseDown(const Event& e) {
    View::rightMouseDown(e);
    // A menu its delegate left empty for this click is not shown.
    if (auto m = menu(); m && m->isOpen() && m->numberOfItems() == 0) m->close();
}

void OutlineView::draw(GraphicsContext& ctx, const CGRect& dirty) {
    if (selected_ >= 0 && selectionColor) {
        ctx.setFillColor(*selectionColor);
        ctx.fill(rectOfRow(selected_));
    }
    ctx.setFillColor(disclosureColor);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        // Skipped by the dirty area only; the cells play no part, as the outline itself paints the
        // triangles.
        if (!row.expandable || row.top > dirty.maxY() || row.top + row.height < dirty.minY()) continue;
        // ▸ collapsed, ▾ expanded, centred in the row's disclosure strip.
        const double cx = indentationPerLevel * row.level + disclosureWidth / 2, cy = row.top + row.height / 2, s = 3.5;
        // For a level 1 row with top 20 and height 20, the default sizes put the centre at x = 12
        // + 7 = 19, y = 30. The collapsed shape then spans x from 17.25 to 22.5, and the expanded
        // one x from 15.5 to 22.5.
        Path triangle;
        if (expanded_.count(row.item)) {
            triangle.moveTo(CGPoint{cx - s, cy - s / 2});
            triangle.lineTo(CGPoint{cx + s, cy - s / 2});
            triangle.lineTo(CGPoint{cx, cy + s});
        } else {
            triangle.moveTo(CGPoint{cx - s / 2, cy - s});
            triangle.lineTo(CGPoint{cx + s, cy});
            triangle.lineTo(CGPoint{cx - s / 2, cy + s});
        }
        triangle.closeSubpath();
        ctx.fill(triangle);
    }
}

}  // namespace vorn
