// The lane client against a real agent holder, against scripted holders (FakeHolder) for the frame
// stream's odd cases, and against a remote server's refusal.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>

#include "Platform/net/StreamSocket.h"
#include "Platform/net/TcpListener.h"
#include "Vorn/agents/LaneLink.h"
#include "VornCore/agents/TermZera.h"
#include "e2e/FakeHolder.h"
#include "Vorn/agents/RemoteFixture.h"

namespace vorn {
namespace {

using nlohmann::json;
using test::AppHome;

// Frames are made as strings so the scripts can join several into one write or cut one in two.
std::string frameText(uint8_t kind, std::string_view payload) {
    auto bytes = TermZera::frame(kind, payload);
    return std::string(bytes.begin(), bytes.end());
}

bool hasText(const LaneLink& lane, const std::string& text) {
    for (const auto& item : lane.stream.items())
        if (item.text.find(text) != std::string::npos) return true;
    return false;
}

TEST(LaneLinkRealHolder, SayEchoesAndTheAgentAnswers) {
    AppHome home{"vorn-ll"};
    test::ScopedEnv claude{"QUON_CLAUDE_BIN", test::vendorFixture("fake_claude")};
    test::ScopedEnv mcp{"QUON_CLAUDE_MCP_CONFIG", std::nullopt};
    auto holder = test::startHolder(home, "0a1b2c3d", {"--agent", "claude"});
    auto lane = LaneLink::make("0a1b2c3d");
    int changes = 0;
    lane->onChange = [&] { ++changes; };
    ASSERT_TRUE(lane->connect());
    EXPECT_TRUE(lane->connected);

    // Text made only of blanks is dropped before the echo, so neither an item nor a change
    // follows.
    lane->say(" \n\t ");
    EXPECT_TRUE(lane->stream.items().empty());
    EXPECT_EQ(changes, 0);

    lane->say(" hi ");
    // Checked without waiting: say puts its own echo in the stream and sets the state before it
    // returns, with exactly one onChange call.
    ASSERT_EQ(lane->stream.items().size(), 1u);
    EXPECT_EQ(lane->stream.items()[0].kind, AgentStream::Kind::hail);
    EXPECT_EQ(lane->stream.items()[0].text, " hi ");
    EXPECT_EQ(lane->stream.state(), "working");
    EXPECT_EQ(changes, 1);
    // The prompt went as typed, blanks included: the fake agent counts its bytes.
    EXPECT_TRUE(home.until([&] { return hasText(*lane, "got 4 bytes"); }));
    // The echo accounted for one call; the rest come from what the holder sends back.
    EXPECT_GT(changes, 1);
}

TEST(LaneLinkRealHolder, OneShotLetsGoOfItsLane) {
    AppHome home{"vorn-ll"};
    test::ScopedEnv claude{"QUON_CLAUDE_BIN", test::vendorFixture("fake_claude")};
    test::ScopedEnv mcp{"QUON_CLAUDE_MCP_CONFIG", std::nullopt};
    bool called = false;
    // No holder runs yet, so the connection fails and the callback must not be called.
    EXPECT_FALSE(LaneLink::oneShot("0a1b2c3d", [&](LaneLink&) { called = true; }));
    EXPECT_FALSE(called);

    auto holder = test::startHolder(home, "0a1b2c3d", {"--agent", "claude"});
    // The lane is handed over by reference for the length of the callback; the test keeps no hold
    // on it, so its connection can end afterwards.
    ASSERT_TRUE(LaneLink::oneShot("0a1b2c3d", [&](LaneLink& lane) {
        called = true;
        lane.send(json{{"op", "set_mode"}, {"mode", "plan"}});
    }));
    EXPECT_TRUE(called);
    // An agent holder never closes its viewers: the lane itself must go after its hold.
    EXPECT_TRUE(home.until([&] { return holder->log().find("gone") != std::string::npos; }, 6)) << holder->log();
}

TEST(LaneLinkRecords, RecordAndIsLane) {
    AppHome home{"vorn-ll"};
    struct Case {
        const char* id;
        const char* file;  // nullptr: no record
        bool record, lane;
    };
    // A record is any JSON object, while a lane also needs "agent" as the text of its lane key.
    // The number 7 therefore gives a record that is no lane, and the array gives neither.
    const Case cases[] = {
        {"00000001", R"({"lane":"agent","id":"00000001"})", true, true},
        {"00000002", R"({"lane":"raw"})", true, false},
        {"00000003", R"({"lane":7})", true, false},
        {"00000004", "[1]", false, false},
        {"00000005", "not json", false, false},
        {"00000006", nullptr, false, false},
    };
    for (const auto& c : cases) {
        if (c.file) writeFileAtomically(home.sessions() + "/" + c.id + ".json", c.file);
        EXPECT_EQ(LaneLink::record(c.id).has_value(), c.record) << c.id;
        EXPECT_EQ(LaneLink::isLane(c.id), c.lane) << c.id;
    }
    // Only holder ids name a record: nothing outside the folder is read.
    writeFileAtomically(home.path() + "/Library/Application Support/Vorn/x.json", R"({"lane":"agent"})");
    EXPECT_FALSE(LaneLink::isLane("../x"));
}

// A scripted holder on the lane's socket path.
struct Scripted {
    // The callback captures this, so a Scripted must stay at one address for as long as its lane
    // lives.
    explicit Scripted(AppHome& home, test::FakeHolder::Serve serve)
        : fake(home.sessions() + "/0a1b2c3d.sock", std::move(serve)), lane(LaneLink::make("0a1b2c3d")) {
        lane->onChange = [this] { ++changes; };
    }
    // Declared before lane, so the lane is released first and the fake holder outlives it.
    test::FakeHolder fake;
    std::shared_ptr<LaneLink> lane;
    int changes = 0;
};

TEST(LaneLinkFrames, ScriptedStreams) {
    AppHome home{"vorn-ll"};
    const std::string refusedA = frameText('j', R"({"op":"refused","of":"say","reason":"busy"})");
    const std::string refusedB = frameText('j', R"({"op":"refused"})");
    const std::string event = frameText('e', R"({"type":"user_message","content":"from holder","seq":1})");
    struct Case {
        const char* what;
        std::vector<std::string> writes;  // each one write, with a pause for the lane to read it
        // The lastRefusal expected at the end. Without one, the case expects the event's text in
        // the stream instead.
        std::optional<std::string> refusal;
        std::optional<LobbyRole> role;
    };
    // The last refusal and the last grant win: refusedB replaces "say refused: busy", and its
    // missing fields turn into "op" and "no reason". The role "king" sets no role and does not
    // stop the refusal behind it from being read.
    const Case cases[] = {
        {"frame split over two reads", {event.substr(0, 7), event.substr(7)}, std::nullopt, std::nullopt},
        {"two refusals and two grants in one read",
         {refusedA + refusedB + frameText('j', R"({"op":"granted","role":"answerer"})") +
          frameText('j', R"({"op":"granted","role":"driver"})")},
         "op refused: no reason", LobbyRole::driver},
        {"unknown role", {frameText('j', R"({"op":"granted","role":"king"})") + refusedA}, "say refused: busy",
         std::nullopt},
    };
    for (const auto& c : cases) {
        // Each turn makes a new holder on the same socket path; the one before is gone by the end
        // of its turn.
        Scripted s(home, [&](test::FakeHolder& self, int fd) {
            for (const auto& w : c.writes) {
                ::send(fd, w.data(), w.size(), MSG_NOSIGNAL);
                ::poll(nullptr, 0, 50);
            }
            // Keeps the connection open, so that the far side closing does not mix into the
            // result.
            self.hold_open(fd);
        });
        ASSERT_TRUE(s.lane->connect()) << c.what;
        EXPECT_TRUE(home.until([&] { return s.lane->lastRefusal || !s.lane->stream.items().empty() || s.lane->role; }))
            << c.what;
        // The wait above ends at the first sign of any frame. This runs on for 0.3 seconds so that
        // later frames, or a wrong extra one, are in before the exact comparisons.
        home.until([] { return false; }, 0.3);
        EXPECT_EQ(s.lane->lastRefusal, c.refusal) << c.what;
        EXPECT_EQ(s.lane->role, c.role) << c.what;
        if (!c.refusal) {
            // Exactly one item: the split frame was neither lost nor read twice.
            ASSERT_EQ(s.lane->stream.items().size(), 1u) << c.what;
            EXPECT_EQ(s.lane->stream.items()[0].text, "from holder");
        }
        if (c.refusal) {
            EXPECT_NE(home.log().find("lane 0a1b2c3d: " + *c.refusal), std::string::npos) << c.what;
        }
    }
}

TEST(LaneLinkFrames, FarSideClosingCallsOnChangeOnce) {
    AppHome home{"vorn-ll"};
    // The serve function returns at once, which ends the connection from the holder's side.
    Scripted s(home, [](test::FakeHolder&, int) {});
    ASSERT_TRUE(s.lane->connect());
    EXPECT_TRUE(home.until([&] { return s.changes == 1; }));
    // Time for a second call to show up, if there were one.
    home.until([] { return false; }, 0.2);
    EXPECT_EQ(s.changes, 1);
    // The flag stays true after the far side has closed, so it cannot be used to tell whether the
    // holder is still there.
    EXPECT_TRUE(s.lane->connected);
    s.lane->send(json{{"op", "kill"}});  // goes nowhere, harms nothing
}

TEST(LaneLinkFrames, HeaderOverTheCapEndsTheLane) {
    AppHome home{"vorn-ll"};
    // Set from the serve function while the test waits, hence atomic. It is declared before s so
    // that it outlives the code that writes it.
    std::atomic<bool> closedByLane{false};
    Scripted s(home, [&](test::FakeHolder& self, int fd) {
        // A kind byte and four length bytes, highest first: 0x7fffffff announces 2147483647 bytes
        // of payload. None follow, so the lane must give up on the header alone instead of waiting
        // for them.
        std::string header = "e\x7f\xff\xff\xff";
        ::send(fd, header.data(), header.size(), MSG_NOSIGNAL);
        self.hold_open(fd);  // returns when the lane closes its end
        closedByLane = true;
    });
    ASSERT_TRUE(s.lane->connect());
    EXPECT_TRUE(home.until([&] { return closedByLane.load(); }));
    EXPECT_NE(home.log().find("lane 0a1b2c3d: holder stream corrupt"), std::string::npos) << home.log();
}

TEST(LaneLinkFrames, LettingGoEndsTheConnection) {
    AppHome home{"vorn-ll"};
    std::atomic<bool> closedByLane{false};
    auto s = std::make_unique<Scripted>(home, [&](test::FakeHolder& self, int fd) {
        // Takes in the one op, so that received() can show it before the lane is let go.
        self.read_op(fd);
        self.hold_open(fd);
        closedByLane = true;
    });
    ASSERT_TRUE(s->lane->connect());
    s->lane->send(json{{"op", "kill"}});
    EXPECT_TRUE(home.until([&] { return s->fake.received().size() == 1; }));
    // Drops the test's reference to the lane only. The fake holder stays, to notice the close and
    // to be asked what it received.
    s->lane.reset();
    EXPECT_TRUE(home.until([&] { return closedByLane.load(); }));
    EXPECT_EQ(s->fake.received().at(0), (json{{"op", "kill"}}));
}

// A TCP server on loopback that answers an attach line with `answer`.
TEST(LaneLinkRemote, ServerRefusalBeforeFramesEndsTheLane) {
    AppHome home{"vorn-ll"};
    // Port 0 lets the system choose a free port, which is read back from the listener below.
    auto listener = TcpListener::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    // Filled before the refusal is sent, so it is complete by the time connectError appears.
    std::string got;
    (*listener)->start([&](int fd) {
        char buffer[256];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) got.assign(buffer, static_cast<size_t>(n));
        // A plain JSON line, not a frame: the lane has to recognise it before it starts to decode
        // frames.
        StreamSocket::sendAll(fd, "{\"error\":\"not allowed\"}\n");
        ::close(fd);
    });
    auto lane = LaneLink::make("0a1b2c3d", "localhost");
    lane->remoteTransport = LaneLink::Transport::zuriva;
    lane->remotePort = (*listener)->port();
    ASSERT_TRUE(lane->connect());
    EXPECT_TRUE(home.until([&] { return lane->connectError.has_value(); }));
    EXPECT_EQ(lane->connectError, "not allowed");
    // Parsed before comparing, so the order of the keys does not matter here.
    EXPECT_EQ(json::parse(got), (json{{"op", "attach"}, {"id", "0a1b2c3d"}}));
    EXPECT_NE(home.log().find("lane 0a1b2c3d remote: not allowed"), std::string::npos);

    // Before any grant a remote lane refuses to write, and still echoes.
    lane->say("x");
    EXPECT_EQ(lane->lastRefusal, "say refused: no role granted yet on localhost is read-only");
    EXPECT_EQ(lane->stream.items().size(), 1u);
    (*listener)->cancel();

    auto refused = LaneLink::make("0a1b2c3d", "localhost");
    refused->remoteTransport = LaneLink::Transport::zuriva;
    // The listener was cancelled just above, so the same port now has nobody behind it and the
    // connection itself is refused.
    refused->remotePort = lane->remotePort;
    ASSERT_TRUE(refused->connect());
    EXPECT_TRUE(home.until([&] { return refused->connectError.has_value(); }));
    EXPECT_EQ(*refused->connectError,
              "localhost:" + std::to_string(lane->remotePort) + " refused — is `vorn remote serve on` there?");
}

// A remote server that grants the lane only `viewer`: what the lane would write is refused on this
// side, with the op's name and the host, and nothing but the attach line reaches the server; the
// session's frames still arrive.
TEST(LaneLinkRemote, AViewerGrantRefusesWritesLocally) {
    AppHome home{"vorn-ll"};
    auto listener = TcpListener::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    // Guards got, which the server side goes on appending to after the grant.
    std::mutex mutex;
    std::string got;
    std::atomic<bool> closed{false};
    (*listener)->start([&](int fd) {
        char buffer[4096];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            std::lock_guard lock(mutex);
            got.assign(buffer, static_cast<size_t>(n));
        }
        const std::string granted = frameText('j', R"({"actor":"viewer:sam@laptop","op":"granted","role":"viewer"})");
        const std::string event = frameText('e', R"({"type":"user_message","content":"read along","seq":1})");
        // Grant and event leave in one write, so the lane must read on past the grant.
        StreamSocket::sendAll(fd, granted + event);
        // Whatever the lane sends afterwards, until it lets go.
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            std::lock_guard lock(mutex);
            got.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        // Set after the read loop has ended, so once the test sees it, got will not grow any more.
        closed = true;
    });
    auto lane = LaneLink::make("0a1b2c3d", "localhost");
    lane->remoteTransport = LaneLink::Transport::zuriva;
    lane->remotePort = (*listener)->port();
    ASSERT_TRUE(lane->connect());
    // say has to wait for the grant: before it, the refusal would read "no role granted yet".
    ASSERT_TRUE(home.until([&] { return lane->role == LobbyRole::viewer; })) << home.log();
    EXPECT_NE(home.log().find("lane 0a1b2c3d on localhost: granted viewer"), std::string::npos) << home.log();

    lane->say("hello");
    EXPECT_EQ(lane->lastRefusal, "say refused: viewer on localhost is read-only");
    lane->answer("q1", "yes");
    // The newer refusal replaces the one from say and names its own op.
    EXPECT_EQ(lane->lastRefusal, "answer refused: viewer on localhost is read-only");
    // The refused text is still echoed in the lane's own stream.
    EXPECT_TRUE(hasText(*lane, "hello"));
    EXPECT_TRUE(home.until([&] { return hasText(*lane, "read along"); })) << "the session's frames still arrive";

    // Letting go closes the connection, which ends the server's read loop. Only then can the test
    // claim that nothing more was sent.
    lane.reset();
    EXPECT_TRUE(home.until([&] { return closed.load(); }));
    std::lock_guard lock(mutex);
    // Compared as raw text: the attach line with its keys in sorted order and one newline. Any
    // byte from say or answer would have been appended to it.
    EXPECT_EQ(got, "{\"id\":\"0a1b2c3d\",\"op\":\"attach\"}\n");
    (*listener)->cancel();
}

}  // namespace
}  // namespace vorn
