// Where the open menus stand on a display that is too small for them: a menu that would run past the
// bottom moves up while it fits, and one taller than the display below its menu bar shows what fits
// between scroll arrows, scrolled by whole items, always with its highlighted item in sight.
#include <gtest/gtest.h>

#include "Platform/ui/DisplayPainter.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Menu.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

using DisplayPainterMenus = UiTest;

const CGRect kDisplay(0, 0, 800, 450);
const CGRect kBar(0, 0, 800, 24);

std::shared_ptr<Menu> menuOf(int items) {
    auto menu = Menu::make("tall");
    for (int i = 0; i < items; ++i) menu->addItem("item " + std::to_string(i), [](MenuItem&) {});
    return menu;
}

// The indices of the items a layout shows, top to bottom.
std::vector<size_t> shownItems(const DisplayPainter::OpenMenu& open) {
    std::vector<size_t> out;
    for (size_t i = 0; i < open.rows.size(); ++i)
        if (!open.rows[i].isEmpty()) out.push_back(i);
    return out;
}

// Everything a layout shows lies inside its menu and on the display, rows under each other between
// the arrows.
void expectWhole(const DisplayPainter::OpenMenu& open, const std::string& what) {
    EXPECT_GT(open.frame.minY(), kBar.maxY()) << what;
    EXPECT_LE(open.frame.maxY(), kDisplay.maxY()) << what;
    double y = open.scrollUp.isEmpty() ? open.frame.minY() : open.scrollUp.maxY();
    for (size_t i : shownItems(open)) {
        EXPECT_GE(open.rows[i].minY(), y) << what << ": item " << i;
        y = open.rows[i].maxY();
    }
    EXPECT_LE(y, open.scrollDown.isEmpty() ? open.frame.maxY() : open.scrollDown.minY()) << what;
}

TEST_F(DisplayPainterMenus, AMenuMovesUpToFitAndScrollsOnlyWhenTallerThanTheDisplay) {
    struct Case {
        const char* what;
        int items;
        std::optional<CGPoint> popUpAt;  // desk coordinates; none: below the menu bar
        double top;                      // where the menu's top stands
        bool scrolls;
    };
    // 22 points an item, 5 above and below.
    const Case cases[] = {
        {"a short menu below the bar", 3, std::nullopt, 25, false},
        {"a pop-up that fits where it was asked", 3, CGPoint{300, 100}, 100, false},
        {"a pop-up low on the display moves up", 10, CGPoint{300, 400}, 450 - 4 - 230, false},
        {"a pop-up nearly as tall as the room moves up to just fit", 18, CGPoint{300, 400}, 450 - 4 - 406, false},
        {"a menu taller than the room scrolls", 40, std::nullopt, 25, true},
        {"so does a pop-up, as high as menus go", 40, CGPoint{300, 400}, 25, true},
    };
    for (const Case& c : cases) {
        auto menu = menuOf(c.items);
        if (c.popUpAt) menu->popUp(nullptr, CGPoint{c.popUpAt->x, 1080 - c.popUpAt->y}, nullptr);
        else menu->open();
        auto open = DisplayPainter::openMenus(kDisplay, kBar);
        ASSERT_EQ(open.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(open[0].frame.minY(), c.top) << c.what;
        EXPECT_TRUE(open[0].scrollUp.isEmpty()) << c.what << ": nothing above at first";
        EXPECT_EQ(!open[0].scrollDown.isEmpty(), c.scrolls) << c.what;
        EXPECT_EQ(shownItems(open[0]).size() < size_t(c.items), c.scrolls) << c.what;
        EXPECT_EQ(shownItems(open[0]).front(), 0u) << c.what;
        expectWhole(open[0], c.what);
        menu->close();
    }
}

TEST_F(DisplayPainterMenus, ATallMenuScrollsByItemsWithinItsEndsAndKeepsTheHighlightInSight) {
    auto menu = menuOf(40);
    menu->open();
    auto layout = [&] { return DisplayPainter::openMenus(kDisplay, kBar).at(0); };
    const size_t fits = shownItems(layout()).size();

    // Scrolled by five: the arrow up shows, and the fifth item stands under it.
    menu->scrollItems(5);
    auto open = layout();
    EXPECT_FALSE(open.scrollUp.isEmpty());
    EXPECT_EQ(shownItems(open).front(), 5u);
    expectWhole(open, "scrolled by five");

    // Far past the end: the last item shows above no arrow, and one step back shows one item less of
    // the end, wherever the steps went before.
    menu->scrollItems(1000);
    open = layout();
    EXPECT_EQ(shownItems(open).back(), 39u);
    EXPECT_TRUE(open.scrollDown.isEmpty());
    expectWhole(open, "at the end");
    const size_t atEnd = shownItems(open).front();
    menu->scrollItems(-1);
    EXPECT_EQ(shownItems(layout()).front(), atEnd - 1);
    EXPECT_FALSE(layout().scrollDown.isEmpty());

    // Opened again it starts at the top; Up from nothing highlights the last item, which comes into
    // sight, and Up again moves the highlight without moving the items.
    menu->close();
    menu->open();
    EXPECT_EQ(shownItems(layout()).front(), 0u);
    ASSERT_TRUE(Menu::trackKey(KeyCode::upArrow));
    EXPECT_EQ(menu->highlightedIndex(), 39u);
    open = layout();
    EXPECT_EQ(shownItems(open).back(), 39u);
    const size_t first = shownItems(open).front();
    ASSERT_TRUE(Menu::trackKey(KeyCode::upArrow));
    EXPECT_EQ(shownItems(layout()).front(), first);
    // Up past the top of what shows scrolls item by item.
    for (size_t i = 0; i < fits; ++i) ASSERT_TRUE(Menu::trackKey(KeyCode::upArrow));
    open = layout();
    EXPECT_EQ(shownItems(open).front(), *menu->highlightedIndex());
    expectWhole(open, "the highlight moved up past the top");
}

}  // namespace
}  // namespace vorn::test
