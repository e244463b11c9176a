// The Messages tile without a desk: the stand-in provider through the real shell, the main loop on a
// manual clock, a temporary HOME.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/SystemBeep.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/tiles/messages/ReplyTextView.h"
#include "VornCore/messages/MessagesTileLayout.h"
#include "tests/Vorn/tiles/messages/MessagesTileFixture.h"

namespace vorn {
namespace {

using json = nlohmann::json;
using test::MessagesTileTest;
using test::thread;
using test::threadsAnswer;

TEST_F(MessagesTileTest, FirstLoadSeedsOnceThenEventsReportNewlyUnread) {
    fake.answer("threads", threadsAnswer({thread("a", "Ann", 100), thread("b", "Bob", 90)}));
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 2; }));
    EXPECT_EQ(tile->unreadCount(), 0) << "a new provider starts with nothing unread";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (std::pair<int, std::vector<std::string>>{0, {}}));
    EXPECT_TRUE(UserDefaults::standard().boolFor("messages.seeded." + fake.line(), false));

    fake.answer("threads", threadsAnswer({thread("b", "Bob", 200), thread("a", "Ann", 100)}));
    ASSERT_TRUE(pump([&] { return runsOf("subscribe") == 1; }));
    fake.emit(R"({"v":1,"event":"new_message","thread":"b"})" "\n");
    ASSERT_TRUE(pump([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[1], (std::pair<int, std::vector<std::string>>{1, {"Bob"}}));
    EXPECT_EQ(tile->unreadCount(), 1);
    EXPECT_EQ(tile->summary()[0], json({{"id", "b"}, {"name", "Bob"}, {"last_ts", 200.0}, {"unread", true},
                                         {"can_reply", true}, {"is_group", false}}));

    // The same unread set again calls nothing.
    fake.emit(R"({"v":1,"event":"new_message","thread":"b"})" "\n");
    settle("threads", 3);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(MessagesTileTest, ASourceRestrictedReloadKeepsTheOtherSources) {
    const json status = {{"capabilities", {"seen"}}, {"sources", {{{"id", "sms"}, {"healthy", true}}, {{"id", "chat"}, {"healthy", true}}}}};
    fake.answer("threads", threadsAnswer({thread("sms/1", "Ann", 100, "sms"), thread("chat/2", "Cat", 90, "chat")}, status));
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 2; }));
    // The provider answers only the asked source.
    fake.answer("threads", threadsAnswer({thread("sms/1", "Ann", 300, "sms")}, status));
    ASSERT_TRUE(pump([&] { return runsOf("subscribe") == 1; }));
    fake.emit(R"({"v":1,"event":"new_message","thread":"sms/1"})" "\n");
    settle("threads", 2);
    EXPECT_EQ(fake.runsOf("threads").back(), (std::vector<std::string>{"threads", "--source", "sms"}));
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 2 && tile->threads[0].lastTS == 300; }));
    EXPECT_EQ(tile->threads[1].id, "chat/2");
    EXPECT_EQ(tile->unreadCount(), 1) << "the chat conversation did not come back as unread";
}

TEST_F(MessagesTileTest, SeenIsToldOnlyWhileTheWindowIsVisible) {
    fake.answer("threads", threadsAnswer({thread("a", "Ann", 1700000000.5)}, {{"capabilities", {"seen"}}}));
    fake.answer("messages", R"({"v":1,"messages":[{"id":"m1","dir":"in","ts":1700000000.5,"text":"hello"}]})");
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 1; }));
    tile->open("a");
    settle("messages", 1);
    ASSERT_TRUE(pump([&] { return tile->messages.size() == 1; }));
    EXPECT_EQ(runsOf("seen"), 0u) << "a hidden tile tells no sender it was read";

    tile->window->makeKeyAndOrderFront();
    tile->cameOnDesk();
    ASSERT_TRUE(pump([&] { return runsOf("seen") >= 1; }));
    EXPECT_EQ(fake.runsOf("seen")[0], (std::vector<std::string>{"seen", "a", "1700000000.500000"}));
}

TEST_F(MessagesTileTest, SendingShowsPendingPollsAndSettles) {
    fake.answer("threads", threadsAnswer({thread("a", "Ann", 100)}));
    fake.answer("messages", R"({"v":1,"messages":[]})");
    fake.answer("send", R"({"v":1,"send_id":"s-1"})");
    fake.answer("status", R"({"v":1,"status":"pending"})");
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 1; }));
    tile->open("a");
    tile->reply->setString("  see you at 8; $(rm -rf x) \n");
    tile->send();
    EXPECT_EQ(tile->reply->string(), "");
    ASSERT_EQ(tile->pending.size(), 1u);
    EXPECT_EQ(tile->threadView->messageCount, 1) << "the pending bubble shows at once";
    settle("send", 1);
    EXPECT_EQ(fake.runsOf("send")[0], (std::vector<std::string>{"send", "a", "--stdin"}));
    EXPECT_EQ(fake.input(0), "see you at 8; $(rm -rf x)");
    ASSERT_TRUE(pump([&] { return tile->pending.find("s-1") != nullptr; }));

    // Time moves in small steps until the next poll has been asked.
    auto untilPoll = [&](size_t n) {
        return pump([&] {
            clock->advance(0.25);
            loop.drain();
            return runsOf("status") >= n;
        });
    };
    for (size_t i = 1; i <= 3; ++i) ASSERT_TRUE(untilPoll(i));
    fake.answer("status", R"({"v":1,"status":"failed","reason":"no signal"})");
    ASSERT_TRUE(pump([&] {
        clock->advance(0.25);
        loop.drain();
        return tile->lastError.has_value();
    }));
    EXPECT_EQ(*tile->lastError, "send failed: no signal");
    EXPECT_EQ(tile->pending.find("s-1")->msg.status, "failed: no signal");
    const size_t polls = runsOf("status");
    clock->advance(10);
    loop.drain();
    for (int i = 0; i < 10; ++i) loop.runOnce(0.02);
    EXPECT_EQ(runsOf("status"), polls) << "a settled send is no longer polled";
}

TEST_F(MessagesTileTest, LimitAndTheSecretHoldBoundToConversationAndText) {
    fake.answer("threads", threadsAnswer({thread("a", "Ann", 100), thread("b", "Bob", 90)}));
    fake.answer("messages", R"({"v":1,"messages":[]})");
    fake.answer("send", R"({"v":1,"send_id":"s-1"})");
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 2; }));
    tile->open("a");
    SystemBeep::reset();
    tile->reply->setString(std::string(481, 'x'));
    tile->send();
    EXPECT_EQ(SystemBeep::count(), 1u);
    EXPECT_EQ(tile->infoText(), "TOO LONG \u00b7 481 / 480 \u2014 SHORTEN IT OR SPLIT IT");
    EXPECT_EQ(tile->countText, "481 / 480 \u00b7 TOO LONG");
    tile->reply->setString(std::string(384, 'x'));
    tile->refreshCount();
    EXPECT_EQ(tile->countText, "384 / 480");
    EXPECT_EQ(tile->countTone, 0);
    tile->reply->setString(std::string(432, 'x'));
    tile->refreshCount();
    EXPECT_EQ(tile->countTone, 1);
    EXPECT_EQ(tile->infoText(), "NEARLY AT THE LIMIT \u00b7 48 CHARACTERS LEFT");

    const std::string secret = "ghp_0123456789abcdefghijABCDEFGHIJ012345";
    tile->reply->setString(secret);
    tile->send();
    EXPECT_EQ(tile->reply->string(), secret) << "held";
    // Another text in the window does not go.
    tile->reply->setString(secret + "x");
    tile->send();
    EXPECT_EQ(tile->reply->string(), secret + "x");
    EXPECT_TRUE(tile->pending.empty());
    tile->send();
    EXPECT_EQ(tile->reply->string(), "") << "the same text again within 5 s goes";
    settle("send", 1);
}

TEST_F(MessagesTileTest, AFailedSendNeverOverwritesWhatWasTypedSince) {
    fake.answer("threads", threadsAnswer({thread("a", "Ann", 100), thread("b", "Bob", 90)}));
    fake.answer("messages", R"({"v":1,"messages":[]})");
    fake.answer("send", R"({"error":"offline"})", 5);
    startTile();
    ASSERT_TRUE(pump([&] { return tile->threads.size() == 2; }));
    struct Case {
        bool moveAway;
        std::string typedSince;
        std::string fieldAfter;
        std::optional<std::string> draftOfA;
    };
    const std::vector<Case> cases = {
        {false, "", "first", "first"},
        {false, "new words", "new words", "first"},
        {true, "", "", "first"},
    };
    size_t sends = 0;
    for (const auto& c : cases) {
        tile->open("a");
        tile->reply->setString("first");
        tile->send();
        if (c.moveAway) tile->open("b");
        if (!c.typedSince.empty()) tile->reply->setString(c.typedSince);
        settle("send", ++sends);
        ASSERT_TRUE(pump([&] { return tile->pending.empty(); }));
        EXPECT_EQ(tile->reply->string(), c.fieldAfter);
        EXPECT_EQ(UserDefaults::standard().string("messages.draft.a"), c.draftOfA);
        EXPECT_EQ(*tile->lastError, "send to thread a: offline");
        UserDefaults::standard().remove("messages.draft.a");
        tile->reply->setString("");
    }
}

TEST_F(MessagesTileTest, CloseEndsTheSubscriptionAndLaterPolling) {
    fake.answer("threads", threadsAnswer({thread("a", "Ann", 100)}));
    startTile();
    ASSERT_TRUE(pump([&] { return runsOf("subscribe") == 1 && fake.liveProcesses() > 0; }));
    tile->close();
    ASSERT_TRUE(pump([&] { return fake.liveProcesses() == 0; }));
    const size_t loads = runsOf("threads");
    clock->advance(60);
    loop.drain();
    for (int i = 0; i < 10; ++i) loop.runOnce(0.02);
    EXPECT_EQ(runsOf("threads"), loads);
    EXPECT_EQ(runsOf("subscribe"), 1u);
}

TEST_F(MessagesTileTest, AProviderThatCannotBeFoundSaysSo) {
    tile = std::make_shared<MessagesTile>("/nonexistent/provider");
    tile->start();
    ASSERT_TRUE(pump([&] { return tile->lastError.has_value(); }));
    EXPECT_EQ(*tile->lastError, "threads: provider not found");
    EXPECT_EQ(tile->infoText(), "\u26a0 THREADS: PROVIDER NOT FOUND");
    EXPECT_EQ(tile->emptyText(), "MESSAGES \u00b7 THREADS: PROVIDER NOT FOUND");
}

TEST(MessagesTileLayoutTable, WidthsAndStackedStrips) {
    struct Case {
        double width;
        bool staged, quoting, typing;
        double listWidth, threadHeight;
    };
    const double H = 760;
    const std::vector<Case> cases = {
        {1000, false, false, false, 320, H - 56 - 32},
        {600, false, false, false, 204, H - 56 - 32},
        {1000, true, false, false, 320, H - 56 - 32 - 34},
        {1000, true, true, true, 320, H - 56 - 32 - 34 - 26 - 18},
    };
    for (const auto& c : cases) {
        MessagesTileLayout::Input in{c.width, H, 20, false, false, c.staged, c.quoting, c.typing};
        auto l = MessagesTileLayout::compute(in);
        EXPECT_DOUBLE_EQ(l.listWidth, c.listWidth);
        EXPECT_DOUBLE_EQ(l.thread.h, c.threadHeight);
        EXPECT_DOUBLE_EQ(l.thread.x, c.listWidth + 16);
        EXPECT_DOUBLE_EQ(l.reply.y, H - 12 - 32);
    }
}

}  // namespace
}  // namespace vorn
