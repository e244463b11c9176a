// The kit's outline: children asked for only when shown, expansion kept by item identity, rows of
// the heights the delegate gives, cells reused by identifier, the selection following its item,
// scrolling a row into view, clicks on rows and triangles, the arrow keys and the context menu.
#include <gtest/gtest.h>

#include <map>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/OutlineView.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/Window.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

// One node of the test tree. The outline is handed shared pointers to these, so two nodes with the
// same name are still different items.
struct Item {
    std::string name;
    std::vector<std::shared_ptr<Item>> children;
    // What isItemExpandable answers. It is stored rather than worked out from children, so a
    // folder without children can exist too.
    bool folder = false;
    bool tall = false;
};

// Builds a node. It becomes a folder when the caller says so or passes children: item("docs",
// {item("a.md")}) is a folder, item("README.md") is a leaf. The flag must be set before children
// is moved from, or the parameter could already be empty when it is looked at.
std::shared_ptr<Item> item(std::string name, std::vector<std::shared_ptr<Item>> children = {}, bool folder = false) {
    auto i = std::make_shared<Item>();
    i->name = std::move(name);
    i->folder = folder || !i->children.empty() || !children.empty();
    i->children = std::move(children);
    return i;
}

// A tree of named items; records whose children were asked for and how many cells it made.
class Tree : public OutlineViewDataSource, public OutlineViewDelegate {
public:
    std::vector<std::shared_ptr<Item>> top;
    // Counts the calls to numberOfChildrenOfItem by item name, with "<top>" standing for the null
    // root item.
    std::map<std::string, int> asked;
    // Goes up only when makeView had no cell to give back, so an unchanged count across an
    // operation proves that existing cells were reused.
    int made = 0;

    // Turns the opaque item back into its node. The item must not be null; kids checks for that
    // first, and the other callbacks are only meaningful for real rows.
    static Item& of(const OutlineItem& it) { return *std::static_pointer_cast<Item>(it); }
    // A null item means the root, whose children are the top list. Both the count and the child
    // lookup go through here, so they cannot disagree.
    const std::vector<std::shared_ptr<Item>>& kids(const OutlineItem& it) { return it ? of(it).children : top; }

    int numberOfChildrenOfItem(OutlineView&, const OutlineItem& it) override {
        ++asked[it ? of(it).name : "<top>"];
        return int(kids(it).size());
    }
    // The checked at() throws on a bad index, so an outline asking past the count it was given
    // fails the test instead of reading stray memory.
    OutlineItem childOfItem(OutlineView&, int index, const OutlineItem& it) override { return kids(it).at(size_t(index)); }
    bool isItemExpandable(OutlineView&, const OutlineItem& it) override { return of(it).folder; }
    std::shared_ptr<View> viewForItem(OutlineView& outline, const OutlineItem& it) override {
        auto cell = outline.makeView("cell");
        // The identifier set on a new cell is what lets a later makeView("cell") find it again;
        // without it each request would build another cell and the reuse tests would fail.
        if (!cell) {
            cell = std::make_shared<View>();
            cell->identifier = "cell";
            ++made;
        }
        cell->setAlphaValue(0.5);  // something a reload sets afresh
        return cell;
    }
    std::optional<double> heightOfRowByItem(OutlineView&, const OutlineItem& it) override {
        // No value leaves the height to the outline's own default, which the tests below see as 20
        // points.
        if (of(it).tall) return 34.0;
        return std::nullopt;
    }
};

class OutlineViewTest : public UiTest {
protected:
    // The frame starts with height 0 because the outline sets its own height from its rows. The
    // source and delegate are in place before reloadData, which reads the top level through them.
    // At first three collapsed or leaf rows show: src, docs and README.md.
    OutlineViewTest() {
        tree.top = {item("src", {item("deep", {item("x.c")}), item("main.c")}), item("docs", {item("a.md")}), item("README.md")};
        outline = std::make_shared<OutlineView>(CGRect(0, 0, 200, 0));
        outline->dataSource = &tree;
        outline->delegate = &tree;
        outline->reloadData();
    }
    // Lists the visible rows in order, with two spaces per level, so one comparison checks names,
    // order and nesting together: x.c inside deep inside src reads "    x.c".
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (int r = 0; r < outline->numberOfRows(); ++r)
            out.push_back(std::string(size_t(outline->levelForRow(r)) * 2, ' ') + Tree::of(outline->itemAtRow(r)).name);
        return out;
    }
    // Searches the visible rows only. An item inside a collapsed folder gives null, so a test has
    // to expand src before it can name deep.
    OutlineItem named(const std::string& name) const {
        for (int r = 0; r < outline->numberOfRows(); ++r)
            if (Tree::of(outline->itemAtRow(r)).name == name) return outline->itemAtRow(r);
        return nullptr;
    }
    // Declared before the outline so that it is destroyed after it: the outline is given plain
    // pointers to the tree as its source and delegate.
    Tree tree;
    std::shared_ptr<OutlineView> outline;
};

TEST_F(OutlineViewTest, ChildrenAreAskedForWhenShownAndExpansionFollowsTheItems) {
    EXPECT_EQ(shown(), (std::vector<std::string>{"src", "docs", "README.md"}));
    // count() is used because operator[] would insert an entry for src and change the record being
    // checked.
    EXPECT_EQ(tree.asked.count("src"), 0u) << "a collapsed folder is not listed";
    // The order matters: deep only becomes a row, and so only becomes findable by name, once src
    // is open.
    outline->expandItem(named("src"));
    outline->expandItem(named("deep"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"src", "  deep", "    x.c", "  main.c", "docs", "README.md"}));
    outline->expandItem(named("README.md"));
    EXPECT_EQ(outline->numberOfRows(), 6) << "a leaf does not expand";

    // Collapsing hides the children; the folder inside stays expanded for the next time.
    outline->collapseItem(named("src"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"src", "docs", "README.md"}));
    outline->expandItem(named("src"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"src", "  deep", "    x.c", "  main.c", "docs", "README.md"}));
    EXPECT_TRUE(outline->isItemExpanded(named("deep")));
    EXPECT_EQ(outline->parentForItem(named("x.c")), named("deep"));
    EXPECT_EQ(outline->parentForItem(named("src")), nullptr);

    // A reload keeps what is still there as it was; an item replaced by another comes back collapsed.
    outline->reloadData();
    EXPECT_EQ(outline->numberOfRows(), 6);
    // The new node has the old name but is another object. Had expansion been matched by name,
    // main.c would show beneath it.
    tree.top[0] = item("src", {item("main.c")});
    outline->reloadData();
    EXPECT_EQ(shown(), (std::vector<std::string>{"src", "docs", "README.md"}));
}

TEST_F(OutlineViewTest, RowsTakeTheDelegatesHeightsAndCellsSitPastTheirIndentation) {
    // The height is asked for again only with a reload, so the flag is set before reloadData
    // below.
    tree.top[1]->tall = true;
    outline->expandItem(named("src"));
    outline->reloadData();
    // src 20, deep 20, main.c 20, docs 34, README.md 20.
    struct Case { double y; int row; };
    // A row owns its top edge but not its bottom one: y 20 already belongs to row 1. The tall row
    // 3 runs from 60 up to, not including, 94, and 114 is past the last row, hence -1.
    for (auto [y, row] : std::vector<Case>{{0, 0}, {19.9, 0}, {20, 1}, {59.9, 2}, {60, 3}, {93.9, 3}, {94, 4}, {113.9, 4}, {114, -1}})
        EXPECT_EQ(outline->rowAt(CGPoint{10, y}), row) << y;
    EXPECT_EQ(outline->frame().height(), 114);
    EXPECT_EQ(outline->rectOfRow(3), CGRect(0, 60, 200, 34));
    // The cell's left edge is 14 points for the triangle strip plus 12 for each level, so at level
    // 1 it starts at 26 and keeps 174 of the 200 points. The row's own rectangle still spans the
    // full width.
    EXPECT_EQ(outline->viewAtRow(1)->frame(), CGRect(14 + 12, 20, 200 - 26, 20)) << "one level in, past the triangle strip";
    outline->setFrameSize(CGSize{300, outline->frame().height()});
    EXPECT_EQ(outline->viewAtRow(0)->frame().width(), 300 - 14) << "cells follow the outline's width";
}

TEST_F(OutlineViewTest, CellsAreReusedAndReloadedRowsAskAgain) {
    outline->expandItem(named("src"));
    // Taken after the expansion, so that the cells made for the new rows are not mistaken for
    // cells made by the reload.
    const int before = tree.made;
    View* first = outline->viewAtRow(0);
    outline->reloadData();
    EXPECT_EQ(tree.made, before) << "a reload reuses the cells it had";
    // Alpha serves as a marker: viewForItem sets 0.5, so a cell still at 1 has not been through
    // the delegate since this line.
    first->setAlphaValue(1);
    View* last = outline->viewAtRow(4);
    last->setAlphaValue(1);
    outline->reloadRows({4});
    EXPECT_EQ(outline->viewAtRow(4)->alphaValue(), 0.5) << "the reloaded row was asked again";
    EXPECT_EQ(first->alphaValue(), 1) << "the others were left alone";
    // Row numbers out of range are ignored rather than treated as an error; the five rows stay as
    // they were.
    outline->reloadRows({-1, 99});
    EXPECT_EQ(outline->numberOfRows(), 5);
}

TEST_F(OutlineViewTest, TheSelectionFollowsItsItemAndScrollsIntoView) {
    int changes = 0;
    outline->selectionDidChange = [&] { ++changes; };
    outline->selectRow(outline->rowForItem(named("docs")));
    EXPECT_EQ(outline->selectedRow(), 1);
    outline->expandItem(named("src"));
    EXPECT_EQ(outline->selectedRow(), 3) << "rows added above move the selected row with its item";
    outline->expandItem(named("deep"));
    outline->selectRow(outline->rowForItem(named("x.c")));
    outline->collapseItem(named("src"));
    EXPECT_EQ(outline->selectedRow(), 0) << "a selection hidden by a collapse goes to the collapsed item";
    // A row number past the end clears the selection, and this counts as a change as well.
    outline->selectRow(42);
    EXPECT_EQ(outline->selectedRow(), -1);
    // The six are the three selectRow calls, the two expansions that moved docs from row 1 to 3
    // and then from 3 to 4, and the collapse that handed the selection to src. A changed row
    // number is thus reported even when the selected item is the same.
    EXPECT_EQ(changes, 6);

    auto scroll = std::make_shared<ScrollView>(CGRect(0, 0, 200, 50));
    scroll->setDocumentView(outline);
    // deep was never collapsed itself, so reopening src brings x.c back too. With docs open that
    // makes seven rows of 20 points, 140 in all.
    outline->expandItem(named("src"));
    outline->expandItem(named("docs"));
    ASSERT_EQ(outline->numberOfRows(), 7);
    // The bottom edge at 140 less the 50 visible points gives the offset 90.
    outline->scrollRowToVisible(6);  // rows 120…140: the least scroll shows it at the bottom
    EXPECT_EQ(scroll->contentOffset().y, 90);
    outline->scrollRowToVisible(6);
    EXPECT_EQ(scroll->contentOffset().y, 90) << "a visible row does not move";
    // Row 1 starts at 20, above the visible part, so this time its top edge is lined up with the
    // top of the view.
    outline->scrollRowToVisible(1);
    EXPECT_EQ(scroll->contentOffset().y, 20);
}

TEST_F(OutlineViewTest, OnlyTheRowsInViewHaveCellsAndScrollingReusesThem) {
    outline->expandItem(named("src"));
    outline->expandItem(named("deep"));
    outline->expandItem(named("docs"));
    auto scroll = std::make_shared<ScrollView>(CGRect(0, 0, 200, 50));
    scroll->setDocumentView(outline);
    // Lays the rows out again now that the scroll view limits what is visible; before it was
    // attached there was no such limit.
    outline->tile();
    ASSERT_EQ(outline->numberOfRows(), 7);
    // Collects the rows that have a cell right now. viewAtRow without its second argument only
    // looks, so the probe does not create the cells it is counting.
    auto live = [&] {
        std::vector<int> rows;
        for (int r = 0; r < outline->numberOfRows(); ++r)
            if (outline->viewAtRow(r)) rows.push_back(r);
        return rows;
    };
    EXPECT_EQ(live(), (std::vector<int>{0, 1, 2})) << "rows 0…60 in a 50-point view";
    const int made = tree.made;
    // The view now covers 90 to 140. Row 4 spans 80 to 100 and is partly visible, so it needs a
    // cell as well.
    scroll->scrollTo(CGPoint{0, 90});
    EXPECT_EQ(live(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(tree.made, made) << "the rows scrolled in took the cells of those scrolled out";
    EXPECT_EQ(outline->viewAtRow(4)->frame().minY(), 80);
    ASSERT_TRUE(outline->viewAtRow(0, true)) << "a row out of view gets a cell when one is asked for";
    // Row 0 had just been given a cell on request; the list afterwards shows that reloading it out
    // of view does not leave it one.
    outline->reloadRows({0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(live(), (std::vector<int>{4, 5, 6})) << "a reload asks only for the rows in view";
}

TEST_F(OutlineViewTest, ClicksTrianglesKeysAndTheContextMenu) {
    // The window sits at the desk's top left corner, so an event's y is the same as the y in the
    // unscrolled outline: 10 is row 0, 30 is row 1, 70 is row 3.
    auto window = std::make_unique<Window>(appKitRectFromDesk(CGRect(0, 0, 200, 200), 1080), WindowStyle::borderless);
    auto content = std::make_shared<RecordingView>(CGRect(), true);
    window->setContentView(content);
    auto scroll = std::make_shared<ScrollView>(CGRect(0, 0, 200, 200));
    content->addSubview(scroll);
    scroll->setDocumentView(outline);
    outline->tile();
    // The three rows need only 60 points. The extra height is what lets a click at y 190 reach the
    // outline and report no row.
    EXPECT_EQ(outline->frame().height(), 200) << "the outline fills what its scroll view shows";
    window->orderFront();
    std::vector<std::pair<int, bool>> actions;
    outline->action = [&] {
        actions.push_back({outline->clickedRow(), (outline->clickedModifierFlags() & NSEventModifierFlagOption) != 0});
    };

    // The triangle strip of a folder row expands and collapses it without the action.
    app().sendEvent(at(EventType::leftMouseDown, 7, 10));
    EXPECT_EQ(shown(), (std::vector<std::string>{"src", "  deep", "  main.c", "docs", "README.md"}));
    app().sendEvent(at(EventType::leftMouseDown, 12 + 7, 30));
    EXPECT_TRUE(outline->isItemExpanded(named("deep")));
    EXPECT_TRUE(actions.empty());
    // A click on the row itself (its cell) selects it and runs the action, Option included.
    app().sendEvent(Event::mouse(EventType::leftMouseDown, CGPoint{100, 70}, 1, NSEventModifierFlagOption));
    EXPECT_EQ(outline->selectedRow(), 3);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], (std::pair<int, bool>{3, true}));
    app().sendEvent(at(EventType::leftMouseDown, 100, 190));
    EXPECT_EQ(actions.back().first, -1) << "below the rows: no row";

    // Keys: Up and Down stop at the ends; Right expands; Left collapses, then goes to the parent.
    outline->selectRow(0);
    outline->keyDown(Event::key(KeyCode::upArrow, ""));
    EXPECT_EQ(outline->selectedRow(), 0);
    outline->collapseItem(named("src"));
    outline->keyDown(Event::key(KeyCode::rightArrow, ""));
    EXPECT_TRUE(outline->isItemExpanded(named("src")));
    // From src two steps down lead over deep to x.c, because deep was still expanded when src was
    // reopened.
    outline->keyDown(Event::key(KeyCode::downArrow, ""));
    outline->keyDown(Event::key(KeyCode::downArrow, ""));
    EXPECT_EQ(Tree::of(outline->itemAtRow(outline->selectedRow())).name, "x.c");
    // x.c is a leaf and has nothing to collapse, so Left moves to its parent. The next Left finds
    // deep expanded and collapses it, leaving five rows.
    outline->keyDown(Event::key(KeyCode::leftArrow, ""));
    EXPECT_EQ(Tree::of(outline->itemAtRow(outline->selectedRow())).name, "deep");
    outline->keyDown(Event::key(KeyCode::leftArrow, ""));
    EXPECT_FALSE(outline->isItemExpanded(named("deep")));
    for (int i = 0; i < 10; ++i) outline->keyDown(Event::key(KeyCode::downArrow, ""));
    EXPECT_EQ(outline->selectedRow(), outline->numberOfRows() - 1);

    // The context menu knows the row it was opened on; one its delegate left empty does not show.
    struct Filler : MenuDelegate {
        OutlineView* outline = nullptr;
        void menuNeedsUpdate(Menu& m) override {
            m.removeAllItems();
            if (outline->clickedRow() >= 0) m.addItem("Row " + std::to_string(outline->clickedRow()));
        }
    } filler;
    filler.outline = outline.get();
    auto menu = Menu::make();
    menu->delegate = &filler;
    outline->setMenu(menu);
    app().sendEvent(at(EventType::rightMouseDown, 100, 30));
    EXPECT_TRUE(menu->isOpen());
    EXPECT_TRUE(menu->itemWithTitle("Row 1"));
    // Closed first so that the isOpen check after the second click speaks for that click alone.
    menu->close();
    app().sendEvent(at(EventType::rightMouseDown, 100, 190));
    EXPECT_FALSE(menu->isOpen());
    // The filler is local to this test while the outline, which was given the menu, belongs to the
    // fixture, so the pointer to the filler is dropped before it dangles.
    menu->delegate = nullptr;
}

}  // namespace
}  // namespace vorn::test
