/*
 * Subscribes socket clients to a running SocketServer and checks the lines they read: a hello,
 * coalesced events, an overflow where lines were dropped, and a bye at the end. Server and clients
 * are set up on the test thread, and the main loop turns only when a test turns it, so published
 * events wait until then. Sequence numbers tie the tests together: they count per subscriber from
 * 1, and a jump in them must be explained by an overflow line.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Platform/files/AtomicFile.h"
#include "Vorn/control/SocketServer.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"
#include "Vorn/control/ControlTestSupport.h"

namespace vorn {
namespace {

using json = nlohmann::json;
using test::SocketClient;
using StreamEvent = EventStream::Event;

// Parses without exceptions: a line cut short becomes a discarded value that the caller can test
// for, instead of ending the test with a throw.
std::vector<json> linesOf(const std::string& text) {
    std::vector<json> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(json::parse(line, nullptr, false));
    return out;
}

class SubscriberTest : public ::testing::Test {
protected:
    SubscriberTest() : home("vorn-sub"), env("HOME", home.path()) {
        Log::resetForTesting();
        SocketServer::Options options;
        options.path = home / "vorn.sock";
        server = std::make_unique<SocketServer>(main, options);
        server->start(desk);
    }
    ~SubscriberTest() override {
        // The server goes before the log is reset, so whatever it logs while shutting down is
        // still covered by the reset.
        server.reset();
        Log::resetForTesting();
    }
    // Handed to reply and toEnd as the step to run while they wait. The main loop has no thread of
    // its own here, so a client waiting without it would hold up the very turns that produce its
    // answer.
    std::function<void()> drive() {
        return [this] { main.runOnce(0.002); };
    }
    // A subscribed client that has read its hello.
    std::unique_ptr<SocketClient> subscribe(const std::string& argsJson, int rcvbuf = 0) {
        auto c = std::make_unique<SocketClient>(server->path(), rcvbuf);
        // argsJson is spliced in as it stands, so it must be a valid JSON array.
        c->write(R"({"cmd":"subscribe","args":)" + argsJson + "}");
        // Waiting for the hello makes sure the subscription exists before the test publishes
        // anything.
        c->reply(5, drive());
        return c;
    }
    // Lets at least two flushes happen.
    void flushTwice() {
        // Real time has to pass, as this fixture gives its loop no ManualClock to advance.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        while (std::chrono::steady_clock::now() < until) main.runOnce(0.01);
    }

    // Order matters: env takes its path from home, and server comes last because it is built on
    // main and desk.
    test::TempDir home;
    test::ScopedEnv env;
    RunLoop main;
    test::FakeDesk desk;
    std::unique_ptr<SocketServer> server;
};

TEST_F(SubscriberTest, HelloFirstThenCoalescedEventsThenBye) {
    auto all = subscribe("[]");
    auto hello = linesOf(all->got());
    ASSERT_EQ(hello.size(), 1u);
    EXPECT_EQ(hello[0]["type"], "hello");
    EXPECT_EQ(hello[0]["seq"], 1);
    EXPECT_EQ(hello[0]["data"]["events"], json({"display", "focus", "mode", "title", "windows", "workspace"}));
    EXPECT_EQ(hello[0]["data"]["state"]["windows"], 2);

    // Blanks around a name are trimmed and empty items skipped, so this list gives two kinds.
    auto some = subscribe(R"(["--events"," focus , windows ,"])");
    EXPECT_EQ(linesOf(some->got())[0]["data"]["events"], json({"focus", "windows"}));
    // A list with nothing but commas selects no kinds, while --events without a value, as below,
    // selects all six. The stray "x" is ignored.
    auto none = subscribe(R"(["x","--events",",,"])");
    EXPECT_EQ(linesOf(none->got())[0]["data"]["events"], json::array());
    auto last = subscribe(R"(["--events"])");
    EXPECT_EQ(linesOf(last->got())[0]["data"]["events"].size(), 6u);

    // Three focus events before a flush become one line that keeps the last id, 3. The two windows
    // events after them likewise share one line.
    for (int id : {1, 2, 3}) server->publish(StreamEvent("focus", {{"window_id", int64_t(id)}}));
    server->publish(StreamEvent("windows", {{"added", std::vector<int64_t>{9}}, {"removed", std::vector<int64_t>{}}}));
    server->publish(StreamEvent("windows", {{"added", std::vector<int64_t>{}}, {"removed", std::vector<int64_t>{9}}}));
    server->publish(StreamEvent("workspace", {{"from", int64_t(1)}, {"to", int64_t(2)}, {"display", std::string("A")}}));
    flushTwice();
    server->stopSubscribers();

    auto allLines = linesOf(all->toEnd(5, drive()));
    EXPECT_TRUE(all->ended());
    std::vector<std::string> types;
    for (auto& l : allLines) types.push_back(l["type"]);
    // The windows that came and went within one window give no line.
    EXPECT_EQ(types, (std::vector<std::string>{"hello", "focus", "windows", "workspace", "bye"}));
    EXPECT_EQ(allLines[1]["data"]["window_id"], 3);
    // Numbers are given to lines sent, not to events published: six events make three lines,
    // numbered 2 to 4, and bye is 5.
    for (size_t i = 0; i < allLines.size(); ++i) EXPECT_EQ(allLines[i]["seq"], i + 1);

    auto someLines = linesOf(some->toEnd(5, drive()));
    ASSERT_EQ(someLines.size(), 4u);  // hello, focus, windows, bye: no workspace line
    EXPECT_EQ(someLines[3]["type"], "bye");
    // The workspace event this client did not ask for uses up no number, so its bye is 4 and
    // leaves no gap.
    EXPECT_EQ(someLines[3]["seq"], 4);
    auto noneLines = linesOf(none->toEnd(5, drive()));
    ASSERT_EQ(noneLines.size(), 2u);
    EXPECT_EQ(noneLines[1]["type"], "bye");
    EXPECT_EQ(noneLines[1]["seq"], 2);
    EXPECT_EQ(server->subscriberCount(), 0u);
}

// One unknown name refuses the whole request, even though focus is valid. Names are
// case-sensitive, so Focus is reported too.
TEST_F(SubscriberTest, UnknownKindsAreRefusedAndClosed) {
    SocketClient c(server->path());
    c.write(R"({"cmd":"subscribe","args":["--events","focus,Focus,bogus"]})");
    std::string all = c.toEnd(5, drive());
    EXPECT_EQ(all,
              "{\"ok\":false,\"code\":2,\"data\":\"unknown event(s) Focus,bogus \u2014 valid: "
              "focus,workspace,windows,title,display,mode\"}\n");
    EXPECT_EQ(server->subscriberCount(), 0u);
}

TEST_F(SubscriberTest, ClosedClientIsDroppedAndTheTimerStops) {
    auto c = subscribe("[]");
    EXPECT_EQ(server->subscriberCount(), 1u);
    EXPECT_TRUE(server->flushTimerRunning());
    c->close();
    server->publish(StreamEvent("focus", {{"window_id", int64_t(1)}}));
    // The drop and the timer's stop are awaited one after the other, since each may need further
    // turns of the loop.
    ASSERT_TRUE(test::eventually([&] { return server->subscriberCount() == 0; }, 5, [&] { main.runOnce(0.01); }));
    ASSERT_TRUE(test::eventually([&] { return !server->flushTimerRunning(); }, 5, [&] { main.runOnce(0.01); }));
    auto again = subscribe("[]");
    EXPECT_TRUE(server->flushTimerRunning());
    // A new subscriber starts at 1 whatever was sent to earlier ones.
    EXPECT_EQ(linesOf(again->got())[0]["seq"], 1);
}

TEST_F(SubscriberTest, ClientThatStopsReadingGetsWholeLinesOverflowAndHello) {
    auto slow = subscribe(R"(["--events","title"])", 4096);
    // Big distinct events, many flushes, nobody reading.
    std::string big(3000, 't');
    // Ids differ across rounds (round * 100 + id), so no title replaces another: 240 events of
    // 3000 characters, about 720 kB, against a 4096-byte receive buffer.
    for (int round = 0; round < 12; ++round) {
        for (int id = 0; id < 20; ++id)
            server->publish(StreamEvent("title", {{"window_id", int64_t(round * 100 + id)}, {"title", big}}));
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(260);
        while (std::chrono::steady_clock::now() < until) main.runOnce(0.01);
    }
    server->stopSubscribers();
    auto lines = linesOf(slow->toEnd(10, drive()));
    ASSERT_TRUE(slow->ended());
    ASSERT_GE(lines.size(), 3u);
    int overflows = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_FALSE(lines[i].is_discarded()) << "line " << i << " does not parse";
        if (i == 0) continue;
        int64_t step = lines[i]["seq"].get<int64_t>() - lines[i - 1]["seq"].get<int64_t>();
        if (lines[i]["type"] == "overflow") {
            ++overflows;
            EXPECT_GE(step, 1);
            EXPECT_EQ(lines[i]["data"]["dropped"], step - 1);
            ASSERT_LT(i + 1, lines.size());
            // A fresh hello follows, unless the stream ends there.
            const bool last = lines[i + 1]["type"] == "bye" && i + 2 == lines.size();
            if (!last) EXPECT_EQ(lines[i + 1]["type"], "hello");
        } else {
            EXPECT_EQ(step, 1) << "a gap not followed by overflow at line " << i;
        }
    }
    EXPECT_GE(overflows, 1);
    EXPECT_EQ(lines.back()["type"], "bye");
}

// Lines dropped for a client that stopped reading, in the last flush before the application quits, are
// owned up to before "bye": the "overflow" the main thread would have sent comes too late, and the
// client must not read a gap.
TEST(SubscriberStop, LinesDroppedJustBeforeTheQuitAreToldBeforeBye) {
    test::TempDir home("vorn-sub");
    test::ScopedEnv env("HOME", home.path());
    Log::resetForTesting();
    // With a manual clock the flush and the quit can be made due in the same turn, which real time
    // could not guarantee.
    auto clock = std::make_shared<ManualClock>();
    RunLoop main(clock);
    test::FakeDesk desk;
    SocketServer::Options options;
    options.path = home / "vorn.sock";
    auto server = std::make_unique<SocketServer>(main, options);
    server->start(desk);
    const std::function<void()> drive = [&] { main.runOnce(0.002); };
    SocketClient slow(server->path(), 4096);
    slow.write(R"({"cmd":"subscribe","args":["--events","title"]})");
    slow.reply(5, drive);
    // One flush of more than a client may have waiting, dropped whole on the write side; the quit
    // comes in the same turn of the loop, right after that flush, before the write side's word of it.
    const std::string big(3000, 't');
    for (int id = 0; id < 30; ++id) server->publish(StreamEvent("title", {{"window_id", int64_t(id)}, {"title", big}}));
    // Due 1 ms after the flush; advancing by the window plus 10 ms makes both due, and the single
    // runOnce then runs them in that order.
    main.after(EventStream::window + 0.001, [&] { server->stopSubscribers(); });
    clock->advance(EventStream::window + 0.01);
    main.runOnce(0);
    auto lines = linesOf(slow.toEnd(10, drive));
    ASSERT_EQ(lines.size(), 3u) << slow.got();
    EXPECT_EQ(lines[0]["type"], "hello");
    EXPECT_EQ(lines[1]["type"], "overflow");
    // Hello is 1, the 30 dropped titles used up 2 to 31, so overflow is 32 and bye 33.
    EXPECT_EQ(lines[1]["seq"], 32);
    EXPECT_EQ(lines[1]["data"]["dropped"], 30);
    EXPECT_EQ(lines[2]["type"], "bye");
    EXPECT_EQ(lines[2]["seq"], 33);
    server.reset();
    Log::resetForTesting();
}

}  // namespace
}  // namespace vorn
