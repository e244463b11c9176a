/*
 * Drives a LineServer over a real unix socket in a temporary folder, with the server and its
 * blocking clients on one thread. The server does its work only while a test turns the RunLoop, so
 * a test writes first and then turns the loop until the answer or the close it waits for shows up.
 * The fixture's handlers record peers, lines and close reasons under the client id. The tests
 * count on ids being handed out from 1 in the order the clients connected, so opening another
 * client earlier in a test shifts the ids it checks.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "Platform/net/LineServer.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// A blocking client socket with a read deadline.
class Client {
public:
    // The kernel completes the connect from the listen backlog, so this returns before the loop
    // has turned and connected() does not mean the server has accepted yet. The address is zeroed
    // and the copy stops one byte short, which keeps the path terminated.
    explicit Client(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Client() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return connected_; }
    void write(const std::string& bytes) {
        size_t off = 0;
        while (off < bytes.size()) {
            // A send may take only part of the bytes, hence the offset. MSG_NOSIGNAL turns a write
            // to a dropped connection into an error instead of a SIGPIPE that would end the test
            // process. The error is swallowed because a flooding client may be dropped halfway
            // through its write.
            ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += size_t(n);
        }
    }
    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }
    // What is readable now, without waiting; nullopt once the server has closed the connection.
    std::optional<std::string> readNow() {
        std::string got;
        char buf[4096];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            // A zero timeout keeps the one thread free to turn the loop; waiting here would stop
            // the server that has to produce the bytes.
            if (::poll(&p, 1, 0) <= 0) return got;
            ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                got.append(buf, size_t(n));
                continue;
            }
            // A reset counts as a close just like an orderly end of stream. EAGAIN and EINTR only
            // mean nothing more for now, and the caller asks again after the next turn.
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                closedSeen_ = true;
                // Bytes that arrived ahead of the end are handed over first, with closedSeen_
                // already set; the next call meets the end again and returns nullopt.
                return got.empty() ? std::nullopt : std::optional<std::string>(got);
            }
            return got;
        }
    }
    bool closedSeen() const { return closedSeen_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closedSeen_ = false;
};

struct LineServerTest : ::testing::Test {
    test::TempDir dir{"vorn-ls"};
    RunLoop loop;
    std::vector<std::pair<LineServer::ClientId, std::string>> lines;
    std::map<LineServer::ClientId, LineServer::CloseReason> closed;
    std::map<LineServer::ClientId, PeerCredentials> peers;
    // Tests replace this to script the server's behaviour; it is looked up for each line, so it
    // can be assigned after start().
    std::function<void(LineServer&, LineServer::ClientId, const std::string&)> onLine =
        [](LineServer& s, LineServer::ClientId c, const std::string& line) { s.sendLine(c, "echo " + line); };
    // Declared last so that it is destroyed first, while the loop and the containers its handlers
    // write to still exist.
    std::unique_ptr<LineServer> server;

    void start(LineServer::Limits limits = {}) {
        server = std::make_unique<LineServer>(
            loop,
            LineServer::Handlers{[&](LineServer::ClientId c, const PeerCredentials& p) { peers[c] = p; },
                                 [&](LineServer::ClientId c, std::string line) {
                                     // Recorded before onLine runs, so lines keeps the order of
                                     // delivery even when a handler turns the loop itself and
                                     // other lines arrive inside it.
                                     lines.emplace_back(c, line);
                                     onLine(*server, c, line);
                                 },
                                 [&](LineServer::ClientId c, LineServer::CloseReason r) { closed[c] = r; },
                                 nullptr},
            limits);
        auto ok = server->listen(dir / "s.sock");
        ASSERT_TRUE(ok) << ok.error();
    }
    // Turns the loop until `client` has received `want` (or was closed), collecting what it got.
    std::string receive(Client& client, const std::string& want) {
        // On a time-out or a close this returns what came so far, and the caller's comparison
        // reports the difference. The search is for a substring, so the result may hold text
        // before or after the wanted part.
        std::string got;
        test::eventually(
            [&] {
                auto chunk = client.readNow();
                if (chunk) got += *chunk;
                return got.find(want) != std::string::npos || client.closedSeen();
            },
            10.0, [&] { loop.runOnce(0.01); });
        return got;
    }
    bool waitClosed(LineServer::ClientId id) {
        return test::eventually([&] { return closed.count(id) != 0; }, 10.0, [&] { loop.runOnce(0.01); });
    }
};

TEST_F(LineServerTest, SplitsLinesAcrossWritesKnowsThePeerAndAnswersAHalfClosedClient) {
    start();
    Client a(dir / "s.sock");
    ASSERT_TRUE(a.connected());
    // The writes cut "two" in half and leave the last line without a newline. The end of the
    // stream completes that last line, and its answer must still reach a client that has shut down
    // only its writing side.
    a.write("one\ntw");
    a.write("o\nlast without newline");
    a.shutdownWrite();
    std::string got = receive(a, "echo last without newline\n");
    EXPECT_EQ(got, "echo one\necho two\necho last without newline\n");
    ASSERT_TRUE(waitClosed(1));
    EXPECT_EQ(closed[1], LineServer::CloseReason::peerClosed);
    ASSERT_EQ(peers.count(1), 1u);
    // Client and server live in the same process, so the peer's credentials must equal the test's
    // own.
    EXPECT_EQ(peers[1].pid, ::getpid());
    EXPECT_EQ(peers[1].uid, ::getuid());
    EXPECT_EQ(peers[1].gid, ::getgid());
    EXPECT_EQ(server->clientCount(), 0u);
}

// What a client wrote right behind its connect is read in the turn that accepts it, not a poll later.
TEST_F(LineServerTest, AClientThatWroteBeforeItWasAcceptedIsServedInTheTurnThatAcceptsIt) {
    start();
    Client a(dir / "s.sock");
    ASSERT_TRUE(a.connected());
    a.write("early\n");
    // Exactly one turn with no waiting: the accept and the first read both have to happen in it.
    loop.runOnce(0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, "early");
    EXPECT_EQ(receive(a, "echo early\n"), "echo early\n");
}

// A handler that runs loop turns of its own (a modal alert waiting for its answer) holds its own
// client's next lines until it returns, while other clients are served meanwhile.
TEST_F(LineServerTest, AHandlerRunningTurnsOfItsOwnHoldsItsClientsNextLinesUntilItReturns) {
    start();
    Client a(dir / "s.sock"), b(dir / "s.sock");
    ASSERT_TRUE(a.connected() && b.connected());
    bool waiting = false, released = false;
    onLine = [&](LineServer& s, LineServer::ClientId c, const std::string& line) {
        if (line == "wait" && !waiting) {
            waiting = true;
            a.write("second\n");
            b.write("go\n");
            // While this handler for client 1 is still running, the nested turns deliver "go" from
            // client 2, which sets released and ends the loop. "second" is already sent but must
            // stay held. The 500 turns bound the wait, so a server that blocks other clients fails
            // the test instead of hanging it.
            for (int turns = 0; !released && turns < 500; ++turns) loop.runOnce(0.01);
        }
        if (line == "go") released = true;
        s.sendLine(c, "echo " + line);
    };
    a.write("wait\n");
    EXPECT_EQ(receive(a, "echo second\n"), "echo wait\necho second\n");
    EXPECT_EQ(receive(b, "echo go\n"), "echo go\n");
    using Line = std::pair<LineServer::ClientId, std::string>;
    // "go" lies between the two lines of client 1: it was served inside the wait, and "second"
    // only after it.
    EXPECT_EQ(lines, (std::vector<Line>{{1, "wait"}, {2, "go"}, {1, "second"}}));
}

TEST_F(LineServerTest, AClientOverTheLineCapIsDroppedAndOthersAreStillServed) {
    LineServer::Limits limits;
    limits.maxLine = 64;
    limits.tooLongReply = "too long\n";
    start(limits);
    struct Case {
        const char* name;
        std::string flood;
    };
    // With a cap of 64, 65 characters are one too many. The second case has no newline, so the cap
    // must act on unfinished input too. In the third, "fine" is a legal line ahead of the one that
    // gets the client dropped.
    const Case cases[] = {
        {"a whole line over the cap", std::string(65, 'x') + "\n"},
        {"an unfinished line over the cap", std::string(200, 'y')},
        {"a good line, then an over-long one", "fine\n" + std::string(100, 'z') + "\n"},
    };
    Client steady(dir / "s.sock");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client flooder(dir / "s.sock");
        ASSERT_TRUE(test::eventually([&] { return server->clientCount() == 2; }, 10.0, [&] { loop.runOnce(0.01); }));
        flooder.write(c.flood);
        std::string got = receive(flooder, "too long\n");
        // Searched rather than compared, because the third case may have "echo fine" in front of
        // the reply.
        EXPECT_NE(got.find("too long\n"), std::string::npos) << got;
        EXPECT_TRUE(test::eventually([&] { return !flooder.readNow() || flooder.closedSeen(); }, 10.0,
                                     [&] { loop.runOnce(0.01); }));
        steady.write("still here\n");
        EXPECT_EQ(receive(steady, "echo still here\n"), "echo still here\n");
    }
    int dropped = 0;
    for (auto& [id, reason] : closed) dropped += reason == LineServer::CloseReason::lineTooLong;
    EXPECT_EQ(dropped, 3);
    for (auto& [id, line] : lines) EXPECT_LE(line.size(), 64u);
}

TEST_F(LineServerTest, AClientThatStopsReadingIsDroppedAtTheQueueCap) {
    LineServer::Limits limits;
    limits.maxQueued = 256 * 1024;
    start(limits);
    std::string big(64 * 1024, 'b');
    onLine = [&](LineServer& s, LineServer::ClientId c, const std::string& line) {
        // The failing send is what ends this loop. Chunks of 64 KiB go to a client that never
        // reads, so once the socket takes no more they pile up towards the 256 KiB cap, and send
        // returns false.
        if (line == "flood")
            while (s.send(c, big)) {
            }
        else s.sendLine(c, "echo " + line);
    };
    Client stuck(dir / "s.sock");
    Client other(dir / "s.sock");
    stuck.write("flood\n");  // and never reads
    ASSERT_TRUE(waitClosed(1));
    EXPECT_EQ(closed[1], LineServer::CloseReason::queueFull);
    other.write("hello\n");
    EXPECT_EQ(receive(other, "echo hello\n"), "echo hello\n");
}

TEST_F(LineServerTest, CloseFromAHandlerDeliversTheAnswerFirstAndStopFromAHandlerIsSafe) {
    start();
    onLine = [&](LineServer& s, LineServer::ClientId c, const std::string& line) {
        if (line == "bye") {
            s.sendLine(c, "goodbye");
            s.close(c);
            // close() lets the queued "goodbye" go out but takes nothing new, so a later send
            // reports false.
            EXPECT_FALSE(s.sendLine(c, "after close"));
        } else if (line == "stop") {
            s.stop();
        }
    };
    Client a(dir / "s.sock");
    a.write("bye\nignored after bye\n");
    EXPECT_EQ(receive(a, "goodbye\n"), "goodbye\n");
    ASSERT_TRUE(waitClosed(1));
    EXPECT_EQ(closed[1], LineServer::CloseReason::closed);
    EXPECT_EQ(lines.size(), 1u);  // nothing read after the close

    Client b(dir / "s.sock");
    b.write("stop\nmore\n");
    // No answer is expected here; the call returns because the stop closes the connection, which
    // receive also takes as its end.
    receive(b, "\n");
    EXPECT_TRUE(b.closedSeen());
    EXPECT_FALSE(server->listening());
    // "more" came in the same write as "stop" and must not be delivered after it.
    EXPECT_EQ(lines.back().second, "stop");
}

TEST_F(LineServerTest, ListeningReplacesAStaleSocketButNeverAnotherFile) {
    // A run that crashed leaves its socket file behind: a bound socket closed without unlinking.
    std::string stale = dir / "s.sock";
    int raw = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, stale.c_str(), sizeof addr.sun_path - 1);
    // Binding creates the file and closing the descriptor does not remove it, so the path is left
    // occupied with nobody behind it.
    ASSERT_EQ(::bind(raw, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(raw);
    start();
    Client a(stale);
    a.write("hi\n");
    EXPECT_EQ(receive(a, "echo hi\n"), "echo hi\n");
    server.reset();
    EXPECT_FALSE(std::filesystem::exists(stale));  // the server leaves nothing behind

    LineServer other(loop, LineServer::Handlers{});
    { std::ofstream(dir / "data.txt") << "keep me"; }
    EXPECT_FALSE(other.listen(dir / "data.txt"));
    std::ifstream kept(dir / "data.txt");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");
    // A name of 200 bytes exceeds the 108 that sun_path holds on Linux, and listen must report
    // failure.
    EXPECT_FALSE(other.listen(std::string(200, 'p')));
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// Raw mode: chunks as they come, end of stream as a flag, and the client kept open for its answer
// until the owner closes it; a client that hangs up entirely is dropped.
TEST_F(LineServerTest, RawModeHandsOverBytesAndKeepsAHalfClosedClientForItsAnswer) {
    std::map<LineServer::ClientId, std::string> bytes;
    std::map<LineServer::ClientId, bool> ended;
    // The fourth handler selects raw mode. The line handler is set as well, only to show that it
    // is not called.
    server = std::make_unique<LineServer>(
        loop,
        LineServer::Handlers{nullptr, [&](LineServer::ClientId, std::string line) { lines.emplace_back(0, line); },
                             [&](LineServer::ClientId c, LineServer::CloseReason r) { closed[c] = r; },
                             [&](LineServer::ClientId c, std::string_view chunk, bool end) {
                                 bytes[c].append(chunk);
                                 if (end) ended[c] = true;
                             }},
        LineServer::Limits{});
    ASSERT_TRUE(server->listen(dir / "s.sock"));
    Client a(dir / "s.sock");
    a.write("no\nsplitting");
    a.shutdownWrite();
    ASSERT_TRUE(test::eventually([&] { return ended[1]; }, 10.0, [&] { loop.runOnce(0.01); }));
    EXPECT_EQ(bytes[1], "no\nsplitting");
    EXPECT_TRUE(lines.empty());
    // A few spare turns give the server the chance to drop the half-closed client, which it must
    // not do.
    for (int i = 0; i < 5; ++i) loop.runOnce(0.01);
    EXPECT_EQ(closed.count(1), 0u);  // still open for the answer
    EXPECT_TRUE(server->send(1, "answer\n"));
    server->close(1);
    EXPECT_EQ(receive(a, "answer\n"), "answer\n");
    ASSERT_TRUE(waitClosed(1));

    {
        // Leaving the block closes the socket in both directions, unlike the shutdownWrite above,
        // so client 2 is dropped without the owner calling close.
        Client gone(dir / "s.sock");
        gone.write("x");
        ASSERT_TRUE(test::eventually([&] { return bytes[2] == "x"; }, 10.0, [&] { loop.runOnce(0.01); }));
    }
    ASSERT_TRUE(waitClosed(2));
    EXPECT_FALSE(server->send(2, "late\n"));
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A newer copy of the program binds the same path; when the older one stops it leaves the newer
// copy's socket file in place.
TEST_F(LineServerTest, StoppingRemovesOnlyTheSocketFileItBound) {
    std::string path = dir / "shared.sock";
    start();
    ASSERT_TRUE(server->listen(path));
    LineServer newer(loop, LineServer::Handlers{nullptr, [](LineServer::ClientId, std::string) {}, nullptr, nullptr});
    // The second listen puts a new socket file at the path while the first server still holds its
    // old one, so the path alone no longer tells whose file it is.
    ASSERT_TRUE(newer.listen(path));
    server->stop();
    // No loop turn is needed, since the kernel completes the connect for a listening socket.
    EXPECT_TRUE(test::eventually([&] { return Client(path).connected(); }, 1)) << "the newer copy's socket stays";
    newer.stop();
    EXPECT_FALSE(std::filesystem::exists(path)) << "its binder removes it";
}

}  // namespace
}  // namespace vorn
