// The fleet-comms client against a fake `tollo` first on PATH, in a temporary HOME: command lines,
// exit statuses, time-outs that leave nothing of the tool's process group, the stderr rule, the
// doctor's finding, launch failures, envelope files and the seat file.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/tollo/TolloClient.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// Runs TolloClient against real child processes: the fixture puts a fake tool first on PATH, and a
// test steers it by writing files named after the verb into the fake's folder. poll() and show()
// start a request and turn the run loop until the callback has come, so the tests read as plain
// calls; calls() reads back what the tool was asked. HOME, PATH and the user defaults belong to
// the whole process, so they are set before the client is made, and the client goes before the
// defaults are reset.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

void put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

struct TolloClientTest : ::testing::Test {
    // The folders come before the variables that name them: members are destroyed in reverse
    // order, so HOME and PATH are let go while both folders still exist.
    TempDir home{"vorn-tollo"};
    TempDir bin{"vorn-tollo-bin"};
    ScopedEnv homeEnv{"HOME", home.path()};
    ScopedEnv pathEnv{"PATH", bin.path() + ":" + (std::getenv("PATH") ? std::string(std::getenv("PATH")) : "/usr/bin:/bin")};
    ScopedEnv fakeEnv{"TOLLO_FAKE", std::nullopt};
    RunLoop loop;
    std::shared_ptr<TolloClient> client;
    std::string fake;

    TolloClientTest() {
        UserDefaults::resetStandard();
        fs::copy_file(std::string(VORN_FIXTURES_DIR) + "/tollo/tollo", bin / "tollo");
        fake = home / ".tollo-fake";
        fs::create_directories(fake);
        // Long enough for a login shell on a loaded machine; the time-out test shortens the poll.
        TolloClient::Timeouts t;
        t.poll = 15;
        t.envelope = 15;
        t.doctor = 15;
        t.grace = 0.3;
        client = TolloClient::make(loop, t);
    }
    ~TolloClientTest() override {
        client.reset();
        UserDefaults::resetStandard();
    }

    // Sets what the fake prints and returns for one verb until the next answer for it. An empty
    // err writes no file, so an .err file from an earlier answer in the same test stays.
    void answer(const std::string& verb, const std::string& out, int exit = 0, const std::string& err = "") {
        put(fake + "/" + verb + ".out", out);
        put(fake + "/" + verb + ".exit", std::to_string(exit));
        if (!err.empty()) put(fake + "/" + verb + ".err", err);
    }

    // The callback writes to a local by reference, so the loop is turned here until it fires.
    // After 20 seconds, longer than the client's own poll time-out, the test fails and a made-up
    // failure is returned.
    TolloClient::Outcome poll(std::optional<std::string> channel = std::nullopt, std::optional<int> recent = std::nullopt) {
        std::optional<TolloClient::Outcome> got;
        client->fetch(channel, recent, [&](TolloClient::Outcome o) { got = std::move(o); });
        EXPECT_TRUE(eventually([&] { return got.has_value(); }, 20, [&] { loop.runOnce(0.05); }));
        return got.value_or(TolloClient::Failure{"no answer", "", std::nullopt});
    }

    std::optional<std::string> show(const std::string& channel, long long seq) {
        // The outer optional says that the callback has come; the inner one is its answer, nullopt
        // when there is no file.
        std::optional<std::optional<std::string>> got;
        client->show(channel, seq, [&](std::optional<std::string> p) { got = std::move(p); });
        EXPECT_TRUE(eventually([&] { return got.has_value(); }, 20, [&] { loop.runOnce(0.05); }));
        return got.value_or(std::nullopt);
    }

    // The arguments of every call of the fake tool, one vector per call (the working folder first).
    std::vector<std::vector<std::string>> calls() {
        std::vector<std::vector<std::string>> out;
        std::istringstream lines(slurp(fake + "/calls"));
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> args;
            size_t begin = 0;
            for (;;) {
                // Arguments are split at the byte 0x1f, so spaces and quotes inside one survive.
                // For the last one end is npos, and substr cuts the oversized count to the line's
                // end.
                size_t end = line.find('\x1f', begin);
                args.push_back(line.substr(begin, end - begin));
                if (end == std::string::npos) break;
                begin = end + 1;
            }
            out.push_back(args);
        }
        return out;
    }

    static std::string radarDoc() { return slurp(std::string(VORN_FIXTURES_DIR) + "/tollo/radar-full.json"); }
};

TEST_F(TolloClientTest, CommandLinesAndTheSeat) {
    answer("radar", radarDoc());
    ASSERT_TRUE(std::holds_alternative<Tollo::Snapshot>(poll()));
    ASSERT_TRUE(std::holds_alternative<Tollo::Snapshot>(poll("it's", 20)));
    const auto c = calls();
    ASSERT_EQ(c.size(), 2u);
    const std::string seat = home / "Library/Application Support/Vorn/tollo";
    EXPECT_EQ(c[0], (std::vector<std::string>{seat, "radar", "--json"}));
    EXPECT_EQ(c[1], (std::vector<std::string>{seat, "radar", "--json", "--channel", "it's", "--recent", "20"}));
    EXPECT_EQ(slurp(seat + "/.tollo.json"), R"({"seat": "vorn", "channel": "vorn"})");

    // The seat file is the user's once it exists.
    put(seat + "/.tollo.json", "{\"seat\": \"mine\"}");
    auto fresh = TolloClient::make(loop);
    client = fresh;
    poll();
    EXPECT_EQ(slurp(seat + "/.tollo.json"), "{\"seat\": \"mine\"}");

    // A replacement command that is not `tollo radar` runs unchanged.
    UserDefaults::standard().setString("tollo.command", "tollo radar-all --json; true");
    put(fake + "/radar-all.out", radarDoc());
    ASSERT_TRUE(std::holds_alternative<Tollo::Snapshot>(poll("ops", 20)));
    EXPECT_EQ(calls().back(), (std::vector<std::string>{seat, "radar-all", "--json"}));
}

TEST_F(TolloClientTest, ExitStatuses) {
    // A case without a failure title must give a snapshot. Status 2 with a document still does,
    // status 1 with the same document does not, so the document alone does not decide.
    const struct {
        std::string out;
        int exit;
        std::optional<std::string> failure;
    } cases[] = {
        {radarDoc(), 0, std::nullopt},
        {radarDoc(), 2, std::nullopt},
        {radarDoc(), 1, "poll exited 1"},
        {"", 3, "poll failed (exit 3)"},
        {"not json", 0, "the poll did not print a radar document"},
        {R"({"shape_version":2})", 0, "radar shape 2 \u2014 this Vorn reads shape 3; update Vorn"},
    };
    for (const auto& c : cases) {
        answer("radar", c.out, c.exit);
        const auto outcome = poll();
        if (!c.failure) {
            EXPECT_TRUE(std::holds_alternative<Tollo::Snapshot>(outcome)) << c.exit;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Tollo::Failure>(outcome)) << *c.failure;
        const auto& f = std::get<Tollo::Failure>(outcome);
        EXPECT_EQ(f.title, *c.failure);
        EXPECT_EQ(f.detail, "no output \u2014 is the hub reachable?");
        EXPECT_FALSE(f.fix);
    }
}

TEST_F(TolloClientTest, ErrorDetailAndDoctor) {
    // Of these stderr lines only the last two, b and c, are shown, joined by a middle dot.
    answer("radar", "", 1, "a\n\ntollo: TOLLO_* env incomplete (TOLLO_HUB)\nb\nc\n");
    EXPECT_EQ(std::get<Tollo::Failure>(poll()), (Tollo::Failure{"poll failed (exit 1)", "b \u00b7 c", std::nullopt}));
    answer("radar", "", 1, "hub said \xff\xfe no\n");
    EXPECT_EQ(std::get<Tollo::Failure>(poll()).detail, "hub said \ufffd\ufffd no") << "a broken encoding still explains";

    // The radar answer is untouched and still exits 1. The title stays the poll's, but detail and
    // fix now come from the failing check; the ok check before it is passed over.
    answer("doctor", R"({"checks":[{"severity":"ok","code":"PATH"},{"severity":"fail","code":"HUB","detail":"not enrolled","fix":"tollo enroll --hub https://hub"}]})");
    EXPECT_EQ(std::get<Tollo::Failure>(poll()),
              (Tollo::Failure{"poll failed (exit 1)", "HUB: not enrolled", std::string("tollo enroll --hub https://hub")}));
    const auto c = calls();
    EXPECT_EQ(std::vector<std::string>(c.back().begin() + 1, c.back().end()),
              (std::vector<std::string>{"doctor", "--json"}));
}

TEST_F(TolloClientTest, TimeOutEndsTheWholeGroup) {
    TolloClient::Timeouts t;
    t.poll = 1.5;
    t.grace = 0.3;
    client = TolloClient::make(loop, t);
    answer("radar", radarDoc());
    // Thirty seconds outlast poll()'s wait of 20 and the search of 5 below together, so a sleep
    // that ends by itself cannot make the test pass.
    put(fake + "/radar.sleep", "30");
    const auto outcome = poll();
    ASSERT_TRUE(std::holds_alternative<Tollo::Failure>(outcome));
    EXPECT_EQ(std::get<Tollo::Failure>(outcome).title, "poll timed out after 1.5 s");
    // Nothing that the run started is left: no process still runs the fake's sleep in this HOME.
    EXPECT_TRUE(eventually(
        [&] {
            for (const auto& entry : fs::directory_iterator("/proc")) {
                const std::string cmd = slurp(entry.path().string() + "/cmdline");
                const std::string stat = slurp(entry.path().string() + "/stat");
                // The state letter follows the bracketed command name. A zombie has already ended
                // and only waits to be reaped, so it does not count.
                const bool zombie = stat.find(") Z ") != std::string::npos;
                if (!zombie && cmd.find(bin.path()) != std::string::npos) return false;
                // Other sleeps may be running on the machine; the temporary HOME in the
                // environment tells this test's own from those.
                if (!zombie && cmd.find("sleep") == 0 && slurp(entry.path().string() + "/environ").find(home.path()) !=
                                                             std::string::npos)
                    return false;
            }
            return true;
        },
        5));
}

TEST_F(TolloClientTest, LaunchFailure) {
    client.reset();
    // The seat folder cannot be made: a file stands where its parent should be.
    put(home / "Library/Application Support/Vorn", "not a folder");
    client = TolloClient::make(loop);
    const auto outcome = poll();
    ASSERT_TRUE(std::holds_alternative<Tollo::Failure>(outcome));
    const auto& f = std::get<Tollo::Failure>(outcome);
    EXPECT_EQ(f.title, "`tollo` could not be started");
    EXPECT_FALSE(f.detail.empty());
    EXPECT_FALSE(f.fix);
}

TEST_F(TolloClientTest, EnvelopeFiles) {
    answer("show", "42 \u00b7 note \u00b7 alice\nbody\n");
    const auto path = show("team/ops", 42);
    const std::string folder = home / "Library/Caches/Vorn/tollo";
    ASSERT_EQ(path, folder + "/team_ops-42.md");
    EXPECT_EQ(slurp(*path), "> #team/ops \u00b7 42 \u00b7 note \u00b7 alice\nbody\n");
    const auto last = calls().back();
    EXPECT_EQ(std::vector<std::string>(last.begin() + 1, last.end()),
              (std::vector<std::string>{"show", "--channel", "team/ops", "--seq", "42"}));

    answer("show", "plain\n");
    // A slash becomes an underscore, so a real underscore is written as %5F; otherwise team/ops
    // and team_ops would share one file for seq 42.
    EXPECT_EQ(show("team_ops", 42), folder + "/team%5Fops-42.md");
    EXPECT_EQ(slurp(folder + "/team_ops-42.md"), "> #team/ops \u00b7 42 \u00b7 note \u00b7 alice\nbody\n")
        << "another channel never overwrites this one's file";
    const auto escaped = show("../x", 1);
    ASSERT_TRUE(escaped);
    EXPECT_EQ(fs::path(*escaped).parent_path(), fs::path(folder));

    // No path comes back for empty output, for text with a non-zero status or for bytes that are
    // not UTF-8, whereas broken bytes in stderr are replaced and shown.
    answer("show", "", 0);
    EXPECT_EQ(show("ops", 1), std::nullopt);
    answer("show", "text", 4);
    EXPECT_EQ(show("ops", 1), std::nullopt);
    answer("show", "bad \xff", 0);
    EXPECT_EQ(show("ops", 1), std::nullopt);
}

TEST_F(TolloClientTest, Enrolled) {
    EXPECT_FALSE(TolloClient::enrolled());
    fs::create_directories(home / ".tollo");
    EXPECT_FALSE(TolloClient::enrolled());
    // An empty file is enough: its presence counts, not its content.
    put(home / ".tollo/satellite.json", "");
    EXPECT_TRUE(TolloClient::enrolled());
}

}  // namespace
}  // namespace vorn::test
