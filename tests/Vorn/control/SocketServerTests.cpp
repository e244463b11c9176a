#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/net/StreamSocket.h"
#include "Vorn/agents/SorletGate.h"
#include "Vorn/base/DeferredReply.h"
#include "Vorn/control/SocketServer.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"
#include "Vorn/control/ControlTestSupport.h"

namespace vorn {
namespace {

using json = nlohmann::json;
using test::SocketClient;

json parseReply(const std::string& line) { return json::parse(line, nullptr, false); }

// A server on a real socket under a temporary HOME; the test drives the main loop (or leaves it
// blocked by not driving it). Deadlines are short so that the busy paths run quickly.
class SocketServerTest : public ::testing::Test {
protected:
    SocketServerTest() : home("vorn-sock"), env("HOME", home.path()) { Log::resetForTesting(); }
    ~SocketServerTest() override {
        server.reset();
        Log::resetForTesting();
    }

    void startServer(double queueWait = 0.3, double grace = 0.6, double readTimeout = 0.5) {
        SocketServer::Options options;
        options.path = home / "vorn.sock";
        options.queueWait = queueWait;
        options.grace = grace;
        options.readTimeout = readTimeout;
        server = std::make_unique<SocketServer>(main, options);
        server->start(desk);
        ASSERT_TRUE(server->listening());
    }
    std::function<void()> drive() {
        return [this] { main.runOnce(0.002); };
    }
    std::string logText() { return readWholeFile(Log::url()).value_or(""); }

    test::TempDir home;
    test::ScopedEnv env;
    RunLoop main;
    test::FakeDesk desk;
    std::unique_ptr<SocketServer> server;
};

TEST_F(SocketServerTest, RawRequestsTable) {
    startServer();
    std::string big = R"({"cmd":"status","pad":")" + std::string(70000, 'a') + "\"}";
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        std::string expected;  // the reply line without its line feed
    };
    const std::vector<Case> cases = {
        {"status without args", {R"({"cmd":"status"})"}, R"({"ok":true,"code":0,"data":{"windows":2,"workspace":0}})"},
        {"numeric args are no words", {R"({"cmd":"workspace","args":[2]})"}, R"({"ok":false,"code":2,"data":"usage: workspace 1-9"})"},
        {"string args", {R"({"cmd":"workspace","args":["3"]})" "\n"}, R"({"ok":true,"code":0,"data":"workspace 3"})"},
        {"top-level array", {R"(["status"])"}, R"({"ok":false,"code":2,"data":"bad request"})"},
        {"top-level string", {R"("status")"}, R"({"ok":false,"code":2,"data":"bad request"})"},
        {"no cmd", {R"({"args":["x"]})"}, R"({"ok":false,"code":2,"data":"bad request"})"},
        {"70,000 bytes", {big}, R"({"ok":false,"code":2,"data":"bad request"})"},
        {"two writes", {R"({"cmd":"sta)", R"(tus"})"}, R"({"ok":true,"code":0,"data":{"windows":2,"workspace":3}})"},
        {"invalid UTF-8 in the request", {"{\"cmd\":\"st\xff\"}"}, R"({"ok":false,"code":2,"data":"bad request"})"},
        {"not JSON, one line", {"status\n"}, R"({"ok":false,"code":2,"data":"bad request"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SocketClient client(server->path());
        ASSERT_TRUE(client.connected());
        for (const auto& w : c.writes) {
            client.write(w);
            // Let the server read the first part on its own before the rest arrives.
            client.readUntil([](const std::string&) { return false; }, 0.02, drive());
        }
        std::string line = client.reply(5, drive());
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.substr(0, line.size() - 1), c.expected);
        client.toEnd(2, drive());
        EXPECT_TRUE(client.ended());
    }
    // Broken text in a reply is written as U+FFFD.
    desk.title = "a\xff";
    SocketClient client(server->path());
    client.write(R"({"cmd":"windows"})");
    auto reply = parseReply(client.reply(5, drive()));
    ASSERT_FALSE(reply.is_discarded());
    EXPECT_EQ(reply["data"][0]["title"], "a\xEF\xBF\xBD");
}

TEST_F(SocketServerTest, SilentAndEmptyClientsAreClosedUnanswered) {
    startServer();
    SocketClient empty(server->path());
    empty.shutdownWrite();
    EXPECT_EQ(empty.toEnd(3, drive()), "");
    EXPECT_TRUE(empty.ended());

    SocketClient silent(server->path());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(silent.toEnd(5, drive()), "");
    EXPECT_TRUE(silent.ended());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

    // A half-closed client still gets its answer.
    SocketClient halfClosed(server->path());
    halfClosed.write(R"({"cmd":"focus","args":["next","x"]})");
    halfClosed.shutdownWrite();
    EXPECT_EQ(halfClosed.reply(5, drive()), "{\"ok\":true,\"code\":0,\"data\":\"next\"}\n");
}

TEST_F(SocketServerTest, BlockedMainThreadAnswersEveryClientNotRunAndNeverRunsThem) {
    startServer(0.3, 0.6);
    std::vector<std::unique_ptr<SocketClient>> clients;
    for (int i = 0; i < 64; ++i) {
        clients.push_back(std::make_unique<SocketClient>(server->path()));
        ASSERT_TRUE(clients.back()->connected());
        clients.back()->write(R"({"cmd":"status"})");
    }
    // The main loop is not driven: it is "blocked".
    auto start = std::chrono::steady_clock::now();
    for (auto& c : clients) {
        auto reply = parseReply(c->reply(5));
        ASSERT_FALSE(reply.is_discarded()) << c->got();
        EXPECT_EQ(reply["code"], 5);
        EXPECT_EQ(reply["data"], "vorn busy \u2014 main thread unresponsive; 'status' was NOT run, safe to retry");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // Once free, the main thread reports the dropped commands instead of running them.
    main.drain();
    EXPECT_EQ(desk.statusCalls, 0);
    EXPECT_NE(logText().find("socket: dropped 'status' \u2014 its caller was already told busy, not run"), std::string::npos);
}

TEST_F(SocketServerTest, SlowCommandAnswersStillRunningAndCompletes) {
    startServer(0.3, 0.4);
    bool finished = false;
    desk.duringStatus = [&] {
        // The command itself is slow; the reply must not wait for it past the grace.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        finished = true;
    };
    SocketClient client(server->path());
    client.write(R"({"cmd":"status"})");
    // One turn runs the slow command; the server answers meanwhile from its own thread.
    client.readUntil([](const std::string&) { return false; }, 0.05);
    main.runOnce(0.5);
    EXPECT_TRUE(finished);
    auto reply = parseReply(client.reply(3));
    EXPECT_EQ(reply["code"], 6);
    EXPECT_EQ(reply["data"],
              "vorn busy \u2014 'status' started and has not finished; it may still take effect, check state before retrying");
}

// A command that answers later: its caller gets the later answer (not what the command returned at
// once), and one whose answer never comes is told "still running" at the deadline, the late answer
// then going nowhere.
struct DeferringDesk : test::FakeDesk {
    std::optional<DeferredReply::Send> later;
    CommandResult cliCloudflare(const std::vector<std::string>&) override {
        later = DeferredReply::take();
        return CommandResult::success("at once");
    }
};

TEST_F(SocketServerTest, ACommandThatAnswersLaterIsAnsweredWithItsLaterAnswer) {
    DeferringDesk deferring;
    SocketServer::Options options;
    options.path = home / "later.sock";
    options.queueWait = 0.3;
    options.grace = 0.6;
    SocketServer later(main, options);
    later.start(deferring);
    ASSERT_TRUE(later.listening());

    SocketClient client(later.path());
    client.write(R"({"cmd":"cloudflare","args":["open"]})");
    ASSERT_TRUE(test::eventually([&] {
        main.runOnce(0.002);
        return deferring.later.has_value();
    }, 5));
    client.readUntil([](const std::string&) { return false; }, 0.1, drive());
    EXPECT_EQ(client.got(), "") << "nothing is said before the answer comes";
    (*deferring.later)(CommandResult::success("later"));
    EXPECT_EQ(parseReply(client.reply(3, drive()))["data"], "later");
    EXPECT_EQ(client.got().find("at once"), std::string::npos);

    deferring.later.reset();
    SocketClient waiting(later.path());
    waiting.write(R"({"cmd":"cloudflare","args":["open"]})");
    auto reply = parseReply(waiting.reply(5, drive()));
    EXPECT_EQ(reply["code"], 6) << waiting.got();
    ASSERT_TRUE(deferring.later.has_value());
    (*deferring.later)(CommandResult::success("too late"));
    main.runOnce(0.01);
    waiting.toEnd(2, drive());
    EXPECT_EQ(waiting.got().find("too late"), std::string::npos);

    // Outside a socket command nothing can answer later.
    EXPECT_FALSE(DeferredReply::take().has_value());
}

TEST_F(SocketServerTest, SetupMessagesIsAnsweredWhileTheMainThreadIsBlocked) {
    startServer(2.0, 2.0);
    SocketClient client(server->path());
    client.write(R"({"cmd":"setup","args":["messages","status"]})");
    auto start = std::chrono::steady_clock::now();
    auto reply = parseReply(client.reply(5));  // main loop not driven
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(reply["code"], 5);
    EXPECT_EQ(reply["data"], "setup: not available yet");
}

// The main thread writes a reply straight to the socket; what the socket does not take at once
// goes out from the server thread after it, so a reply far larger than the socket's buffer still
// arrives whole, once, and ends the connection.
TEST_F(SocketServerTest, AReplyLargerThanTheSocketTakesArrivesWholeAndOnce) {
    startServer();
    desk.title = std::string(700000, 't');
    SocketClient client(server->path());
    client.write(R"({"cmd":"windows"})");
    const std::string all = client.toEnd(10, drive());
    EXPECT_TRUE(client.ended());
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.find('\n'), all.size() - 1);
    auto reply = parseReply(all);
    ASSERT_FALSE(reply.is_discarded()) << all.size();
    EXPECT_EQ(reply["data"][0]["title"], desk.title);
    EXPECT_EQ(reply["data"][1]["id"], 12);
}

// A refusal that the words alone decide never waits for the main thread: answered at once with the
// main loop blocked, where a request for the desk would wait out the queue and be told busy.
TEST_F(SocketServerTest, RefusalsDecidedByTheWordsAreAnsweredWhileTheMainThreadIsBlocked) {
    startServer(2.0, 2.0);
    const std::string unknownTail =
        "' \u2014 status windows layout workspace focus theme profile panel show ai doctor files";
    struct Case {
        const char* request;
        std::string data;
    };
    const std::vector<Case> cases = {
        {R"({"cmd":"ax"})", "usage: ax rearm"},
        {R"({"cmd":"ax","args":["rearms"]})", "usage: ax rearm"},
        {R"({"cmd":"bogus","args":["rearm"]})", "unknown 'bogus" + unknownTail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        SocketClient client(server->path());
        client.write(c.request);
        auto start = std::chrono::steady_clock::now();
        auto reply = parseReply(client.reply(5));  // main loop not driven
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ASSERT_FALSE(reply.is_discarded()) << client.got();
        EXPECT_EQ(reply["code"], 2);
        EXPECT_EQ(reply["data"], c.data);
    }
}

// `perf snap on|off` waits for the desktop-reading tool: it runs off the main thread and is answered
// when the tool is done, main loop blocked or not; the tool's trouble is in the answer.
TEST_F(SocketServerTest, SnapIsAnsweredWhileTheMainThreadIsBlocked) {
    test::ScopedEnv tool("VORN_KESP", home / "no-kesp");
    UserDefaults::resetStandard();
    startServer(0.3, 0.6);
    SocketClient client(server->path());
    client.write(R"({"cmd":"perf","args":["snap","on"]})");
    auto reply = parseReply(client.reply(5));  // main loop not driven
    ASSERT_FALSE(reply.is_discarded()) << client.got();
    EXPECT_EQ(reply["code"], 1);
    EXPECT_EQ(reply["data"]["snap"], true);
    ASSERT_EQ(reply["data"]["failed"].size(), 3u);
    EXPECT_EQ(reply["data"]["failed"][0], "system.windows.animations: kesp is not installed at " + (home / "no-kesp"));
    EXPECT_TRUE(UserDefaults::standard().boolFor("snap.windows", false));
    UserDefaults::resetStandard();
}

// `sorlet status NAME…` waits for the keychain tool: it runs off the main thread, so it is answered
// with the tool's verdict while the main loop is blocked, where a claimed request would be told busy.
TEST_F(SocketServerTest, SorletStatusIsAnsweredWhileTheMainThreadIsBlocked) {
    test::TempDir state{"vorn-sock-sorlet"};
    test::ScopedEnv stateEnv("SORLET_STATE", state.path());
    ASSERT_TRUE(Paths::makeDirectories(home / ".local/bin") && Paths::makeDirectories(state / "armed"));
    ASSERT_EQ(::symlink((std::string(VORN_FIXTURES_DIR) + "/remote/sorlet").c_str(), (home / ".local/bin/sorlet").c_str()), 0);
    ASSERT_TRUE(writeFileAtomically(state / "armed/GH_TOKEN", ""));
    SorletGate::clearCache();
    startServer(0.3, 0.6);
    struct Case {
        const char* request;
        int code;
        json data;
    };
    const std::vector<Case> cases = {
        {R"({"cmd":"sorlet","args":["status","GH_TOKEN"]})", 0, {{"armed", true}, {"names", {"GH_TOKEN"}}}},
        {R"({"cmd":"sorlet","args":["status","GH_TOKEN","NPM_TOKEN"]})", 1,
         {{"armed", false}, {"names", {"GH_TOKEN", "NPM_TOKEN"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        SocketClient client(server->path());
        client.write(c.request);
        auto reply = parseReply(client.reply(5));  // main loop not driven
        ASSERT_FALSE(reply.is_discarded()) << client.got();
        EXPECT_EQ(reply["code"], c.code);
        EXPECT_EQ(reply["data"], c.data);
    }
    EXPECT_EQ(readWholeFile(state / "log").value_or(""), "config status GH_TOKEN\nconfig status GH_TOKEN NPM_TOKEN\n");
    SorletGate::clearCache();
}

TEST_F(SocketServerTest, ClientGoneBeforeItsReplyHarmsNoOne) {
    startServer();
    {
        SocketClient gone(server->path());
        gone.write(R"({"cmd":"workspace","args":["4"]})");
        gone.readUntil([](const std::string&) { return false; }, 0.05);
    }
    for (int i = 0; i < 20; ++i) main.runOnce(0.01);
    EXPECT_EQ(desk.workspace, 3);  // it ran; its reply had nowhere to go
    SocketClient next(server->path());
    next.write(R"({"cmd":"status"})");
    EXPECT_EQ(parseReply(next.reply(5, drive()))["code"], 0);
}

// The main loop writes a command's whole answer itself and never wakes the server thread for it: the
// server lets go of the connection when the caller hangs up, or at the deadline for one that keeps
// its end open. Either way no descriptor is left behind.
size_t openDescriptors() {
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

TEST_F(SocketServerTest, AnAnsweredCallerIsLetGoWhenItHangsUpOrAtTheDeadline) {
    for (double queueWait : {30.0, 0.3}) {
        SCOPED_TRACE(queueWait);
        startServer(queueWait, 2 * queueWait);
        const size_t before = openDescriptors();
        SocketClient caller(server->path());
        caller.write(R"({"cmd":"status"})");
        EXPECT_EQ(parseReply(caller.reply(5, drive()))["code"], 0);
        EXPECT_EQ(caller.toEnd(5, drive()), caller.got());  // the answer is whole: the stream ends
        EXPECT_TRUE(caller.ended());
        // A deadline far off leaves only the hang-up to end it; a near one ends it with the caller open.
        if (queueWait > 1) caller.close();
        const size_t kept = queueWait > 1 ? 0 : 1;
        EXPECT_TRUE(test::eventually([&] { return openDescriptors() == before + kept; }, 5.0, drive()));
        server.reset();
    }
}

TEST_F(SocketServerTest, SocketFileIsPrivateAndAStaleOneIsReplaced) {
    // A socket file left by an earlier run.
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path = home / "vorn.sock";
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    startServer();
    struct stat st {};
    ASSERT_EQ(::stat(server->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    SocketClient client(server->path());
    client.write(R"({"cmd":"status"})");
    EXPECT_EQ(parseReply(client.reply(5, drive()))["code"], 0);
}

// A path too long for a socket address (a long home folder) is still served, through its folder.
TEST_F(SocketServerTest, ALongPathIsServedThroughItsFolder) {
    SocketServer::Options options;
    // A folder too long for a socket address (as a long home folder makes it), the socket's own
    // name as short as the program's are.
    const std::string folder = home.path() + "/" + std::string(120, 'x');
    ASSERT_TRUE(Paths::makeDirectories(folder));
    options.path = folder + "/vorn.sock";
    SocketServer longOne(main, options);
    longOne.start(desk);
    ASSERT_TRUE(longOne.listening()) << logText();
    auto fd = StreamSocket::connectUnix(options.path);
    ASSERT_TRUE(fd) << fd.error();
    ASSERT_TRUE(StreamSocket::sendAll(*fd, R"({"cmd":"status"})" "\n"));
    std::string got;
    EXPECT_TRUE(test::eventually([&] {
        main.runOnce(0.01);
        pollfd p{*fd, POLLIN, 0};
        char buffer[4096];
        if (::poll(&p, 1, 0) == 1) {
            const ssize_t n = ::read(*fd, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, size_t(n));
        }
        return got.find('\n') != std::string::npos;
    }, 5));
    ::close(*fd);
    EXPECT_EQ(parseReply(got)["code"], 0) << got;
}

TEST_F(SocketServerTest, PeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    startServer();
    // Even with a permissive file mode, the peer's credentials decide.
    ::chmod(server->path().c_str(), 0666);
    ::chmod(home.path().c_str(), 0755);
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        SocketClient other(server->path());
        if (!other.connected()) ::_exit(4);
        other.write(R"({"cmd":"workspace","args":["9"]})");
        std::string got = other.toEnd(5);
        ::_exit(got.empty() && other.ended() ? 0 : 5);
    }
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) main.runOnce(0.01);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(desk.workspace, -1);
    EXPECT_NE(logText().find("socket: refused a peer of uid 65534"), std::string::npos);
}

}  // namespace
}  // namespace vorn
