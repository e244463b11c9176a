#pragma once
// An outline (NSOutlineView in its plain, view-based style): a one-column list of items, some of
// which expand to show their children indented one level further. Items are the data source's own
// objects, compared by identity; the top level is the null item. Children are asked for only when
// their parent is shown expanded. Row heights come from the delegate (rows may differ); only the rows
// in view have cell views, asked of the delegate and reused by identifier as rows scroll in and out. One selected row at most; a click
// selects and runs the action, a click on a row's disclosure triangle expands or collapses it, and
// the arrow keys move the selection (Right expands, Left collapses or goes to the parent). The
// outline sizes itself to its rows (height, at least what its scroll view shows) and keeps its
// width; put it in a scroll view to scroll.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/ui/ScrollView.h"
#include "Platform/ui/View.h"

namespace vorn {

class OutlineView;

// An item of the outline; nullptr stands for the top level.
using OutlineItem = std::shared_ptr<void>;

class OutlineViewDataSource {
public:
    virtual ~OutlineViewDataSource() = default;
    virtual int numberOfChildrenOfItem(OutlineView& outline, const OutlineItem& item) = 0;
    virtual OutlineItem childOfItem(OutlineView& outline, int index, const OutlineItem& item) = 0;
    virtual bool isItemExpandable(OutlineView& outline, const OutlineItem& item) = 0;
};

class OutlineViewDelegate {
public:
    virtual ~OutlineViewDelegate() = default;
    // The cell for an item; `OutlineView::makeView` gives back one of an identifier no longer shown.
    virtual std::shared_ptr<View> viewForItem(OutlineView& outline, const OutlineItem& item) = 0;
    // The row's height; none: the outline's `rowHeight`.
    virtual std::optional<double> heightOfRowByItem(OutlineView&, const OutlineItem&) { return std::nullopt; }
};

class OutlineView : public View, public ScrollView::DocumentTracking {
public:
    explicit OutlineView(CGRect frame = {});
    bool isFlipped() const override { return true; }

    OutlineViewDataSource* dataSource = nullptr;
    OutlineViewDelegate* delegate = nullptr;
    double rowHeight = 20;
    double indentationPerLevel = 12;
    // The strip at the leading edge of every row that holds the disclosure triangles.
    double disclosureWidth = 14;
    // A single click on a row (not on its triangle) and a double click; `clickedRow` says where.
    std::function<void()> action;
    std::function<void()> doubleAction;
    std::function<void()> selectionDidChange;
    // Drawn behind the selected row; none draws no highlight.
    std::optional<Color> selectionColor = Color::white(1, 0.12);
    Color disclosureColor = Color::white(1, 0.5);

    // Asks the data source again for every shown item and the delegate for every row's cell. Items
    // still there keep their expansion and the selection; others are gone.
    void reloadData();
    // Asks the delegate again for the cells (those in view) and heights of these rows, in place.
    void reloadRows(const std::vector<int>& rows);
    // Places the rows again and sizes the outline to them (at least the height its scroll view
    // shows): after the scroll view changed size.
    void tile();

    int numberOfRows() const { return int(rows_.size()); }
    OutlineItem itemAtRow(int row) const;
    // -1 when the item is not shown.
    int rowForItem(const OutlineItem& item) const;
    int levelForRow(int row) const;
    // The shown parent of a row's item; nullptr at the top level or when the row does not exist.
    OutlineItem parentForItem(const OutlineItem& item) const;

    // Also for an item inside a collapsed one, which keeps its expansion.
    bool isItemExpanded(const OutlineItem& item) const;
    // Shows the item's children below it (they keep the expansion they had); nothing for an item
    // that does not expand.
    void expandItem(const OutlineItem& item);
    // Hides its children; folders inside stay expanded for when it opens again.
    void collapseItem(const OutlineItem& item);

    // -1: none.
    int selectedRow() const { return selected_; }
    void selectRow(int row);
    void deselectAll() { selectRow(-1); }
    // The row the last click or right click was on, -1 when it was on no row; and the modifier keys
    // held during that click.
    int clickedRow() const { return clicked_; }
    uint64_t clickedModifierFlags() const { return clickedFlags_; }

    // The row at a point in the outline's coordinates, -1 when none.
    int rowAt(CGPoint point) const;
    CGRect rectOfRow(int row) const;
    // Where a row's cell sits: past its level's indentation and the disclosure strip.
    CGRect frameOfCellAtRow(int row) const;
    // The cell of a row in view; of one out of view only when asked to make it (nullptr otherwise,
    // and when the row does not exist).
    View* viewAtRow(int row, bool makeIfNecessary = false);
    // The part of the outline its scroll view shows (all of it without one).
    CGRect visibleRect() const;
    // A cell with the identifier that is not shown now, for reuse; nullptr when there is none.
    std::shared_ptr<View> makeView(const std::string& identifier);
    // Scrolls the enclosing scroll view, if any, the least that shows the whole row.
    void scrollRowToVisible(int row);

    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const Event& e) override;
    void keyDown(const Event& e) override;
    void rightMouseDown(const Event& e) override;
    std::shared_ptr<Menu> menuForEvent(const Event& e) override;
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    void resizeSubviews(CGSize oldSize) override;
    void visibleRectDidChange() override;

private:
    struct Row {
        OutlineItem item;
        int level = 0;
        bool expandable = false;
        double top = 0, height = 0;
        std::shared_ptr<View> cell;
    };
    // The rows of `item`'s children (and of their expanded children), at `level`.
    void appendChildren(const OutlineItem& item, int level, std::vector<Row>& out);
    double heightOf(const OutlineItem& item);
    void askForCell(int row);
    void retire(Row& row);
    // Cells for the rows in view, none for the others.
    void updateCells();
    // Tops, heights and cell frames from the first row on; the outline's own height follows.
    void place();
    void keepSelection(const OutlineItem& item);

    std::vector<Row> rows_;
    std::set<std::weak_ptr<void>, std::owner_less<std::weak_ptr<void>>> expanded_;
    std::multimap<std::string, std::shared_ptr<View>> spare_;
    int selected_ = -1;
    int clicked_ = -1;
    uint64_t clickedFlags_ = 0;
};

}  // namespace vorn
