// The holder under load and against hostile local peers: crowds of viewers that never read, frames
// that never finish, no descriptors left, connect loops, things planted where the record is written.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "e2e/FakeHolder.h"
#include "e2e/HolderHarness.h"
#include "e2e/TmuxPane.h"
#include "support/TestPaths.h"

namespace vorn {
namespace {

using test::HolderClient;
using test::Session;

// A number from the holder's /proc status file, in KiB ("VmRSS").
// In an address-sanitizer build the holder carries the sanitizer's shadow memory and its quarantine of
// freed blocks, so its resident size says nothing about its own buffers: the memory bounds are checked
// in the ordinary build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeIsTheHolders = false;
#else
constexpr bool kResidentSizeIsTheHolders = true;
#endif

long status_kib(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

// User plus system time the process has used, in clock ticks.
long cpu_ticks(pid_t pid) {
    const std::string text = test::readProcessFile(pid, "stat");
    auto fields = text.substr(text.rfind(')') + 2);
    std::istringstream words(fields);
    std::string word;
    long utime = 0, stime = 0;
    for (int i = 3; words >> word; ++i) {
        if (i == 14) utime = std::stol(word);
        if (i == 15) {
            stime = std::stol(word);
            break;
        }
    }
    return utime + stime;
}

long file_size(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// A connection attempt that never blocks: the descriptor, or -1 when the backlog is full.
int connect_now(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
}

// Whether the peer has closed `fd` (an end of stream is waiting, after whatever it sent).
bool peer_closed(int fd) {
    char chunk[65536];
    for (;;) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0) return true;
        if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

// Whether the peer has closed `fd`, seen without reading anything from it: a connection that reads is
// no silent one.
bool hung_up(int fd) {
    pollfd entry{fd, POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLRDHUP)) != 0;
}

class HolderLoad : public testing::Test {
protected:
    test::TempDir dir{"qzl"};
    test::ScopedEnv sessions{"VORN_SESSIONS_DIR", dir.path()};
    test::ScopedEnv shell{"SHELL", std::string("/bin/sh")};

    static bool poll_until(const std::function<bool()>& condition, double seconds = 10) {
        return test::eventually(condition, seconds, [] { ::poll(nullptr, 0, 20); });
    }
};

TEST_F(HolderLoad, FiveHundredSilentViewersKeepTheHolderBoundedAndAFreshViewerIsServed) {
    // A full output ring, so that every new viewer is owed a 1 MiB replay.
    Session session(dir.path(), "a1",
                    {"sh", "-c", "yes 0123456789abcdefghijklmnopqrstuvwxyz | head -c 1200000; echo READY; sleep 100"});
    ASSERT_TRUE(session.first.read_until_output("READY"));
    std::vector<HolderClient> silent;
    for (int i = 0; i < 500; ++i) {
        auto client = HolderClient::connect(session.holder.path("sock"), 5);
        ASSERT_TRUE(client) << i;
        client->send_json({{"op", "hello"}, {"role", "viewer"}, {"actor", "silent-" + std::to_string(i)}});
        silent.push_back(std::move(*client));
    }
    // The crowd is cut at the bound: a watcher past it is told why, after what it was already sent,
    // and let go; the ones served never read a byte.
    ASSERT_TRUE(silent.back().wait_closed());
    auto refusals = silent.back().refusals();
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0]["of"], "hello");
    EXPECT_EQ(refusals[0]["reason"], "too many viewers (at most 64)");
    ASSERT_TRUE(session.record_shows([](const auto& r) { return r.value("viewers", 0) == 64; }));
    ASSERT_TRUE(session.log_has("silent-62, viewer) declared"));
    long crowded = status_kib(session.holder.pid(), "VmRSS");
    if (kResidentSizeIsTheHolders) {
        EXPECT_LT(crowded, 32 * 1024) << "KiB with 63 silent viewers";
    }

    silent.clear();
    ASSERT_TRUE(session.record_shows([](const auto& r) { return r.value("viewers", 0) == 1; }));
    auto fresh = HolderClient::connect(session.holder.path("sock"));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->read_until_output("READY"));
    EXPECT_TRUE(fresh->read_until([&](const auto&) { return fresh->last_status().is_object(); }));
    // What the crowd took has gone back.
    if (kResidentSizeIsTheHolders) {
        EXPECT_TRUE(poll_until([&] { return status_kib(session.holder.pid(), "VmRSS") < 16 * 1024; }))
            << status_kib(session.holder.pid(), "VmRSS") << " KiB after the crowd left";
    }
}

TEST_F(HolderLoad, SixtyFourSilentConnectionsLockNobodyOutOfTheirSession) {
    test::ScopedEnv grok{"QUON_GROK_BIN", std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/fake_grok"};
    test::ScopedEnv fake_dir{"FAKE_VENDOR_DIR", dir.path()};
    // 64 connections that say nothing and read nothing, in place at once: the lock-out of a leaking
    // script or a stuck monitor.
    auto silent_crowd = [&](const std::string& sock) {
        std::vector<int> crowd;
        EXPECT_TRUE(poll_until([&] {
            if (int fd = connect_now(sock); fd >= 0) crowd.push_back(fd);
            return crowd.size() >= 64;
        }));
        return crowd;
    };
    auto all_closed = [&](const std::vector<int>& crowd) {
        return poll_until([&] { return std::all_of(crowd.begin(), crowd.end(), hung_up); });
    };
    {
        SCOPED_TRACE("a terminal session: attach, then end");
        Session session(dir.path(), "a9", {"/bin/sh"});
        ASSERT_TRUE(session.record_shows([](const auto& r) { return r.value("viewers", 0) == 1; }));
        auto crowd = silent_crowd(session.holder.path("sock"));
        test::TmuxPane pane("env VORN_SESSIONS_DIR=" + dir.path() + " " + test::holder_program() +
                            " attach a9; echo EXIT=$?; exec sleep 600");
        ASSERT_TRUE(pane.started());
        ASSERT_TRUE(session.log_has("viewer 66 (owner) declared")) << session.holder.log();
        pane.type("echo attached-$((6*7))");
        pane.keys({"Enter"});
        EXPECT_TRUE(pane.shows("attached-42"));
        auto ended = test::run_verb({"end", "a9"});
        EXPECT_EQ(ended.code, 0) << ended.err;
        EXPECT_EQ(ended.out, "ended a9\n");
        EXPECT_EQ(ended.err, "");
        EXPECT_TRUE(pane.shows("[session ended: a9]"));
        EXPECT_TRUE(pane.shows("EXIT=0"));
        EXPECT_EQ(session.holder.wait_exit(), 0);
        EXPECT_TRUE(all_closed(crowd));
        for (int fd : crowd) ::close(fd);
    }
    {
        SCOPED_TRACE("an agent session: say, events and interrupt");
        test::HolderProcess holder(dir.path(), "b9", {"--id", "b9", "--agent", "grok", "--cwd", dir.path()});
        ASSERT_TRUE(poll_until([&] {
            auto record = holder.record();
            return record.is_object() && record.value("lane", "") == "agent";
        }));
        auto crowd = silent_crowd(holder.path("sock"));
        auto said = test::run_verb({"say", "b9", "hello", "there"});
        EXPECT_EQ(said.code, 0) << said.out << said.err;
        EXPECT_EQ(said.out, nlohmann::json({{"id", "b9"}, {"ok", true}, {"op", "say"}}).dump() + "\n");
        // The ones that were there first made room for the verbs.
        EXPECT_NE(holder.log().find(" gone (made room for viewer "), std::string::npos) << holder.log();
        auto events = test::run_verb({"events", "b9", "--wait", "10"});
        EXPECT_EQ(events.code, 0) << events.out << events.err;
        EXPECT_NE(events.out.find("\"content\":\"hello there\""), std::string::npos) << events.out;
        // The holder answers the interrupt itself (whether the turn is still running is a race): it
        // is served, not left unanswered (4).
        auto interrupted = test::run_verb({"interrupt", "b9"});
        auto answer = nlohmann::json::parse(interrupted.out, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << interrupted.out << interrupted.err;
        EXPECT_EQ(answer.value("op", ""), "interrupt") << interrupted.out;
        EXPECT_TRUE(interrupted.code == 0 || answer.value("reason", "") == "no turn is running") << interrupted.out;
        // A connection that neither speaks nor reads is let go once its time to speak is up.
        EXPECT_TRUE(all_closed(crowd));
        EXPECT_NE(holder.log().find(" gone (sent and read nothing for 3 s); "), std::string::npos) << holder.log();
        for (int fd : crowd) ::close(fd);
        auto ended = test::run_verb({"end", "b9"});
        EXPECT_EQ(ended.code, 0) << ended.err;
        EXPECT_EQ(holder.wait_exit(), 0);
    }
}

TEST_F(HolderLoad, UnfinishedFramesAreClosedWhenTheyStallOrPassTheirCap) {
    Session session(dir.path(), "b2", {"sleep", "100"});
    const std::string header_4mib = {'i', 0x00, 0x40, 0x00, 0x00};
    {
        SCOPED_TRACE("a frame that stops arriving");
        auto stalled = HolderClient::connect(session.holder.path("sock"));
        ASSERT_TRUE(stalled);
        ASSERT_TRUE(stalled->send_raw(header_4mib + std::string(1000, 'x')));
        EXPECT_TRUE(stalled->wait_closed(15));
        EXPECT_TRUE(session.log_has("viewer 2 gone (unfinished frame stalled)"));
    }
    {
        SCOPED_TRACE("many frames parked at once");
        std::vector<HolderClient> parked;
        for (int i = 0; i < 16; ++i) {
            auto client = HolderClient::connect(session.holder.path("sock"));
            ASSERT_TRUE(client);
            client->send_raw(header_4mib + std::string(1u << 20, 'y'));
            parked.push_back(std::move(*client));
        }
        ASSERT_TRUE(session.log_has("(unfinished frames over their cap)"));
        // 32 MiB of announced frames at most: the eighth 4 MiB frame and later ones are closed.
        ASSERT_TRUE(poll_until([&] {
            int open = 0;
            for (auto& client : parked) open += peer_closed(client.fd()) ? 0 : 1;
            return open <= 7;
        }));
        if (kResidentSizeIsTheHolders) {
            EXPECT_LT(status_kib(session.holder.pid(), "VmRSS"), 48 * 1024);
        }
    }
    EXPECT_FALSE(session.first.closed());
}

TEST_F(HolderLoad, OutOfDescriptorsTheHolderStaysIdleSaysWhatFailedAndComesBack) {
    std::optional<test::HolderProcess> holder;
    {
        // The holder inherits this limit; the test's own is given back at once.
        rlimit saved{};
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit tight{64, saved.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &tight);
        holder.emplace(dir.path(), "c3", Session::with_command("c3", {"sleep", "100"}));
        ::setrlimit(RLIMIT_NOFILE, &saved);
    }
    const std::string sock = holder->path("sock");
    auto first = HolderClient::connect(sock);
    ASSERT_TRUE(first);
    first->send_json({{"op", "hello"}, {"role", "owner"}});
    first->send_json({{"op", "resize"}, {"cols", 80}, {"rows", 24}});
    ASSERT_TRUE(poll_until([&] {
        auto record = holder->record();
        return record.is_object() && record.value("viewers", -1) == 1;
    }));
    // More connections than the holder has descriptors, none of which says or reads anything; a
    // holder that stops accepting would leave its backlog full and this loop short.
    std::vector<int> flood;
    ASSERT_TRUE(poll_until([&] {
        if (int fd = connect_now(sock); fd >= 0) flood.push_back(fd);
        return flood.size() >= 100;
    })) << flood.size() << " connections";
    // Beyond its descriptors the holder takes each connection and closes it at once.
    ASSERT_TRUE(poll_until([&] { return std::count_if(flood.begin(), flood.end(), hung_up) >= 20; }));
    long before = cpu_ticks(holder->pid());
    auto started = std::chrono::steady_clock::now();
    // The record cannot be written for want of a descriptor: the log says so when it happens.
    const std::string unwritten =
        "record not written: cannot create " + holder->path("json") + ".tmp (Too many open files)";
    EXPECT_TRUE(poll_until([&] { return holder->log().find(unwritten) != std::string::npos; })) << holder->log();
    EXPECT_NE(holder->log().find("out of file descriptors: closing new connections at once"), std::string::npos);
    // The silent crowd is let go at its deadline, and the record is written again.
    EXPECT_TRUE(poll_until([&] { return holder->log().find("record written again") != std::string::npos; }))
        << holder->log();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    long used = cpu_ticks(holder->pid()) - before;
    EXPECT_LT(static_cast<double>(used), 0.3 * seconds * static_cast<double>(::sysconf(_SC_CLK_TCK)))
        << used << " ticks in " << seconds << " s";
    EXPECT_NE(holder->log().find("(sent and read nothing for 3 s)"), std::string::npos);

    for (int fd : flood) ::close(fd);
    auto end = test::run_verb({"end", "c3"});
    EXPECT_EQ(end.code, 0) << end.err;
    EXPECT_EQ(end.out, "ended c3\n");
    EXPECT_EQ(holder->wait_exit(), 0);
}

TEST_F(HolderLoad, VerbsGiveUpOnAHolderWhoseBacklogIsFull) {
    const std::string id = "d4";
    const std::string sock = dir / (id + ".sock");
    std::ofstream(dir / (id + ".json")) << nlohmann::json({{"holder", "quon-hold 0.1.0"},
                                                             {"holder_pid", ::getpid()},
                                                             {"id", id},
                                                             {"lane", "agent"}})
                                                 .dump();
    test::FakeHolder stalled(sock, nullptr, false);
    std::vector<int> backlog;
    for (int fd; (fd = connect_now(sock)) >= 0;) backlog.push_back(fd);
    ASSERT_FALSE(backlog.empty());
    const std::vector<std::vector<std::string>> verbs = {{"end", id}, {"say", id, "hi"}, {"events", id}};
    for (const auto& verb : verbs) {
        SCOPED_TRACE(verb[0]);
        auto result = test::run_verb(verb);
        EXPECT_EQ(result.code, 4) << result.out << result.err;
        EXPECT_LT(result.seconds, 8);
    }
    for (int fd : backlog) ::close(fd);
}

TEST_F(HolderLoad, AConnectLoopLeavesTheSignalsLogBounded) {
    // A log that already stands just under its cap, from earlier holders of the same id.
    const std::string log_path = dir / "e5.signals.log";
    std::ofstream(log_path) << std::string((1u << 20) - 4096, '.') << "\n";
    Session session(dir.path(), "e5", {"sleep", "100"});
    ASSERT_TRUE(session.log_has("viewer 1"));
    for (int i = 0; i < 300; ++i) {
        auto client = HolderClient::connect(session.holder.path("sock"));
        ASSERT_TRUE(client);
    }
    ASSERT_TRUE(session.log_has("viewer 301 gone"));
    EXPECT_LE(file_size(log_path), 1l << 20);
    EXPECT_LE(file_size(log_path + ".1"), 1l << 20);
    EXPECT_EQ(file_size(log_path + ".2"), -1);
    EXPECT_EQ(test::read_text_file(log_path + ".1").rfind(std::string(100, '.'), 0), 0u);
}

TEST_F(HolderLoad, WhatIsPlantedAtTheRecordsTemporaryIsLoggedAndTheRecordComesBack) {
    Session session(dir.path(), "f6", {"sleep", "100"});
    ASSERT_TRUE(session.record_shows([](const auto& r) { return r.value("id", "") == "f6"; }));
    const std::string record = session.holder.path("json");
    const std::string tmp = record + ".tmp";
    const std::string target = dir / "target";
    std::ofstream(target) << "untouched";
    {
        SCOPED_TRACE("a symbolic link");
        ::unlink(record.c_str());
        ASSERT_EQ(::symlink(target.c_str(), tmp.c_str()), 0);
        EXPECT_TRUE(session.record_shows([](const auto& r) { return r.value("id", "") == "f6"; }));
        EXPECT_TRUE(session.log_has("record: removed " + tmp + ": not a regular file of this session"));
        EXPECT_EQ(test::read_text_file(target), "untouched");
    }
    {
        SCOPED_TRACE("a directory that cannot be removed: logged once, retried");
        ::unlink(record.c_str());
        ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
        std::ofstream(tmp + "/inside") << "x";
        ASSERT_TRUE(session.log_has("record not written: cannot remove " + tmp));
        ::unlink((tmp + "/inside").c_str());
        EXPECT_TRUE(session.record_shows([](const auto& r) { return r.value("id", "") == "f6"; }));
        EXPECT_TRUE(session.log_has("record written again"));
        auto lines = session.holder.log();
        std::size_t count = 0;
        for (std::size_t at = lines.find("record not written"); at != std::string::npos;
             at = lines.find("record not written", at + 1))
            ++count;
        EXPECT_EQ(count, 1u);
    }
}

TEST_F(HolderLoad, StartCleansEmptyTemporariesAndMakesThePrivateFolders) {
    test::TempDir home{"qzh"};
    test::ScopedEnv home_env{"HOME", home.path()};
    test::ScopedEnv no_dir{"VORN_SESSIONS_DIR", std::nullopt};
    const std::string sessions_dir = home / "Library/Application Support/Vorn/sessions";
    {
        Session first(sessions_dir, "a7", {"sleep", "100"});
        ASSERT_TRUE(first.record_shows([](const auto& r) { return r.value("id", "") == "a7"; }));
        for (const std::string folder : {"Library", "Library/Application Support", "Library/Application Support/Vorn",
                                         "Library/Application Support/Vorn/sessions"}) {
            struct stat st{};
            ASSERT_EQ(::stat((home / folder).c_str(), &st), 0) << folder;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
        }
        // The holder carries no Unicode library.
        auto maps = test::read_text_file("/proc/" + std::to_string(first.holder.pid()) + "/maps");
        EXPECT_EQ(maps.find("libicu"), std::string::npos);
    }
    // A rewrite cut short by kill -9 left an empty temporary.
    std::ofstream(sessions_dir + "/b7.json.tmp") << "";
    Session second(sessions_dir, "b7", {"sleep", "100"});
    ASSERT_TRUE(second.record_shows([](const auto& r) { return r.value("id", "") == "b7"; }));
    EXPECT_EQ(::access((sessions_dir + "/b7.json.tmp").c_str(), F_OK), -1);
}

}  // namespace
}  // namespace vorn
