#pragma once
// A one-column table (NSTableView in its plain, view-based style): rows whose heights the data source
// gives (the table's `rowHeight` unless it says otherwise), each a cell view asked of the data source,
// reused by identifier; one selected row at most, a click selects unless the data source refuses the
// row, a double click runs the double action; the context menu knows the row clicked. One row can be
// asked again without the others. The table sizes itself to its rows (height) and keeps its width;
// put it in a scroll view to scroll, where it scrolls a row into view.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ui/View.h"

namespace vorn {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRows(TableView& table) = 0;
    // The cell for a row; `makeView` gives back a cell of the identifier no longer shown, when any.
    virtual std::shared_ptr<View> viewFor(TableView& table, int row) = 0;
    // A row's height; the table's `rowHeight` by default.
    virtual double heightOfRow(TableView& table, int row);
    // Whether a click may select the row (selecting from code always may).
    virtual bool shouldSelectRow(TableView&, int) { return true; }
};

class TableView : public View {
public:
    explicit TableView(CGRect frame = {});
    bool isFlipped() const override { return true; }

    double rowHeight = 24;
    TableViewDataSource* dataSource = nullptr;
    // After a click on a row (selected or not, whether the row was selectable), as NSTableView's action.
    std::function<void()> action;
    std::function<void()> doubleAction;
    std::function<void()> selectionDidChange;
    // Drawn behind the selected row; none draws no highlight.
    std::optional<Color> selectionColor = Color::white(1, 0.12);

    // Asks the data source again for every row and its height; the selection is cleared when it falls
    // off the end.
    void reloadData();
    // Asks the data source again for one row's cell (its height stays); nothing for a row not shown.
    void reloadRow(int row);
    // Asks the data source again for every row's height and places the cells.
    void noteHeightOfRowsChanged();
    int numberOfRows() const { return int(cells_.size()); }
    // -1: none.
    int selectedRow() const { return selected_; }
    void selectRow(int row);
    void deselectAll() { selectRow(-1); }
    // The row the last click or right click was on, -1 below the rows.
    int clickedRow() const { return clicked_; }
    // The row at a point in the table's coordinates, -1 when none.
    int rowAt(CGPoint point) const;
    CGRect rectOfRow(int row) const;
    // The cell shown for a row, or nullptr.
    View* viewAtRow(int row) const;
    // A cell with the identifier that is not shown now, for reuse; nullptr when there is none.
    std::shared_ptr<View> makeView(const std::string& identifier);
    // In a scroll view: scrolls the least that shows the whole row (its top when it is taller).
    void scrollRowToVisible(int row);

    void mouseDown(const Event& e) override;
    std::shared_ptr<Menu> menuForEvent(const Event& e) override;
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    void resizeSubviews(CGSize oldSize) override;

private:
    void measure();
    void place();
    std::vector<std::shared_ptr<View>> cells_;
    // Each row's top; one more entry than rows, the last the total height.
    std::vector<double> tops_{0};
    std::multimap<std::string, std::shared_ptr<View>> spare_;
    int selected_ = -1;
    int clicked_ = -1;
};

}  // namespace vorn
