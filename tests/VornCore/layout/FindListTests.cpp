/*
 * Checks the selection, scrolling and height rules of FindList, which are plain functions of a row
 * count and a selected index. A selector text maps to a command, moved() turns that into a new
 * index, and firstVisible() derives the scroll position from it. The caller holds the index, so no
 * state is kept between calls.
 */
#include <gtest/gtest.h>

#include "VornCore/layout/FindList.h"

namespace vorn {
namespace {

// With 30 candidates and 15 moves down the selection is the 16th: rows 5…16 show, it at the bottom.
TEST(FindPanelList, TheSelectionStaysOnTheLastVisibleRowFromTheTwelfthOn) {
    int selected = 0;
    for (int i = 0; i < 15; ++i) selected = FindList::moved(FindList::Command::down, selected, 30);
    EXPECT_EQ(selected, 15);
    // Indexes count from 0, so selection 15 gives 15 - 11 = 4, which is row 5 to the reader.
    int first = FindList::firstVisible(30, selected);
    EXPECT_EQ(first + 1, 5);
    EXPECT_EQ(first + FindList::maxRows, 16);
    struct Case {
        int count, selected, first;
    } cases[] = {{0, 0, 0}, {5, 4, 0}, {12, 11, 0}, {13, 11, 0}, {13, 12, 1}, {30, 29, 18}, {30, 0, 0}};
    for (auto c : cases) EXPECT_EQ(FindList::firstVisible(c.count, c.selected), c.first) << c.count << "/" << c.selected;
}

TEST(FindPanelList, DownAndUpWrapAndTheTakenCommandsAreTheFour) {
    EXPECT_EQ(FindList::moved(FindList::Command::down, 29, 30), 0);
    EXPECT_EQ(FindList::moved(FindList::Command::up, 0, 30), 29);
    EXPECT_EQ(FindList::moved(FindList::Command::up, 0, 0), 0) << "an empty list keeps its selection";
    using C = FindList::Command;
    struct Case {
        const char* selector;
        std::optional<C> command;
    } cases[] = {{"moveDown:", C::down},          {"insertTab:", C::down},    {"moveUp:", C::up},
                 {"insertBacktab:", C::up},       {"insertNewline:", C::choose}, {"cancelOperation:", C::cancel},
                 {"moveLeft:", std::nullopt},     {"deleteBackward:", std::nullopt}};
    // Selectors are matched with their trailing colon, and an unlisted one yields no command.
    for (auto c : cases) EXPECT_EQ(FindList::command(c.selector), c.command) << c.selector;
}

// An empty list is as high as one row, and growth stops at twelve. The eleven rows in between add
// 376 - 90 = 286, or 26 per row.
TEST(FindPanelList, HeightsFollowTheListedRows) {
    struct Case {
        int count;
        double height;
    } cases[] = {{0, 90}, {1, 90}, {12, 376}, {13, 376}};
    for (auto c : cases) EXPECT_DOUBLE_EQ(FindList::panelHeight(c.count), c.height) << c.count;
}

}  // namespace
}  // namespace vorn
