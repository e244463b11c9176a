#pragma once
// A one-column table (NSTableView in its plain, view-based style): rows of one fixed height, each a
// cell view asked of the data source, reused by identifier; one selected row at most; a click
// selects, a double click runs the double action; the context menu knows the row clicked. The table
// sizes itself to its rows (height) and keeps its width; put it in a scroll view to scroll.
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
};

class TableView : public View {
public:
    explicit TableView(CGRect frame = {});
    bool isFlipped() const override { return true; }

    double rowHeight = 24;
    TableViewDataSource* dataSource = nullptr;
    std::function<void()> doubleAction;
    std::function<void()> selectionDidChange;
    // Drawn behind the selected row; none draws no highlight.
    std::optional<Color> selectionColor = Color::white(1, 0.12);

    // Asks the data source again for every row; the selection is cleared when it falls off the end.
    void reloadData();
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

    void mouseDown(const Event& e) override;
    std::shared_ptr<Menu> menuForEvent(const Event& e) override;
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    void resizeSubviews(CGSize oldSize) override;

private:
    void place();
    std::vector<std::shared_ptr<View>> cells_;
    std::multimap<std::string, std::shared_ptr<View>> spare_;
    int selected_ = -1;
    int clicked_ = -1;
};

}  // namespace vorn
