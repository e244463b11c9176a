// The agent-state store and the `agent` command: replies of argument lists, the files and the cache,
// retiring declarations as agents move on, hostile files, and the pipeline report from real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "Vorn/bridge/AgentStates.h"
#include "VornCore/bridge/AgentArguments.h"
#include "tests/support/TestSupport.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// This is 2025-12-15T09:13:20Z, the exact string the `states` reply is checked for below, so the
// two must change together.
const Date kNow = Date(std::chrono::seconds(1'765'790'000));

// Every store a test builds reads the world through four functions over these members: the home
// folder, which pids live, who is whose parent, and the time. A test arranges files and members,
// runs a command or an observation, and then looks at both the store and the folder on disk.
class AgentStatesTest : public ::testing::Test {
protected:
    test::TempDir home{"agent-states"};
    // 4300 is left out on purpose: its session file exists in the pipeline test, but its process
    // counts as gone.
    std::set<int64_t> alive{4100, 4200};
    // Child to parent. The usual caller, 9000, climbs 9000, 8000, 4100, 1, so 4100 is its ancestor
    // and 4200 is not.
    std::map<int64_t, int64_t> parents{{9000, 8000}, {8000, 4100}, {4100, 1}};
    Date now = kNow;

    // The functions capture the fixture, not copies, so a change to `now`, `alive` or `parents`
    // after this call is seen by a store already made. Two stores from here share only the files,
    // which is how a test proves that something reached the disk.
    AgentStates make() {
        return AgentStates(AgentStates::Sources{
            [this] { return home.path(); }, [this](int64_t pid) { return alive.count(pid) > 0; },
            [this](int64_t pid) -> std::optional<int64_t> {
                // A pid with no entry ends the climb. Indexing the map instead would insert a
                // parent of 0 for each pid asked about.
                auto it = parents.find(pid);
                if (it == parents.end()) return std::nullopt;
                return it->second;
            },
            [this] { return now; }});
    }
    // The folders are made first because an output stream does not create them. The stream is a
    // temporary, so it is closed, and the text is on file, before the next statement runs.
    void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    // The working folder is the same for every session, and the pipeline test relies on it:
    // "/work/api" becomes the transcript folder "-work-api". The start time is in milliseconds and
    // is left out of the file when not given.
    void session(int64_t pid, const std::string& id, const std::string& status, std::optional<int64_t> startedMs = {},
                 const std::string& extra = "") {
        json j{{"pid", pid}, {"sessionId", id}, {"cwd", "/work/api"}, {"status", status}};
        if (startedMs) j["startedAt"] = *startedMs;
        if (!extra.empty()) j["entrypoint"] = extra;
        write(home / (".claude/sessions/" + std::to_string(pid) + ".json"), j.dump());
    }
    std::string stateDir() { return home / "Library/Application Support/Vorn/agent-state"; }
    // The error code overload makes a missing folder an empty set instead of an exception, and the
    // set makes comparisons independent of directory order.
    std::set<std::string> files() {
        std::set<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(stateDir(), ec)) out.insert(e.path().filename().string());
        return out;
    }
    static std::vector<std::string> with(std::vector<std::string> words, const std::string& anchors) {
        words.insert(words.begin(), "--anchors=" + anchors);  // where the helper puts them
        return words;
    }
};

TEST_F(AgentStatesTest, RepliesOfArgumentLists) {
    session(4100, "sess-a", "idle");
    auto states = make();
    const std::string usage(AgentArguments::usage);
    struct Case {
        std::vector<std::string> words;
        std::optional<int64_t> caller;
        bool ok;
        int code;
        json data;  // null: checked below
    };
    // The rows share one store, so their order counts. The bare `state` query expects a null state
    // and must come before the READY row, the only one that stores a declaration; `states` then
    // has something to list.
    const std::vector<Case> cases = {
        {{}, 9000, false, 1, usage},
        {{"finish"}, 9000, false, 1, usage},
        {with({"state", "ready", "--summary", "x"}, "9999"), 9000, false, 4, std::string(AgentArguments::noSession)},
        // 4200 has a session file but is no ancestor of the caller.
        {with({"state", "ready", "--summary", "x"}, "4200"), 9000, false, 4, std::string(AgentArguments::noSession)},
        {with({"state", "ready", "--summary", "x"}, "8000,4100"), std::nullopt, false, 4,
         std::string(AgentArguments::noSession)},
        {with({"state", "finished"}, "8000,4100"), 9000, false, 1, usage},
        {with({"state", "blocked", "--summary", "x", "--by"}, "4100"), 9000, false, 1, nullptr},
        {with({"state"}, "4100"), 9000, true, 0, json{{"session", "sess-a"}, {"state", nullptr}, {"harness", "idle"}}},
        {with({"state", "READY", "--summary=a=b", "--by", "operator", "--evidence", "ci"}, "8000,4100"), 9000, true, 0, nullptr},
        {{"states"}, std::nullopt, true, 0, nullptr},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& w : c.words) label += w + " ";
        const auto r = states.cli(c.words, c.caller);
        EXPECT_EQ(r.ok, c.ok) << label;
        EXPECT_EQ(r.code, c.code) << label;
        // Only a wholly null expectation skips the check. The query row's expectation is an object
        // that holds a null state, so it is still compared.
        if (!c.data.is_null()) EXPECT_EQ(r.data, c.data) << label;
    }
    // The trailing "--by" was positional: the blocked declaration lacked its `by`.
    EXPECT_NE(states.cli(with({"state", "blocked", "--summary", "x", "--by"}, "4100"), 9000).data, json(usage));
    // The declaration comes from the READY row: the state word is taken in capitals, and
    // `--summary=a=b` is cut at its first equals sign, which leaves "a=b".
    const auto declared = states.get("sess-a");
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->summary, "a=b");
    EXPECT_EQ(declared->state, AgentDeclaration::State::ready);
    const auto list = states.cli({"states"}, std::nullopt).data;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["summary"], "a=b");
    EXPECT_EQ(list[0]["at"], "2025-12-15T09:13:20Z");
}

// Follows one session through its declarations: a newer one replaces the older, an idle sighting
// is recorded once, and work after that sighting, or absence from the observed list, retires it.
TEST_F(AgentStatesTest, DeclareDropAndObserve) {
    session(4100, "sess-a", "idle");
    auto states = make();
    EXPECT_TRUE(states.cli(with({"state", "next", "--next", "ship"}, "4100"), 9000).ok);
    now += std::chrono::seconds(5);
    const auto second = states.cli(with({"state", "blocked", "--by", "operator", "--summary", "x"}, "4100"), 9000);
    ASSERT_TRUE(second.ok) << second.data;
    // There is one file for the session, so the second declaration has overwritten the first.
    EXPECT_EQ(files(), (std::set<std::string>{"sess-a.json"}));
    // The session file already says idle, but that does not count: the flag is set by an
    // observation.
    EXPECT_FALSE(states.get("sess-a")->sawIdle);
    // The file's keys are sorted.
    std::ifstream in(stateDir() + "/sess-a.json");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_LT(text.find("\"at\""), text.find("\"by\""));
    EXPECT_LT(text.find("\"by\""), text.find("\"pid\""));

    AgentRecord idle;
    idle.sessionId = "sess-a";
    idle.status = "idle";
    const auto before = fs::last_write_time(stateDir() + "/sess-a.json");
    states.observe({idle});
    EXPECT_TRUE(states.get("sess-a")->sawIdle);
    auto reread = make();  // the rewrite reached the file
    EXPECT_TRUE(reread.get("sess-a")->sawIdle);
    // The old time is put back so that a needless rewrite would show: it would stamp the file with
    // the present time and break the comparison below.
    fs::last_write_time(stateDir() + "/sess-a.json", before);
    states.observe({idle});  // already seen idle: no rewrite
    EXPECT_EQ(fs::last_write_time(stateDir() + "/sess-a.json"), before);

    AgentRecord busy = idle;
    busy.status = "busy";
    // Busy after having been seen idle means the agent has moved on, so both the cached
    // declaration and its file go.
    states.observe({busy});
    EXPECT_FALSE(states.get("sess-a"));
    EXPECT_TRUE(files().empty());

    ASSERT_TRUE(states.cli(with({"state", "done", "--summary", "x", "--looked", "backlog"}, "4100"), 9000).ok);
    // An empty observation drops the declaration although this one was never seen idle: a session
    // missing from the list is enough.
    states.observe({});
    EXPECT_FALSE(states.get("sess-a"));
}

TEST_F(AgentStatesTest, StatesNewestFirstAndHostileFiles) {
    // Uses the real encoder, so these files differ from genuine ones only in the session id or
    // file name a test picks.
    auto encode = [](const std::string& session, int64_t seconds) {
        AgentDeclaration d(session, 1, AgentDeclaration::State::done, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, Date(std::chrono::seconds(seconds)));
        return *d.encoded();
    };
    write(stateDir() + "/old.json", encode("sess-old", 1'700'000'000));
    write(stateDir() + "/new.json", encode("sess-new", 1'700'000'500));
    // Used as a file name, this id would lead out of the folder to the `state.json` written below.
    // The record is the joint newest, so it would head the list if it were loaded.
    write(stateDir() + "/evil.json", encode("../state", 1'700'000'900));
    write(stateDir() + "/junk.json", "{not json");
    write(stateDir() + "/notes.txt", encode("sess-txt", 1'700'000'900));
    write(home / "Library/Application Support/Vorn/state.json", "{\"keep\":true}");
    auto states = make();
    const auto list = states.cli({"states"}, std::nullopt).data;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["session"], "sess-new");
    EXPECT_EQ(list[1]["session"], "sess-old");
    // Dropping removes the file that was loaded, and a reconciliation never reaches outside.
    states.observe({});
    EXPECT_EQ(files(), (std::set<std::string>{"evil.json", "junk.json", "notes.txt"}));
    EXPECT_TRUE(fs::exists(home / "Library/Application Support/Vorn/state.json"));

    test::TempDir empty{"agent-states-empty"};
    // Only the home folder is supplied. Listing a home that has no state folder gives an empty
    // array, not an error.
    AgentStates none(AgentStates::Sources{[&] { return empty.path(); }, {}, {}, {}});
    EXPECT_EQ(none.cli({"states"}, std::nullopt).data, json::array());
}

// A plain file sits where the folder should be, so the folder cannot be created. The reply is a
// failure with a message, and the declaration must not linger in memory when it could not be
// stored.
TEST_F(AgentStatesTest, UnwritableDeclarationIsRefused) {
    session(4100, "sess-a", "idle");
    write(home / "Library/Application Support/Vorn/agent-state", "a file where the folder belongs");
    auto states = make();
    const auto r = states.cli(with({"state", "done", "--summary", "x", "--looked", "backlog"}, "4100"), 9000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.data.is_string());
    EXPECT_FALSE(states.get("sess-a"));
}

TEST_F(AgentStatesTest, PipelineReports) {
    // The two start times are 100 seconds apart, which puts 4200 ahead of 4100 in a newest-first
    // report.
    session(4100, "sess-a", "busy", 1'700'000'000'000);
    session(4200, "sess-b", "idle", 1'700'000'100'000);
    session(4300, "sess-dead", "idle");
    alive.insert(4400);
    session(4400, "sess-desk", "idle", std::nullopt, "claude-desktop");
    // The first agent ran a test that is still running.
    const std::string slug = "-work-api";
    // The transcript holds a tool call with no result after it, so the stage counts as running and
    // has neither an end nor an exit code.
    write(home / (".claude/projects/" + slug + "/sess-a.jsonl"),
          R"({"type":"assistant","timestamp":"2025-06-01T09:30:12.345Z","message":{"content":[{"type":"tool_use","id":"t1","name":"Bash","input":{"command":"make test"}}]}})"
          "\n");
    auto states = make();
    const auto all = states.pipelines(std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["pid"], 4200);  // newest first
    EXPECT_EQ(all[0]["stages"], json::array());
    ASSERT_EQ(all[1]["stages"].size(), 1u);
    EXPECT_EQ(all[1]["stages"][0]["stage"], "test");
    EXPECT_EQ(all[1]["stages"][0]["state"], "running");
    EXPECT_TRUE(all[1]["stages"][0]["ended"].is_null());
    EXPECT_TRUE(all[1]["stages"][0]["exit"].is_null());
    EXPECT_EQ(states.pipelines(4100).size(), 1u);
    // A session whose process is gone gives an empty array even when asked for by pid.
    EXPECT_EQ(states.pipelines(4300), json::array());
    // "12x" is not a pid, and the reply is then the whole report, not an error.
    EXPECT_EQ(states.cli({"pipeline", "12x"}, std::nullopt).data.size(), 2u);
    EXPECT_EQ(states.cli({"pipeline", "4200"}, std::nullopt).data.size(), 1u);
}

}  // namespace
}  // namespace vorn
