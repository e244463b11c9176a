/*
 * Checks a table view against a small data source that records what it is asked. The table pulls
 * the row count, heights and cells from the source on reload, and the tests then read back row
 * rectangles, cell identity, selection and scroll offset. Nothing is refreshed by changing the
 * source alone: a reload or a height notice has to follow. Each source is declared before its
 * table, which holds only its address, and so outlives it.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Event.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/TableView.h"

namespace vorn {
namespace {

// Rows of the given heights (none: the table's own row height); cells reused by identifier "cell";
// odd rows refused for selection when `refuseOdd`. Counts every cell it is asked for, by row.
struct Source : TableViewDataSource {
    std::vector<double> heights;
    bool refuseOdd = false;
    // When false, heights come from the base class, while the vector's size still sets the number
    // of rows.
    bool ownHeights = true;
    std::vector<int> asked;
    int made = 0;
    int numberOfRows(TableView&) override { return int(heights.size()); }
    std::shared_ptr<View> viewFor(TableView& table, int row) override {
        asked.push_back(row);
        // A null answer means no cell is free for reuse; only then is one made and counted, so
        // `made` staying still proves reuse.
        auto cell = table.makeView("cell");
        if (!cell) {
            cell = std::make_shared<View>();
            cell->identifier = "cell";
            ++made;
        }
        return cell;
    }
    double heightOfRow(TableView& table, int row) override {
        // The index is not checked, so the table may ask only for rows below numberOfRows.
        return ownHeights ? heights[size_t(row)] : TableViewDataSource::heightOfRow(table, row);
    }
    bool shouldSelectRow(TableView&, int row) override { return !refuseOdd || row % 2 == 0; }
};

// Takes the point in the table's own coordinates and stores it in window coordinates, which is
// what a mouse event carries.
Event clickAt(const TableView& table, CGPoint p, int clicks = 1) {
    Event e;
    e.type = EventType::leftMouseDown;
    e.clickCount = clicks;
    e.locationInWindow = table.convertToWindow(p);
    return e;
}

TEST(TableViewTests, RowsTakeTheHeightsTheDataSourceGives) {
    Source source;
    source.heights = {10, 30, 0, 20};
    // The height of 5 is deliberately wrong for the rows: the reload has to replace it with 10 +
    // 30 + 0 + 20 = 60.
    TableView table(CGRect(0, 0, 200, 5));
    table.dataSource = &source;
    table.reloadData();
    EXPECT_EQ(table.frame().size, (CGSize{200, 60})) << "the table is as high as its rows";
    EXPECT_EQ(table.rectOfRow(1), CGRect(0, 10, 200, 30));
    EXPECT_EQ(table.rectOfRow(3), CGRect(0, 40, 200, 20));
    EXPECT_EQ(table.viewAtRow(1)->frame(), table.rectOfRow(1));
    EXPECT_TRUE(table.rectOfRow(4).isEmpty());
    struct Hit {
        double y;
        int row;
    };
    // A row owns its top edge but not its bottom one: 9.9 is row 0 and 10 is row 1. At 40, row 2
    // spans nothing, so row 3 is hit; 60 is past the last row and gives -1.
    for (const Hit& h : std::vector<Hit>{{0, 0}, {9.9, 0}, {10, 1}, {39.9, 1}, {40, 3}, {59.9, 3}, {60, -1}, {-1, -1}})
        EXPECT_EQ(table.rowAt(CGPoint{5, h.y}), h.row) << h.y << " (the empty row 2 is never hit)";

    source.ownHeights = false;
    table.rowHeight = 56;
    // No reload here: the notice alone must measure the rows again and move the existing cells,
    // putting row 2 at 2 × 56 = 112.
    table.noteHeightOfRowsChanged();
    EXPECT_EQ(table.rectOfRow(2), CGRect(0, 112, 200, 56)) << "the table's own height by default";
    EXPECT_EQ(table.viewAtRow(2)->frame(), table.rectOfRow(2)) << "cells follow the new heights";
}

TEST(TableViewTests, CellsAreReusedByIdentifierAndOneRowCanBeAskedAgain) {
    Source source;
    source.heights = {20, 20, 20};
    TableView table(CGRect(0, 0, 100, 0));
    table.dataSource = &source;
    table.reloadData();
    // Taken before both reloads, so the later comparison also needs the full reload to give row 1
    // the same cell back.
    const View* second = table.viewAtRow(1);
    EXPECT_EQ(source.made, 3);
    table.reloadData();
    EXPECT_EQ(source.made, 3) << "a reload reuses the cells it had";
    source.asked.clear();
    table.reloadRow(1);
    EXPECT_EQ(source.asked, (std::vector<int>{1})) << "only that row is asked";
    EXPECT_EQ(source.made, 3);
    EXPECT_EQ(table.viewAtRow(1), second) << "its own cell came back for reuse";
    EXPECT_EQ(table.viewAtRow(1)->superview(), &table);
    EXPECT_EQ(table.viewAtRow(1)->frame(), table.rectOfRow(1));
    // Still three: the replaced cell must not stay behind as an extra subview.
    EXPECT_EQ(table.subviews().size(), 3u);
    table.reloadRow(7);  // not shown: nothing
    EXPECT_EQ(source.asked.size(), 1u);
}

TEST(TableViewTests, AClickSelectsOnlyRowsTheDataSourceAllows) {
    Source source;
    source.heights = {20, 20, 20};
    source.refuseOdd = true;
    TableView table(CGRect(0, 0, 100, 0));
    table.dataSource = &source;
    table.reloadData();
    int actions = 0, doubles = 0, changes = 0;
    table.action = [&] { ++actions; };
    table.doubleAction = [&] { ++doubles; };
    table.selectionDidChange = [&] { ++changes; };
    // y 45 lies in row 2 (40 to 60), an even row, so the source allows it.
    table.mouseDown(clickAt(table, {10, 45}));
    EXPECT_EQ(table.selectedRow(), 2);
    // The second click of a double click, on row 1 (20 to 40): it runs both the action and the
    // double action, though the selection stays.
    table.mouseDown(clickAt(table, {10, 25}, 2));
    EXPECT_EQ(table.selectedRow(), 2) << "row 1 refuses selection";
    EXPECT_EQ(table.clickedRow(), 1);
    EXPECT_EQ(actions, 2) << "the action runs for every click";
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(changes, 1);
    table.selectRow(1);
    EXPECT_EQ(table.selectedRow(), 1) << "code may select any row";
}

TEST(TableViewTests, ARowScrollsIntoViewAndInsetsLeaveSpaceAroundTheRows) {
    Source source;
    source.heights = {40, 40, 40, 40, 120};
    auto scroll = std::make_shared<ScrollView>(CGRect(0, 0, 100, 100));
    auto table = std::make_shared<TableView>(CGRect(0, 0, 100, 0));
    table->dataSource = &source;
    scroll->setDocumentView(table);
    table->reloadData();
    struct Step {
        int row;
        double offset;
    };
    // Down to row 3 (120…160): its bottom at the view's bottom; row 2 (80…120) already shows; up to
    // row 1, half hidden: its top; row 4 is taller than the view: its top.
    for (const Step& s : std::vector<Step>{{3, 60}, {2, 60}, {1, 40}, {4, 160}, {9, 160}}) {
        table->scrollRowToVisible(s.row);
        EXPECT_EQ(scroll->contentOffset().y, s.offset) << s.row;
    }

    // Two short rows in a tall view, pushed to its bottom by a top inset.
    source.heights = {30, 30};
    table->reloadData();
    // The lowest offset is minus the top inset, -40; the highest is 60 of rows less 100 of view,
    // also -40, so both scrolls below end there.
    scroll->setContentInsets(EdgeInsets{40, 0, 0, 0});
    scroll->scrollTo(CGPoint{0, -1000});
    EXPECT_EQ(scroll->contentOffset().y, -40) << "the top of the space";
    scroll->scrollTo(CGPoint{0, 1000});
    EXPECT_EQ(scroll->contentOffset().y, -40) << "the rows and the inset fill the view: no scrolling";
    scroll->setContentInsets(EdgeInsets{10, 0, 60, 0});
    EXPECT_EQ(scroll->contentOffset().y, -10) << "the top stays shown as the inset changes";
    // The highest offset is now 60 + 60 - 100 = 20, and the scroll to 1000 is held to it.
    scroll->scrollTo(CGPoint{0, 1000});
    EXPECT_EQ(scroll->contentOffset().y, 20) << "60 of rows and 60 below, 100 shown";
}

}  // namespace
}  // namespace vorn
