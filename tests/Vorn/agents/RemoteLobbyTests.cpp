// The remote lobby and remote ssh lanes against the fake ssh, which runs each remote command under a
// second "remote" HOME where real holders run, and the TCP fallback against a real server on loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/core/LiveChild.h"
#include "Platform/system/HostInfo.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/RemoteLobby.h"
#include "Vorn/agents/RemoteServer.h"
#include "Vorn/agents/SshCommand.h"
#include "Vorn/agents/RemoteFixture.h"
#include "support/TestPaths.h"

namespace vorn {
namespace {

using nlohmann::json;
using test::AppHome;

// The other machine: its HOME, its PATH (the holder from the build, the system's tools), and the fake
// ssh that reaches it.
struct RemoteMachine {
    // The body runs after the members below are built, so `home` is already a real folder here,
    // and both paths are made inside it.
    RemoteMachine() {
        Paths::makeDirectories(sessions(), 0700);
        Paths::makeDirectories(home / ".claude/sessions");
    }
    std::string sessions() const { return home.path() + "/Library/Application Support/Vorn/sessions"; }
    // A holder on the other machine, in its default sessions folder.
    std::unique_ptr<test::HolderProcess> holder(const std::string& id, const std::vector<std::string>& args) {
        // Set for this call only, so that the holder started here writes into the other machine's
        // folder. AppHome keeps the variable unset for the rest of the test, and the lobby in this
        // process must not look there.
        test::ScopedEnv dir{"VORN_SESSIONS_DIR", sessions()};
        std::vector<std::string> all = {"--id", id};
        all.insert(all.end(), args.begin(), args.end());
        auto h = std::make_unique<test::HolderProcess>(sessions(), id, all);
        // The result of the wait is dropped: after 10 seconds without a socket and a record the
        // holder is returned all the same, and the test fails at a later expectation instead.
        test::eventually([&] { return Paths::exists(h->path("sock")) && h->record().is_object(); }, 10,
                         [] { ::poll(nullptr, 0, 10); });
        return h;
    }
    // A log that does not exist yet reads as empty text, so checks that something was not run also
    // hold when ssh was never started.
    std::string sshLog() const { return readWholeFile(log / "ssh.log").value_or(""); }

    // The order of these members matters. The two folders come first because the variables below
    // take their paths, and since members are destroyed in reverse, the variables go before the
    // folders they name.
    test::TempDir home{"vorn-rm"};
    test::TempDir log{"vorn-rml"};
    test::ScopedEnv ssh{"VORN_SSH", test::remoteFixture("ssh")};
    test::ScopedEnv sshHome{"FAKE_SSH_HOME", home.path()};
    test::ScopedEnv sshLogEnv{"FAKE_SSH_LOG", log / "ssh.log"};
    test::ScopedEnv sshPath{"FAKE_SSH_PATH", std::string(VORN_BIN_DIR) + ":/usr/local/bin:/usr/bin:/bin"};
    test::ScopedEnv claude{"QUON_CLAUDE_BIN", test::vendorFixture("fake_claude")};
    test::ScopedEnv mcp{"QUON_CLAUDE_MCP_CONFIG", std::nullopt};
};

// A python3 that runs without the shell's PATH set-up (pyenv shims need theirs).
std::string python3() {
    ProcessSpec spec;
    spec.argv = {"python3", "-c", "import sys;print(sys.executable)"};
    auto r = ChildProcess::runSync(spec);
    // `print` ends the path with a newline. It has to go, since the path becomes the target of a
    // symbolic link, which would otherwise name no file.
    std::string path = r.standardOutput;
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

// Call it after an AppHome exists: that constructor resets the standard defaults, so hosts set
// earlier would not belong to the private HOME.
void setHosts(const std::vector<std::string>& hosts) { UserDefaults::standard().setStringArray("remote.hosts", hosts); }

// The list holds one host that answers, one entry shaped like an ssh option and one host that
// cannot be resolved. The second must never reach ssh, and the third must not hold back the rows
// of the first.
TEST(RemoteLobby, PollsHostsOverSSH) {
    AppHome home{"vorn-rl"};
    RemoteMachine remote;
    test::ScopedEnv unresolved{"FAKE_SSH_UNRESOLVED", "gone"};
    auto holder = remote.holder("0a1b2c3d", {"--agent", "claude"});
    // The option's command would create this file, so its absence after the poll shows that the
    // entry was not run.
    const std::string planted = home / "planted";
    setHosts({"studio", "-oProxyCommand=touch " + planted, "gone"});

    auto lobby = RemoteLobby::make();
    int changes = 0;
    lobby->onChange = [&] { ++changes; };
    lobby->poll();
    lobby->poll();  // both hosts are still in flight
    EXPECT_TRUE(home.until([&] { return lobby->inFlight.empty(); }, 20));
    const std::string sshRuns = remote.sshLog();
    // The fake ssh logs one line for each run. Studio and gone make 2; a second run by the
    // overlapping poll would make 4.
    EXPECT_EQ(std::count(sshRuns.begin(), sshRuns.end(), '\n'), 2) << sshRuns;
    EXPECT_EQ(remote.sshLog().find("ProxyCommand"), std::string::npos);
    EXPECT_FALSE(Paths::exists(planted));
    EXPECT_EQ(home.count("lobby: skipping \"-oProxyCommand=touch " + planted + "\" — not a host name"), 1u);
    EXPECT_NE(home.log().find("lobby: polling studio, gone"), std::string::npos);

    auto rows = lobby->all();
    ASSERT_EQ(rows.size(), 1u) << home.log();
    EXPECT_EQ(rows[0].id, "0a1b2c3d");
    EXPECT_EQ(rows[0].host, "studio");
    EXPECT_EQ(rows[0].lane, "agent");
    EXPECT_EQ(lobby->transport.at("studio"), RemoteLobby::Transport::ssh);
    EXPECT_NE(home.log().find("lobby studio: 1 agent session(s) via ssh [raw 1, dead 0]"), std::string::npos);
    ASSERT_TRUE(lobby->errors.count("gone"));
    // `rfind` from position 0 is a test of the beginning. What follows "muster: " comes from the
    // attempt over TCP and is left open.
    EXPECT_EQ(lobby->errors.at("gone").rfind("ssh: ssh: Could not resolve hostname gone: Name or service not known · muster: ", 0), 0u)
        << lobby->errors.at("gone");
    // Both hosts have finished, yet the callback ran once: only studio brought rows.
    EXPECT_EQ(changes, 1);

    // The same failure again: no second warning; the same rows: no change.
    lobby->poll();
    EXPECT_TRUE(home.until([&] { return lobby->inFlight.empty(); }, 20));
    EXPECT_EQ(home.count("lobby gone: "), 1u);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(home.count("lobby studio: 1 agent session(s)"), 1u);
    // Three polls of an unchanged host list have left a single polling line.
    EXPECT_EQ(home.count("lobby: polling"), 1u);
}

TEST(RemoteLobby, NoHostsAndTheTCPFallback) {
    AppHome home{"vorn-rl"};
    RemoteMachine remote;
    auto lobby = RemoteLobby::make();
    lobby->poll();
    EXPECT_NE(home.log().find("lobby: polling no hosts — `vorn remote hosts add <name>`"), std::string::npos);
    EXPECT_TRUE(lobby->inFlight.empty());

    // ssh is refused; the host's server answers over TCP (this machine's own, on loopback).
    test::FakeTailscale tailscale;
    // The first address is this machine's own and the second is the caller's on loopback. The
    // server admits a caller whose login equals its own machine's, so both get the same one.
    tailscale.whois("100.64.0.1", "jo@example.com");
    tailscale.whois("127.0.0.1", "jo@example.com", "laptop");
    // Port 0 lets the system pick a free port, which is why the lobby is told the number from
    // `port()` before it polls.
    auto server = RemoteServer::make("127.0.0.1", 0);
    ASSERT_TRUE(server->start().ok);
    ProcessSpec sleeper;
    sleeper.argv = {"/bin/sleep", "30"};
    // The session list leaves out records whose holder is not running, so the handwritten record
    // needs the pid of a live process. No real holder or socket is needed for listing.
    auto live = LiveChild::start(sleeper.argv, {}, nullptr);
    ASSERT_TRUE(live);
    json record = {{"id", "0a1b2c3d"}, {"holder_pid", static_cast<int>((*live)->pid())}, {"lane", "agent"},
                   {"agent_state", "WAITING"}, {"pid", 77}};
    writeFileAtomically(home.sessions() + "/0a1b2c3d.json", record.dump());
    test::ScopedEnv denied{"FAKE_SSH_DENIED", "localhost"};
    setHosts({"localhost"});
    lobby->serverPort = server->port();
    lobby->poll();
    EXPECT_TRUE(home.until([&] { return lobby->inFlight.empty(); }, 20));
    ASSERT_EQ(lobby->all().size(), 1u) << home.log();
    EXPECT_EQ(lobby->all()[0].agent, "agent");
    // The record says "WAITING"; the row carries the state in lower case.
    EXPECT_EQ(lobby->all()[0].state, "waiting");
    EXPECT_EQ(lobby->transport.at("localhost"), RemoteLobby::Transport::zuriva);
    EXPECT_NE(home.log().find("lobby localhost: 1 agent session(s) via zuriva"), std::string::npos);

    // Both failing: the texts of both.
    server->stop();
    lobby->poll();
    EXPECT_TRUE(home.until([&] { return lobby->inFlight.empty(); }, 20));
    // The row of the earlier answer does not outlive a poll in which both ways fail.
    EXPECT_TRUE(lobby->all().empty());
    EXPECT_EQ(lobby->errors.at("localhost"),
              "ssh: no key accepted — `ssh-copy-id localhost` once · muster: connection refused");
    EXPECT_EQ(lobby->transport.at("localhost"), RemoteLobby::Transport::zuriva);
    (*live)->terminate();
}

// The transcript is found in two steps. The record named after the pid gives the session id and
// the folder, and the folder with its slashes and dots turned into dashes names the project:
// "/w/x.y" becomes "-w-x-y", which holds "s-1.jsonl".
TEST(RemoteLobby, TranscriptTail) {
    AppHome home{"vorn-rl"};
    RemoteMachine remote;
    writeFileAtomically(remote.home / ".claude/sessions/4242.json", R"({"pid":4242,"sessionId":"s-1","cwd":"/w/x.y"})");
    Paths::makeDirectories(remote.home / ".claude/projects/-w-x-y");
    writeFileAtomically(remote.home / ".claude/projects/-w-x-y/s-1.jsonl", "first line\nsecond\nthird\n");
    // The outer optional tells whether the callback has run, the inner result whether it
    // succeeded.
    std::optional<Result<RemoteLobbyRules::Transcript, std::string>> got;
    // The file is 11 + 7 + 6 = 24 bytes. Its last 12 are "econd", a newline, "third" and a
    // newline; the line cut in half is dropped, which leaves "third". The size reported is still
    // that of the whole file.
    RemoteLobby::transcript("studio", 4242, 12, [&](auto r) { got = std::move(r); });
    ASSERT_TRUE(test::eventually([&] { return got.has_value(); }, 20));
    ASSERT_TRUE(*got) << got->error();
    EXPECT_EQ((*got)->size, 24u);
    EXPECT_EQ((*got)->text, "third\n");
    EXPECT_EQ((*got)->record.cwd, "/w/x.y");

    // Without the reset the next wait would end at once on the first answer.
    got.reset();
    RemoteLobby::transcript("studio", 99, 10, [&](auto r) { got = std::move(r); });
    ASSERT_TRUE(test::eventually([&] { return got.has_value(); }, 20));
    ASSERT_FALSE(*got);
    EXPECT_EQ(got->error(), "no record for pid 99");
}

TEST(RemoteLobby, CloseMastersUsesThePrivateControlFolder) {
    AppHome home{"vorn-rl"};
    RemoteMachine remote;
    setHosts({"studio", "-oProxyCommand=x"});
    RemoteLobby::closeMasters();
    ASSERT_TRUE(test::eventually([&] { return !remote.sshLog().empty(); }));
    auto folder = SshCommand::controlFolder();
    ASSERT_TRUE(folder);
    // The whole log is compared, so this also shows that the entry shaped like an option caused no
    // run. ssh itself replaces %C with a hash of the connection.
    EXPECT_EQ(remote.sshLog(), "-o | ControlPath=" + *folder + "/%C | -O | exit | studio\n");
    struct stat st{};
    // `lstat` looks at the path itself, so a symbolic link standing in for the folder would not
    // pass with its target's mode.
    ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RemoteLanes, SSHLaneDrivesARemoteAgent) {
    AppHome home{"vorn-rl"};
    RemoteMachine remote;
    auto holder = remote.holder("0a1b2c3d", {"--agent", "claude"});
    // With nc on the other machine, and without it (the python relay).
    const std::string noNc = home / "bin";
    // This folder will hold only `sh` and `python3`. As the whole PATH of the second round it
    // makes `nc` impossible to find.
    Paths::makeDirectories(noNc);
    ::symlink("/bin/sh", (noNc + "/sh").c_str());
    ::symlink(python3().c_str(), (noNc + "/python3").c_str());
    for (const std::string& path : {std::string(VORN_BIN_DIR) + ":/usr/local/bin:/usr/bin:/bin", noNc}) {
        // Replaces the PATH set by RemoteMachine for one round of the loop.
        test::ScopedEnv sshPath{"FAKE_SSH_PATH", path};
        auto lane = LaneLink::make("0a1b2c3d", "studio");
        ASSERT_TRUE(lane->connect());
        // Over ssh the role is owner as soon as `connect` returns. The direct lane further down
        // has to wait for the server to grant it.
        EXPECT_EQ(lane->role, LobbyRole::owner);
        EXPECT_TRUE(home.until([&] { return lane->connected; }));
        // "hello" is 5 bytes, and the reply awaited below names that count.
        lane->say("hello");
        EXPECT_TRUE(home.until([&] {
            for (const auto& item : lane->stream.items())
                if (item.text.find("got 5 bytes") != std::string::npos) return true;
            return false;
        }, 20)) << path << "\n" << holder->log();
    }
    EXPECT_NE(holder->log().find("(owner:" + HostInfo::loginName() + "@"), std::string::npos) << holder->log();
    EXPECT_NE(holder->log().find(", driver) declared"), std::string::npos) << holder->log();
}

TEST(RemoteLanes, SSHFailuresAndRefusedIds) {
    AppHome home{"vorn-rl"};
    RemoteMachine remote;
    test::ScopedEnv unresolved{"FAKE_SSH_UNRESOLVED", "gone"};
    auto lane = LaneLink::make("0a1b2c3d", "gone");
    // `connect` returns true even for a host that cannot be reached; the failure arrives later in
    // `connectError`, while the loop turns.
    ASSERT_TRUE(lane->connect());
    EXPECT_TRUE(home.until([&] { return lane->connectError.has_value(); }));
    EXPECT_EQ(*lane->connectError, "ssh: Could not resolve hostname gone: Name or service not known");

    const std::string planted = home / "x";
    auto evil = LaneLink::make("$(touch " + planted + ")", "studio");
    ASSERT_TRUE(evil->connect());
    EXPECT_TRUE(home.until([&] { return evil->connectError.has_value(); }));
    EXPECT_NE(evil->connectError->find("not a session id"), std::string::npos);
    EXPECT_FALSE(Paths::exists(planted));
    // The id was refused before any ssh command was built from it, so the log has no trace of its
    // text.
    EXPECT_EQ(remote.sshLog().find("touch"), std::string::npos);

    // Here the id is valid and the host is the odd part. The lane has to end in an error without
    // creating the file.
    auto option = LaneLink::make("0a1b2c3d", "-oProxyCommand=touch " + planted);
    ASSERT_TRUE(option->connect());
    EXPECT_TRUE(home.until([&] { return option->connectError.has_value(); }));
    EXPECT_FALSE(Paths::exists(planted));
}

TEST(RemoteLanes, DirectLaneThroughTheServer) {
    AppHome home{"vorn-rl"};
    test::ScopedEnv claude{"QUON_CLAUDE_BIN", test::vendorFixture("fake_claude")};
    test::ScopedEnv mcp{"QUON_CLAUDE_MCP_CONFIG", std::nullopt};
    test::FakeTailscale tailscale;
    tailscale.whois("100.64.0.1", "jo@example.com");
    tailscale.whois("127.0.0.1", "jo@example.com", "laptop");
    auto server = RemoteServer::make("127.0.0.1", 0);
    ASSERT_TRUE(server->start().ok);
    auto holder = test::startHolder(home, "0a1b2c3d", {"--agent", "claude"});
    auto lane = LaneLink::make("0a1b2c3d", "localhost");
    // Transport and port are set before `connect`, because the server listens on a port the system
    // chose.
    lane->remoteTransport = LaneLink::Transport::zuriva;
    lane->remotePort = server->port();
    ASSERT_TRUE(lane->connect());
    EXPECT_TRUE(home.until([&] { return lane->role == LobbyRole::owner; }));
    EXPECT_NE(home.log().find("lane 0a1b2c3d on localhost: granted owner"), std::string::npos);
    lane->say("four");
    EXPECT_TRUE(home.until([&] {
        for (const auto& item : lane->stream.items())
            if (item.text.find("got 4 bytes") != std::string::npos) return true;
        return false;
    }, 20));

    // The same address now belongs to another login, so a new connection is refused although the
    // first lane was granted owner.
    tailscale.whois("127.0.0.1", "sam@example.com", "laptop");
    auto other = LaneLink::make("0a1b2c3d", "localhost");
    other->remoteTransport = LaneLink::Transport::zuriva;
    other->remotePort = server->port();
    ASSERT_TRUE(other->connect());
    EXPECT_TRUE(home.until([&] { return other->connectError.has_value(); }));
    EXPECT_EQ(other->connectError, "not allowed");
}

}  // namespace
}  // namespace vorn
