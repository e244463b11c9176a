// The conversation view: row heights that match the bubbles and are cached by what changes them,
// the short-conversation inset, link cards in bubbles, and the sample card renderer's PNG.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Image.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Platform/ui/Event.h"
#include "Vorn/tiles/messages/LinkPreview.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using Message = MessagesProvider::Message;
using Row = MessagesProvider::ThreadRow;

Message message(std::string id, std::string text, bool mine = false) {
    Message m;
    m.id = std::move(id);
    m.text = std::move(text);
    m.ts = 1700000000;
    m.dir = mine ? Message::Direction::outbound : Message::Direction::inbound;
    return m;
}

struct MessagesThreadTest : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::shared_ptr<MessagesThread> view = std::make_shared<MessagesThread>();
    void SetUp() override {
        RunLoop::setMain(&loop);
        view->setFrame(CGRect(0, 0, 600, 400));
    }
    void TearDown() override { RunLoop::setMain(nullptr); }
};

TEST_F(MessagesThreadTest, RowHeightsFollowTheBubblesAndTheCacheKeys) {
    Message plain = message("a", "hello");
    Message reacted = message("b", "**hi** there", true);
    reacted.reactions = {{"\U0001F44D", 3, true, {}}};
    Message group = message("c", "from the group");
    group.sender = MessagesProvider::Sender{"Ann Lee", "#336699", std::nullopt, std::nullopt};
    view->items = {Row::dayRow("Today"), Row::messageRow(plain), Row::divider(), Row::messageRow(reacted),
                   Row::messageRow(group)};
    view->relayout();
    const auto& placed = view->placed();
    ASSERT_EQ(placed.size(), 5u);
    EXPECT_DOUBLE_EQ(placed[0].height, 30);
    EXPECT_DOUBLE_EQ(placed[2].height, 26);
    for (size_t i : {1u, 3u, 4u}) {
        const auto& cell = *placed[i].cell;
        const double reactions = view->items[i].message.reactions.empty() ? 0 : 24;
        EXPECT_DOUBLE_EQ(placed[i].height, cell.frames.bubble.h + 8 + reactions) << i;
    }
    // A one-line text: its height + 40.
    EXPECT_DOUBLE_EQ(placed[1].height, placed[1].cell->frames.body.h + 40);
    EXPECT_DOUBLE_EQ(placed[3].bubble.maxX(), 600 - 16) << "mine at the right";
    EXPECT_DOUBLE_EQ(placed[4].bubble.minX(), 46) << "a sender's bubble leaves room for the disc";
    const double rows = 30 + 26 + placed[1].height + placed[3].height + placed[4].height;
    EXPECT_DOUBLE_EQ(view->topInset(), 400 - rows) << "a short conversation sits at the bottom";
    EXPECT_EQ(view->cachedHeights(), 3u);

    // An edited body is measured again; a width change of 0.5 keeps the cache, 0.6 clears it.
    const double before = placed[1].height;
    view->items[1] = Row::messageRow(message("a", "hello\nand a second line"));
    view->relayout();
    EXPECT_EQ(view->cachedHeights(), 4u);
    EXPECT_GT(view->placed()[1].height, before);
    view->setFrame(CGRect(0, 0, 600.5, 400));
    view->relayout();
    EXPECT_EQ(view->cachedHeights(), 4u);
    view->setFrame(CGRect(0, 0, 601.1, 400));
    view->relayout();
    EXPECT_EQ(view->cachedHeights(), 3u);
}

TEST_F(MessagesThreadTest, RowsAreReusedRowViewsOfATableThatFollowsTheNewestMessage) {
    view->items = {Row::dayRow("Today"), Row::messageRow(message("a", "hello")), Row::divider(),
                   Row::messageRow(message("b", "mine", true))};
    view->relayout();
    auto& table = *view->table();
    ASSERT_EQ(table.numberOfRows(), 4);
    const std::vector<std::string> kinds = {"divider", "bubble", "divider", "bubble"};
    std::vector<const View*> cells;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table.viewAtRow(i)->identifier, kinds[size_t(i)]) << i;
        EXPECT_EQ(table.rectOfRow(i).height(), view->placed()[size_t(i)].height) << i;
        cells.push_back(table.viewAtRow(i));
    }
    EXPECT_DOUBLE_EQ(view->scroll()->contentOffset().y, -view->topInset()) << "the rows sit at the bottom";
    view->relayout();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(table.viewAtRow(i), cells[size_t(i)]) << "row views are reused, " << i;
    Event click;
    click.type = EventType::leftMouseDown;
    click.clickCount = 1;
    click.locationInWindow = table.convertToWindow(CGPoint{300, table.rectOfRow(1).midY()});
    table.mouseDown(click);
    EXPECT_EQ(table.selectedRow(), -1) << "rows are never selected";

    // A long conversation: the newest message at the bottom, kept there as the view shrinks; a
    // revealed message leaves the bottom.
    view->items.clear();
    for (int i = 0; i < 40; ++i) view->items.push_back(Row::messageRow(message("m" + std::to_string(i), "line " + std::to_string(i))));
    view->relayout();
    EXPECT_EQ(view->topInset(), 0);
    view->scrollToLatest();
    EXPECT_DOUBLE_EQ(view->offset() + 400, view->contentHeight());
    view->setFrame(CGRect(0, 0, 600, 200));
    view->relayout();
    EXPECT_DOUBLE_EQ(view->offset() + 200, view->contentHeight()) << "still showing the newest";
    ASSERT_TRUE(view->reveal("m3"));
    EXPECT_FALSE(view->atBottom());
    EXPECT_LT(view->offset(), view->placed()[3].y);
    EXPECT_FALSE(view->reveal("gone"));
}

TEST_F(MessagesThreadTest, CardsLandingTogetherGiveOneLayoutAndARevealedRowFlashes) {
    int asked = 0;
    view->cardFor = [&](const std::string& url) -> std::optional<URLCard::Card> {
        ++asked;
        return URLCard::Card{url, "x.io", "A page title", "", "X", ""};
    };
    view->items = {Row::messageRow(message("a", "see https://x.io/p")), Row::messageRow(message("b", "plain"))};
    view->relayout();
    const int perLayout = asked;
    ASSERT_GT(perLayout, 0);
    auto land = [](std::string link) { NotificationCenter::defaultCenter().post(LinkPreview::landed, &link); };
    land("https://y.io/elsewhere");
    loop.drain();
    EXPECT_EQ(asked, perLayout) << "a card for a link no bubble shows changes nothing";
    land("https://x.io/p");
    land("https://x.io/p");
    EXPECT_EQ(asked, perLayout) << "laid out on the next turn, not at once";
    loop.drain();
    EXPECT_EQ(asked, 2 * perLayout) << "two arrivals, one layout";

    ASSERT_TRUE(view->reveal("b"));
    loop.drain();
    auto flash = view->table()->viewAtRow(1)->layer()->animation("hit");
    ASSERT_TRUE(flash);
    EXPECT_DOUBLE_EQ(flash->duration, 1.6);
}

TEST_F(MessagesThreadTest, ABubbleShowsTheCardOfItsFirstLink) {
    std::vector<std::string> asked;
    view->cardFor = [&](const std::string& url) -> std::optional<URLCard::Card> {
        asked.push_back(url);
        return URLCard::Card{url, "x.io", "A page title", "", "X", ""};
    };
    view->items = {Row::messageRow(message("a", "look https://x.io/p and https://y.io"))};
    view->relayout();
    EXPECT_EQ(asked.front(), "https://x.io/p");
    const auto& cell = *view->placed()[0].cell;
    ASSERT_TRUE(cell.card);
    EXPECT_DOUBLE_EQ(cell.frames.card.w, 300);
    EXPECT_DOUBLE_EQ(cell.frames.card.h, BubbleLayout::cardHeight(300, false, cell.cardTitle->height()));
    EXPECT_DOUBLE_EQ(view->placed()[0].height, cell.frames.bubble.h + 8);
}

TEST_F(MessagesThreadTest, SampleRendererWritesAPngOfTheAnsweredHeight) {
    test::TempDir dir("vorn-sample");
    const std::string path = dir.path() + "/card.png";
    std::vector<double> heights;
    for (bool image : {false, true}) {
        URLCard::Card card{"https://x.io/p", "x.io", "A title that is long enough to wrap onto a second line of the card",
                           "", "", image ? "/nonexistent.png" : ""};
        auto [ok, answer] = MessagesThread::renderSample("have a look https://x.io/p", card, path, 2);
        ASSERT_TRUE(ok) << answer.dump();
        EXPECT_EQ(answer["wrote"], path);
        const double height = answer["height"].get<double>();
        auto png = Image::load(path);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->bitmap().width(), 1040);
        EXPECT_EQ(png->bitmap().height(), static_cast<int>(std::ceil(height * 2)));
        // The bubble's inbound fill shows under the text.
        const Color fill = MessagesThread::fill(false);
        const Color at = png->bitmap().pixel(40, 6);
        EXPECT_NEAR(at.red, fill.red, 0.02);
        EXPECT_NEAR(at.green, fill.green, 0.02);
        heights.push_back(height);
    }
    EXPECT_DOUBLE_EQ(heights[1] - heights[0], 180.75 - 6) << "6 in place of the picture's 180.75";
    auto [ok, answer] = MessagesThread::renderSample("x", URLCard::Card{}, dir.path() + "/missing/dir/card.png");
    EXPECT_FALSE(ok);
    EXPECT_NE(answer.get<std::string>(), "render failed");
    EXPECT_FALSE(answer.get<std::string>().empty());
}

}  // namespace
}  // namespace vorn
