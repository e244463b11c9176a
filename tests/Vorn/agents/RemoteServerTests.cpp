// The remote-session server on loopback: starting, admission by the fake tailscale's whois, the
// request line, the session list, and relaying a real holder both ways.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/net/StreamSocket.h"
#include "Vorn/agents/RemoteServer.h"
#include "VornCore/agents/TermZera.h"
#include "Vorn/agents/RemoteFixture.h"

namespace vorn {
namespace {

using nlohmann::json;
using test::AppHome;

// A peer of the server: one TCP connection on loopback.
struct Peer {
    // A failed connection leaves `fd` at -1, which the destructor skips. The constructor itself
    // reports nothing, so the test fails later on an empty answer.
    explicit Peer(uint16_t port) {
        auto c = StreamSocket::connectTcp("127.0.0.1", port, 5);
        fd = c ? *c : -1;
    }
    ~Peer() {
        // A test that closes the socket by hand must set `fd` to -1. Closing the same number twice
        // could hit a descriptor opened in between.
        if (fd >= 0) ::close(fd);
    }
    void send(std::string_view bytes) const { StreamSocket::sendAll(fd, bytes); }
    void sendFrame(uint8_t kind, std::string_view payload) const {
        auto b = TermZera::frame(kind, payload);
        send(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
    // Everything until the server closes (at most `seconds`).
    std::string readAll(double seconds = 10) const {
        std::string out;
        char buffer[4096];
        test::eventually([&] {
            ssize_t n = StreamSocket::receive(fd, buffer, sizeof buffer, 0.05);
            if (n > 0) out.append(buffer, static_cast<size_t>(n));
            // 0 and -1 end the reading. Other results without data, such as a wait of 0.05 seconds
            // that ran out, let it go on until `seconds` have passed.
            return n == 0 || n == -1;
        }, seconds);
        return out;
    }
    // Frames until `until` holds for the frames so far.
    std::vector<TermZera::Frame> frames(const std::function<bool(const std::vector<TermZera::Frame>&)>& until,
                                        double seconds = 10) {
        // `decoder` and `got` belong to the peer, not to the call. A frame split between two reads
        // is completed by the next one, and `until` sees the frames of earlier calls as well.
        char buffer[65536];
        test::eventually([&] {
            ssize_t n = StreamSocket::receive(fd, buffer, sizeof buffer, 0.05);
            if (n > 0)
                for (auto& f : decoder.push(std::string_view(buffer, static_cast<size_t>(n)))) got.push_back(std::move(f));
            return until(got) || n == 0 || n == -1;
        }, seconds);
        return got;
    }
    // Joins the output since the connection began, so a text that the terminal delivered in
    // several frames is still found.
    std::string output() const {
        std::string out;
        for (const auto& f : got)
            if (f.type == TermZera::kOutput) out.append(f.payload.begin(), f.payload.end());
        return out;
    }
    int fd = -1;
    TermZera::Decoder decoder;
    std::vector<TermZera::Frame> got;
};

// Parsing without exceptions: an empty or broken reply becomes a discarded value that equals no
// expected object, so the comparison fails instead of the test throwing.
json answer(const std::string& text) { return json::parse(text, nullptr, false); }

struct RemoteServerTest : ::testing::Test {
    void SetUp() override {
        tailscale.whois("100.64.0.1", "jo@example.com", "studio");
        tailscale.whois("127.0.0.1", "jo@example.com", "laptop");
    }
    uint16_t serve() {
        auto started = server->start();
        // An `ASSERT` cannot be used in a function that returns a value, so a failed start is
        // recorded here and the port is returned regardless.
        EXPECT_TRUE(started.ok) << started.message;
        return server->port();
    }
    // `home` is built first and destroyed last, so the private HOME and its main loop outlive the
    // server.
    AppHome home{"vorn-rs"};
    test::FakeTailscale tailscale;
    std::shared_ptr<RemoteServer> server = RemoteServer::make("127.0.0.1", 0);
};

TEST_F(RemoteServerTest, StartRefusals) {
    struct Case {
        std::optional<std::string> program, ip;
        bool whois;
        std::string message;
    };
    const Case cases[] = {
        {"/nonexistent/tailscale", "100.64.0.1", true, "no Tailscale IPv4 address (is Tailscale up?)"},
        {std::nullopt, "", true, "no Tailscale IPv4 address (is Tailscale up?)"},
        {std::nullopt, "10.0.0.5 100.64.0.1", true, "no Tailscale IPv4 address (is Tailscale up?)"},
        {std::nullopt, "100.64.0.7", false, "tailscale whois could not name this machine's owner"},
    };
    for (const auto& c : cases) {
        // Optional, so that the variable is replaced only in the case that names a program; the
        // others keep the fixture's.
        std::optional<test::ScopedEnv> program;
        if (c.program) program.emplace("VORN_TAILSCALE", *c.program);
        test::ScopedEnv ip{"FAKE_TAILSCALE_IP", c.ip};
        auto refused = RemoteServer::make("127.0.0.1", 0);
        auto started = refused->start();
        EXPECT_FALSE(started.ok);
        EXPECT_EQ(started.message, c.message);
        EXPECT_FALSE(refused->running());
    }
}

TEST_F(RemoteServerTest, StartsOnceAndStopsListening) {
    // With two addresses the first is the one served, as the message below shows.
    test::ScopedEnv ip{"FAKE_TAILSCALE_IP", "100.64.0.1 100.64.0.2"};
    auto started = server->start();
    ASSERT_TRUE(started.ok) << started.message;
    // The text names port 7475 although this server was made for port 0 on loopback. Connect with
    // `port()`, not with the number in the message.
    EXPECT_EQ(started.message, "serving on 100.64.0.1:7475 for jo@example.com");
    EXPECT_TRUE(home.until([&] { return home.log().find("remote: serving on 100.64.0.1:7475 for jo@example.com") != std::string::npos; }));
    {
        // Serving already: the command is not run again.
        test::ScopedEnv none{"VORN_TAILSCALE", "/nonexistent/tailscale"};
        auto again = server->start();
        EXPECT_TRUE(again.ok);
        // The short form without the owner's login tells this answer from that of a first start.
        EXPECT_EQ(again.message, "serving on 100.64.0.1:7475");
    }
    // Read before the stop, so that the refused connection below goes to the port that was really
    // open.
    uint16_t port = server->port();
    server->stop();
    EXPECT_FALSE(server->running());
    EXPECT_EQ(server->ip(), "100.64.0.1");
    EXPECT_FALSE(StreamSocket::connectTcp("127.0.0.1", port, 1));
}

TEST_F(RemoteServerTest, AdmitsOnlyTheOwner) {
    uint16_t port = serve();
    // One login is another person's, the other differs from the owner's only in its capitals. Both
    // are refused, so logins are compared exactly.
    for (const char* login : {"sam@example.com", "JO@example.com"}) {
        tailscale.whois("127.0.0.1", login, "laptop");
        Peer peer(port);
        peer.send("{\"op\":\"list\"}\n");
        EXPECT_EQ(answer(peer.readAll()), (json{{"error", "not allowed"}})) << login;
    }
    EXPECT_NE(home.log().find("remote: refused 127.0.0.1 — not jo@example.com by tailscale whois"), std::string::npos);
}

TEST_F(RemoteServerTest, RequestLines) {
    uint16_t port = serve();
    const json bad = {{"error", "bad request — {\"op\":\"list\"} or {\"op\":\"attach\",\"id\":\"<8 hex>\"}"}};
    struct Case {
        std::vector<std::string> packets;
        json want;
    };
    // An id is exactly eight lower-case hex digits: capitals, seven digits and nine digits are bad
    // requests, while a well-formed unknown id gets an error of its own. The list request in two
    // packets is bad because its newline misses the single read. The last line is not valid UTF-8.
    const Case cases[] = {
        {{"{\"op\":\"attach\",\"id\":\"0a1b2c3d\"}\n"}, {{"error", "no session 0a1b2c3d"}}},
        {{"{\"op\":\"attach\",\"id\":\"0A1B2C3D\"}\n"}, bad},
        {{"{\"op\":\"attach\",\"id\":\"0a1b2c3\"}\n"}, bad},
        {{"{\"op\":\"attach\",\"id\":\"0a1b2c3d4\"}\n"}, bad},
        {{"{\"op\":\"list\"}", "\n"}, bad},
        {{"{\"op\":\"stat\"}\n"}, bad},
        {{"\xff\xfe\n"}, bad},
    };
    for (const auto& c : cases) {
        Peer peer(port);
        // The server reads its one request after the whois check; a second packet a second later
        // comes after that read.
        for (size_t i = 0; i < c.packets.size(); ++i) {
            if (i > 0) ::poll(nullptr, 0, 1000);
            peer.send(c.packets[i]);
        }
        EXPECT_EQ(answer(peer.readAll()), c.want) << c.packets[0];
    }
}

TEST_F(RemoteServerTest, ListsLiveHoldersOnly) {
    uint16_t port = serve();
    // A sessions folder that is missing gives an empty list and not an error.
    std::filesystem::remove_all(home.sessions());
    {
        Peer peer(port);
        peer.send("{\"op\":\"list\"}\n");
        auto reply = answer(peer.readAll());
        EXPECT_EQ(reply["sessions"], json::array());
        EXPECT_TRUE(reply["machine"].is_string());
    }
    Paths::makeDirectories(home.sessions(), 0700);
    // `sleep 0` is waited for, so its pid names no process any more. Left unreaped it would still
    // count as existing.
    pid_t live = -1, dead = -1;
    char sleepArg[] = "sleep", thirty[] = "30", zero[] = "0";
    char* liveArgv[] = {sleepArg, thirty, nullptr};
    char* deadArgv[] = {sleepArg, zero, nullptr};
    ::posix_spawnp(&live, "sleep", nullptr, nullptr, liveArgv, environ);
    ::posix_spawnp(&dead, "sleep", nullptr, nullptr, deadArgv, environ);
    ::waitpid(dead, nullptr, 0);
    // The holder's pid is passed as JSON so that one record can carry it as a string.
    auto record = [&](const std::string& id, json holderPid) {
        json r = {{"id", id}, {"crew", "T"}, {"cwd", "/w"}, {"pid", 5}, {"lane", "raw"}, {"holder", "quon-hold"},
                  {"state", "idle"}, {"viewers", 0}, {"created_at", 1.5}, {"holder_pid", holderPid}, {"secret", "x"}};
        writeFileAtomically(home.sessions() + "/" + id + ".json", r.dump());
    };
    // Only the first record may be listed. The others name pid 1, this test process itself, a
    // process that has ended, and a pid written as text; the sixth file is not JSON at all. Two of
    // these pids are alive, so being alive is not enough.
    record("00000001", live);
    record("00000002", 1);
    record("00000003", ::getpid());
    record("00000004", dead);
    record("00000005", "12");
    writeFileAtomically(home.sessions() + "/00000006.json", "not json");
    for (int i = 0; i < 2; ++i) {
        Peer peer(port);
        peer.send("{\"op\":\"list\"}\n");
        auto reply = answer(peer.readAll());
        ASSERT_EQ(reply["sessions"].size(), 1u) << reply.dump();
        // The whole object is compared: `holder_pid` and `secret` are in the file but must not be
        // in the reply.
        EXPECT_EQ(reply["sessions"][0], (json{{"id", "00000001"}, {"crew", "T"}, {"cwd", "/w"}, {"pid", 5},
                                              {"lane", "raw"}, {"holder", "quon-hold"}, {"state", "idle"},
                                              {"viewers", 0}, {"created_at", 1.5}}));
    }
    // Listed twice within 600 s: logged once.
    EXPECT_EQ(home.count("remote: viewer:jo@laptop listed sessions (logged once per 10 min)"), 1u);
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
}

// The list line is logged once per actor in 600 s, on the main clock: at 600 s still quiet, just
// after it again; another actor has a window of its own.
TEST_F(RemoteServerTest, TheListLineReturnsAfterTenMinutes) {
    auto clock = std::make_shared<ManualClock>();
    RunLoop manual(clock);
    // The loop is swapped before the server starts, so that the time between listings is moved by
    // hand and not waited for.
    RunLoop::setMain(&manual);
    // Puts the fixture's loop back even when an `ASSERT` leaves the test early. It is declared
    // after `manual` and so destroyed before it, and the main loop never points at a dead object.
    struct Restore {
        AppHome& home;
        ~Restore() { RunLoop::setMain(&home.loop()); }
    } restore{home};
    uint16_t port = serve();
    auto list = [&] {
        Peer peer(port);
        peer.send("{\"op\":\"list\"}\n");
        return answer(peer.readAll());
    };
    const std::string jo = "remote: viewer:jo@laptop listed sessions (logged once per 10 min)";
    ASSERT_TRUE(list()["sessions"].is_array());
    EXPECT_EQ(home.count(jo), 1u);
    clock->advance(600);
    list();
    EXPECT_EQ(home.count(jo), 1u) << "600 s is still inside the window";
    // 600.5 seconds after the first line the window is over. The line written now opens a new one,
    // so the listing right after it stays quiet.
    clock->advance(0.5);
    list();
    EXPECT_EQ(home.count(jo), 2u);
    list();
    EXPECT_EQ(home.count(jo), 2u);

    // The node name is part of the actor: "jo@studio-2" is not "jo@laptop", though the login is
    // the same.
    tailscale.whois("127.0.0.1", "jo@example.com", "studio-2");
    list();
    EXPECT_EQ(home.count("remote: viewer:jo@studio-2 listed sessions (logged once per 10 min)"), 1u);
    EXPECT_EQ(home.count(jo), 2u);
    // The fixture's server outlives this function's loop and clock, so it is stopped while they
    // still exist.
    server->stop();
}

TEST_F(RemoteServerTest, AttachRelaysARealHolderBothWays) {
    uint16_t port = serve();
    test::ScopedEnv shell{"SHELL", "/bin/sh"};
    auto holder = test::startHolder(home, "0a1b2c3d", {"--crew", "T", "--", "/bin/sh"});
    Peer peer(port);
    // The attach line and a frame in one packet: the frame is not the session's.
    std::string line = "{\"op\":\"attach\",\"id\":\"0a1b2c3d\"}\n";
    // The shell works out the sum, so "stray-2" appears only if the command ran; a mere echo of
    // the typed text shows the formula. The relay checks below rely on the same trick with 42 and
    // 10.
    auto stray = TermZera::frame('i', "echo stray-$((1+1))\n");
    peer.send(line + std::string(stray.begin(), stray.end()));
    auto frames = peer.frames([](const auto& got) { return !got.empty(); });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].type, TermZera::kJson);
    // The actor is made from the role, the login up to its "@" and the node name of the whois
    // answer.
    EXPECT_EQ(json::parse(frames[0].payload), (json{{"op", "granted"}, {"role", "owner"}, {"actor", "owner:jo@laptop"}}));
    EXPECT_TRUE(holder->log().find("owner:jo@laptop") != std::string::npos ||
                home.until([&] { return holder->log().find("owner:jo@laptop") != std::string::npos; }))
        << holder->log();

    peer.sendFrame('i', "echo relay-$((6*7))\n");
    peer.frames([&](const auto&) { return peer.output().find("relay-42") != std::string::npos; });
    EXPECT_NE(peer.output().find("relay-42"), std::string::npos) << peer.output();

    // Stopping the server leaves the relay running.
    server->stop();
    EXPECT_FALSE(server->running());
    peer.sendFrame('i', "echo after-$((2*5))\n");
    peer.frames([&](const auto&) { return peer.output().find("after-10") != std::string::npos; });
    EXPECT_NE(peer.output().find("after-10"), std::string::npos);
    // Checked only after two later commands have come back: a stray command sent ahead of them
    // would have shown its output by now.
    EXPECT_EQ(peer.output().find("stray-2"), std::string::npos);
    EXPECT_NE(home.log().find("remote: owner:jo@laptop attached to 0a1b2c3d as owner (can type)"), std::string::npos);

    ::close(peer.fd);
    peer.fd = -1;
    // The leaving is still logged after `stop`, since the relay goes on until its peer closes.
    EXPECT_TRUE(home.until([&] { return home.log().find("remote: owner:jo@laptop left 0a1b2c3d") != std::string::npos; }));
}

TEST_F(RemoteServerTest, ServesByDefaultUnlessTurnedOff) {
    EXPECT_TRUE(RemoteServer::servesByDefault());
    // Text is not taken as a switch: "no" leaves the default in place, and only a real boolean
    // false turns serving off.
    UserDefaults::standard().setString("remote.serve", "no");
    EXPECT_TRUE(RemoteServer::servesByDefault());
    UserDefaults::standard().setBool("remote.serve", false);
    EXPECT_FALSE(RemoteServer::servesByDefault());
}

}  // namespace
}  // namespace vorn
