// The conversation list as a table: one reused 56-point row view per conversation, a click opens its
// conversation and selects its row, a row scrolls into the list's view.
#include <gtest/gtest.h>

#include "Platform/ui/Event.h"
#include "Platform/ui/TableView.h"
#include "Vorn/tiles/messages/MessagesListView.h"
#include "tests/Vorn/tiles/messages/MessagesTileFixture.h"

namespace vorn::test {
namespace {

TEST_F(MessagesTileTest, TheListIsATableOfReusedRowsAndAClickOpensItsConversation) {
    std::vector<json> list;
    for (int i = 0; i < 14; ++i) list.push_back(thread("t" + std::to_string(i), "Person " + std::to_string(i), 1000 - i));
    fake.answer("threads", threadsAnswer(list));
    fake.answer("messages", R"({"v":1,"messages":[]})");
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 14; }));
    auto& table = *tile->list->table();
    ASSERT_EQ(table.numberOfRows(), 14);
    EXPECT_EQ(table.viewAtRow(5)->identifier, "row");
    EXPECT_EQ(table.rectOfRow(5), CGRect(0, 5 * 56, tile->list->bounds().width(), 56));
    const View* fifth = table.viewAtRow(5);
    tile->list->reloadData();
    EXPECT_EQ(table.viewAtRow(5), fifth) << "row views are reused";

    Event click;
    click.type = EventType::leftMouseDown;
    click.clickCount = 1;
    click.locationInWindow = table.convertToWindow(CGPoint{40, table.rectOfRow(3).midY()});
    table.mouseDown(click);
    EXPECT_EQ(tile->current, "t3");
    EXPECT_EQ(tile->list->selectedRow(), 3);

    // The search keys bring a row below the list's view into it.
    const double visible = tile->list->bounds().height();
    ASSERT_LT(visible, 14 * 56);
    tile->list->scrollRowToVisible(13);
    EXPECT_DOUBLE_EQ(tile->list->scrollOffset(), 14 * 56 - visible);
    tile->list->scrollRowToVisible(0);
    EXPECT_DOUBLE_EQ(tile->list->scrollOffset(), 0);
}

}  // namespace
}  // namespace vorn::test
