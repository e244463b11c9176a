// The tile's left column driven as a user would: the source switcher and its ⌘-digits, the search
// field's debounce and keys, picking rows of a search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/SearchField.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Window.h"
#include "Vorn/tiles/messages/MessagesListView.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "Vorn/tiles/messages/ReplyTextView.h"
#include "tests/Vorn/tiles/messages/MessagesTileFixture.h"

namespace vorn {
namespace {

using json = nlohmann::json;
using test::MessagesTileTest;
using test::thread;
using test::threadsAnswer;

Event command(const std::string& key, uint16_t code = 0) { return Event::key(code, key, NSEventModifierFlagCommand); }

std::vector<std::string> labels(const SegmentedControl& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.segmentCount(); ++i) out.push_back(s.label(i));
    return out;
}

json sources(const std::vector<std::pair<std::string, bool>>& list, json capabilities = json::array()) {
    json out = json::array();
    for (const auto& [id, healthy] : list) out.push_back({{"id", id}, {"healthy", healthy}});
    return {{"capabilities", capabilities}, {"sources", out}};
}

TEST_F(MessagesTileTest, SwitcherPicksSourcesByClickAndCommandDigits) {
    UserDefaults::standard().setBool("messages.seeded." + fake.line(), true);  // everything counts as unread
    const std::vector<json> list = {thread("s1", "Ann", 300, "sms"), thread("c1", "Cat", 200, "chat"),
                                    thread("k1", "Kim", 100, "slack"), thread("s2", "Sam", 90, "sms")};
    fake.answer("threads", threadsAnswer(list, sources({{"sms", true}, {"chat", true}, {"slack", true}})));
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 4; }));
    ASSERT_FALSE(tile->switcher->isHidden());
    EXPECT_EQ(labels(*tile->switcher), (std::vector<std::string>{"ALL 4", "Google 2", "Chat 1", "Slack 1"}));
    EXPECT_EQ(tile->switcher->selectedSegment(), 0);
    EXPECT_EQ(UserDefaults::standard().stringArray("messages.sources.connected"),
              (std::vector<std::string>{"chat", "slack", "sms"}));
    EXPECT_EQ(tile->list->rows()[0].preview, "GOOGLE \u00b7 hi Ann");

    // Keys reach the tile only while its window is the key window.
    EXPECT_FALSE(tile->handleKey(command("4")));
    tile->window->makeKeyAndOrderFront();
    EXPECT_TRUE(tile->handleKey(command("4")));
    EXPECT_EQ(tile->sources.picked(), "slack");
    EXPECT_EQ(UserDefaults::standard().string("messages.source"), "slack");
    ASSERT_EQ(tile->shown().size(), 1u);
    EXPECT_EQ(tile->list->rows()[0].preview, "hi Kim") << "no source prefix while a source is picked";
    EXPECT_FALSE(tile->handleKey(command("5"))) << "four segments: \u23185 passes on";
    EXPECT_FALSE(tile->handleKey(Event::key(0, "4", NSEventModifierFlagCommand | NSEventModifierFlagShift)));

    // A click on the second segment.
    tile->switcher->setSelectedSegment(1);
    tile->switcher->sendAction();
    EXPECT_EQ(tile->sources.picked(), "sms");
    EXPECT_EQ(tile->shown().size(), 2u);

    // A list whose health no longer offers the pick clears it in the tile, not in the defaults; a
    // source that was once healthy keeps its tab while it is down.
    fake.answer("threads", threadsAnswer({thread("s1", "Ann", 300, "sms"), thread("c1", "Cat", 200, "chat")},
                                         sources({{"chat", true}, {"slack", false}})));
    tile->reloadThreads({});
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 2; }));
    EXPECT_FALSE(tile->sources.picked());
    EXPECT_EQ(UserDefaults::standard().string("messages.source"), "sms");
    EXPECT_EQ(labels(*tile->switcher), (std::vector<std::string>{"ALL 2", "Chat 1", "Slack \u26a0"}));
    EXPECT_EQ(tile->switcher->toolTip(2), "Slack is down: no reason given");
    EXPECT_EQ(tile->switcher->selectedSegment(), 0);
    EXPECT_TRUE(tile->handleKey(command("1")));
    EXPECT_FALSE(UserDefaults::standard().string("messages.source")) << "picking all removes the key";

    // One source left: the switcher goes and the list lays out without it.
    fake.answer("threads", threadsAnswer({thread("c1", "Cat", 200, "chat")}, sources({{"chat", true}})));
    UserDefaults::standard().setStringArray("messages.sources.connected", {});
    tile->reloadThreads({});
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 1; }));
    EXPECT_TRUE(tile->switcher->isHidden());
    EXPECT_DOUBLE_EQ(tile->list->frame().minY(), 36);
    EXPECT_FALSE(tile->handleKey(command("1")));
}

TEST_F(MessagesTileTest, ANewTileStartsWithTheStoredSourcePick) {
    UserDefaults::standard().setString("messages.source", "chat");
    tile = std::make_shared<MessagesTile>(fake.line());
    EXPECT_EQ(tile->sources.picked(), "chat");
    EXPECT_FALSE(tile->window->isVisible());
}

TEST_F(MessagesTileTest, SearchWaitsForTheLastKeystrokeAndItsKeysMoveThroughTheRows) {
    fake.answer("threads", threadsAnswer({thread("t1", "Ann Lee", 300), thread("t2", "Bob", 200)},
                                         {{"capabilities", {"search"}}}));
    fake.answer("messages", R"({"v":1,"messages":[]})");
    fake.answer("search", R"({"v":1,"results":[{"thread":"t2","id":"m7","ts":5,"snippet":"ann said hi"},
                                               {"thread":"gone","id":"m8","ts":4,"dir":"out","snippet":"x"}]})");
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 2 && tile->searchVisible(); }));
    tile->window->makeKeyAndOrderFront();
    EXPECT_DOUBLE_EQ(tile->search->frame().minY(), 36);
    EXPECT_DOUBLE_EQ(tile->list->frame().minY(), 66);

    ASSERT_TRUE(tile->handleKey(command("k")));
    EXPECT_EQ(tile->window->firstResponder(), tile->search.get());
    tile->search->insertText("a");
    clock->advance(0.2);
    loop.drain();
    tile->search->insertText("n");
    ASSERT_TRUE(tile->results);
    EXPECT_EQ(tile->results->size(), 1u) << "names match at once";
    EXPECT_EQ(tile->list->selectedRow(), 0);
    clock->advance(0.2);
    loop.drain();
    EXPECT_EQ(runsOf("search"), 0u);
    clock->advance(0.1);
    loop.drain();
    settle("search", 1);
    EXPECT_EQ(fake.runsOf("search"), (std::vector<std::vector<std::string>>{{"search", "an", "--limit", "100"}}));
    ASSERT_TRUE(pump([&] { return tile->results && tile->results->size() == 3; }));
    EXPECT_EQ(tile->infoText(), "3 RESULTS");
    const auto rows = tile->list->rows();
    EXPECT_EQ(rows[1].title, "Bob");
    EXPECT_EQ(rows[2].title, "You \u2192 Conversation");
    EXPECT_EQ(rows[2].initials, "#");

    // Down twice and up once, clamped; Return opens the hit's conversation at that message.
    for (const char* sel : {"moveDown:", "moveDown:", "moveDown:", "moveUp:"})
        EXPECT_TRUE(tile->doCommandBySelector(*tile->search, sel));
    EXPECT_EQ(tile->list->selectedRow(), 1);
    EXPECT_TRUE(tile->doCommandBySelector(*tile->search, "insertNewline:"));
    EXPECT_EQ(tile->current, "t2");
    EXPECT_EQ(tile->pendingReveal, "m7");
    EXPECT_EQ(tile->window->firstResponder(), tile->reply.get());

    // Escape ends the search; a typed letter then replaces the selected text.
    EXPECT_TRUE(tile->doCommandBySelector(*tile->search, "cancelOperation:"));
    EXPECT_FALSE(tile->results);
    EXPECT_EQ(tile->search->stringValue(), "");
    EXPECT_EQ(tile->list->selectedRow(), 1) << "the open conversation's row";
    EXPECT_FALSE(tile->doCommandBySelector(*tile->search, "insertTab:"));
}

TEST_F(MessagesTileTest, SocketSearchRunsAtOnceAndArrowsEndIt) {
    fake.answer("threads", threadsAnswer({thread("t1", "Ann", 300), thread("t2", "Bob", 200)}));
    fake.answer("messages", R"({"v":1,"messages":[]})");
    fake.answer("search", R"({"v":1,"results":[]})");
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 2; }));
    EXPECT_FALSE(tile->searchFor("bob")) << "no search capability";
    EXPECT_TRUE(tile->search->isHidden());

    fake.answer("threads", threadsAnswer({thread("t1", "Ann", 300), thread("t2", "Bob", 200)}, {{"capabilities", {"search"}}}));
    tile->reloadThreads({});
    ASSERT_TRUE(pump([&] { return tile->searchVisible(); }));
    EXPECT_TRUE(tile->searchFor("  zed\t"));
    EXPECT_EQ(tile->search->stringValue(), "  zed\t");
    EXPECT_EQ(tile->query, "zed");
    settle("search", 1);
    ASSERT_TRUE(pump([&] { return tile->noteText == "NO MATCH"; }));
    EXPECT_EQ(tile->list->numberOfRows(), 0);

    tile->window->makeKeyAndOrderFront();
    EXPECT_TRUE(tile->handleKey(command("", KeyCode::downArrow)));
    EXPECT_EQ(tile->current, "t1");
    EXPECT_FALSE(tile->results) << "stepping ends the search";
    EXPECT_EQ(tile->search->stringValue(), "");
    EXPECT_EQ(tile->list->selectedRow(), 0);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST_F(MessagesTileTest, ReactionsShowAtOnceAndAFailureGivesTheProvidersViewBack) {
    fake.answer("threads", threadsAnswer({thread("a", "Ann", 300), thread("r", "Read only", 200, "", false)},
                                         {{"capabilities", {"reactions", "quote_reply"}}}));
    fake.answer("messages", R"({"v":1,"messages":[{"id":"m1","dir":"in","ts":5,"text":"hi",
                                  "reactions":[{"emoji":"👍","count":1}]}]})");
    fake.answer("react", "");
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 2; }));
    tile->open("a");
    ASSERT_TRUE(pump([&] { return tile->messages.size() == 1; }));
    ASSERT_TRUE(tile->threadView->onReact);
    ASSERT_TRUE(tile->threadView->onReplyTo);
    auto menu = tile->threadView->menuFor(tile->messages[0]);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->item(0)->title, "Reply to this");
    EXPECT_EQ(menu->numberOfItems(), 7u) << "reply and six emoji; nothing of mine to remove";

    tile->threadView->onReact(tile->messages[0], "\U0001F602");
    tile->threadView->onReact(tile->messages[0], "\U0001F44D");
    EXPECT_EQ(tile->pendingReactions.size(), 1u) << "the later reaction replaces the earlier";
    const auto& shown = tile->messages[0].reactions;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].emoji, "\U0001F44D");
    EXPECT_EQ(shown[0].count, 2);
    EXPECT_TRUE(shown[0].mine);
    settle("react", 2);
    // The two runs overlap, so the provider's log may hold them in either order.
    const auto runs = fake.runsOf("react");
    EXPECT_NE(std::find(runs.begin(), runs.end(), std::vector<std::string>{"react", "a", "m1", "--emoji", "\U0001F44D"}),
              runs.end());
    EXPECT_EQ(tile->threadView->menuFor(tile->messages[0])->item(7)->title, "Remove my reaction");

    // Taking it away fails: the record goes and the conversation is loaded again.
    fake.answer("react", R"({"error":"gone"})", 3);
    const size_t loads = runsOf("messages");
    tile->react(tile->messages[0], std::nullopt);
    EXPECT_TRUE(tile->messages[0].reactions[0].count == 1 && !tile->messages[0].reactions[0].mine);
    settle("react", 3);
    EXPECT_EQ(fake.runsOf("react")[2], (std::vector<std::string>{"react", "a", "m1", "--remove"}));
    ASSERT_TRUE(pump([&] { return runsOf("messages") > loads; }));
    EXPECT_TRUE(tile->pendingReactions.empty());
    EXPECT_EQ(tile->lastError.value_or("").rfind("react in thread a", 0), 0u) << tile->lastError.value_or("");

    // A read-only conversation offers neither, and a reaction there is refused with a note.
    tile->open("r");
    EXPECT_FALSE(tile->threadView->onReact);
    EXPECT_FALSE(tile->threadView->onReplyTo);
    const size_t reacts = runsOf("react");
    tile->react(tile->messages.empty() ? MessagesProvider::Message{} : tile->messages[0], "\U0001F44D");
    EXPECT_EQ(tile->noteText, "REACTIONS AREN'T SUPPORTED BY THIS PROVIDER YET");
    loop.drain();
    EXPECT_EQ(runsOf("react"), reacts);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST_F(MessagesTileTest, UploadsGoFirstAndAFailedUploadSendsNothing) {
    fake.answer("threads", threadsAnswer({thread("a", "Ann", 300, "sms")},
                                         {{"capabilities", {"upload", "send_media"}}}));
    fake.answer("messages", R"({"v":1,"messages":[]})");
    fake.answer("upload", R"({"file":"handle-1"})");
    fake.answer("send", R"({"v":1,"send_id":"s-1"})");
    fake.answer("status", R"({"v":1,"status":"delivered"})");
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 1; }));
    tile->open("a");
    for (const char* name : {"one.png", "two.mov", "three.jpg"}) {
        fake.write(name, name);
        tile->stageFile(fake.dir() + "/" + name);
    }
    tile->renderStaged();
    EXPECT_EQ(tile->stagedChips().size(), 3u);
    tile->reply->setString("pictures");
    tile->send();
    EXPECT_TRUE(tile->outbox.empty());
    settle("send", 1);
    const auto uploads = fake.runsOf("upload");
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0], (std::vector<std::string>{"upload", "--name", "one.png", "--stdin", "--thread", "a"}));
    EXPECT_EQ(uploads[2][2], "three.jpg");
    EXPECT_EQ(fake.runsOf("send")[0], (std::vector<std::string>{"send", "a", "--stdin", "--file", "handle-1", "--file",
                                                                "handle-1", "--file", "handle-1"}));

    fake.answer("upload", R"({"error":"too big"})", 1);
    fake.write("four.png", "4");
    tile->stageFile(fake.dir() + "/four.png");
    tile->reply->setString("again");
    tile->send();
    settle("upload", 4);
    ASSERT_TRUE(pump([&] { return !tile->outbox.empty(); }));
    EXPECT_EQ(runsOf("send"), 1u) << "nothing is sent after a failed upload";
    EXPECT_EQ(tile->reply->string(), "again");
    EXPECT_EQ(tile->outbox.staged().size(), 1u);
    EXPECT_EQ(tile->lastError.value_or("").rfind("upload four.png", 0), 0u) << tile->lastError.value_or("");
}

}  // namespace
}  // namespace vorn

namespace vorn::test {
namespace {

TEST(MessagesTileListPulse, TheUnreadHighlightBreathesUnlessMotionIsReduced) {
    const std::vector<std::pair<double, double>> cases = {{0, 0.14},   {0.55, 0.28}, {1.1, 0.42},
                                                          {1.65, 0.28}, {2.2, 0.14}, {3.3, 0.42}};
    for (auto [t, opacity] : cases) {
        EXPECT_NEAR(MessagesListView::unreadPulseOpacity(t, false), opacity, 1e-6) << t;
        EXPECT_EQ(MessagesListView::unreadPulseOpacity(t, true), 0.28) << t;
    }
    EXPECT_LT(MessagesListView::unreadPulseOpacity(0.2, false), 0.14 + 0.28 * 0.2) << "eased in";
}

}  // namespace
}  // namespace vorn::test
