// The idea store and the `thought` verb with a recording desk: jots, hand-offs delivered when the
// agent's turn ends, design partners, marks, pruning, and the verb's argument handling.
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/base/Log.h"
#include "Vorn/thoughts/IdeaSidecarFile.h"
#include "Vorn/thoughts/IdeasFile.h"
#include "Vorn/thoughts/Thoughts.h"
#include "tests/support/TestSupport.h"

using namespace vorn;
using nlohmann::json;

namespace {

// Plays the app around the store. Calls that would act on tabs, lanes or drawers are written down,
// and the answers come from plain fields a test may change between calls, which lets one store be
// shown an idle tab, a failed delivery or a lost holder in turn.
struct RecordingHost : ThoughtsHost {
    bool open = true;
    std::vector<Tab> tabList;
    int current = 0;
    std::vector<std::pair<int, std::string>> hails;
    // With answerAtOnce off, the callbacks of sent hails wait here in sending order. The test
    // calls them later with true or false, which opens the gap between sending and the answer.
    std::vector<std::function<void(bool)>> pending;
    bool answerAtOnce = true;
    bool answer = true;
    std::vector<std::string> lanes, drawers, flashes;
    int opened = 0;
    // Reset to empty, it stands for a machine without the holder program, and refine is then
    // refused.
    std::optional<std::string> holder = "/bin/quon-hold";
    std::optional<std::string> session = "s-new";
    std::vector<std::string> startArgs;
    std::string startCrew, startGreet;
    std::optional<json> record;
    // Sessions whose holder takes a connection; what a started holder said as it ended; why the
    // vendor is known to be missing.
    std::set<std::string> answering;
    std::optional<std::string> diedWith, missing;

    bool tileOpen() override { return open; }
    std::vector<Tab> tabs() override { return tabList; }
    int currentTab() override { return current; }
    void openTile() override {
        ++opened;
        open = true;
    }
    // Records the tab index first and the text second, the reverse of the parameters. With
    // answerAtOnce set, done runs before this returns, so the store must cope with an answer
    // inside its own call.
    void sendHail(const std::string& text, int index, std::function<void(bool)> done) override {
        hails.emplace_back(index, text);
        if (answerAtOnce) done(answer);
        else pending.push_back(std::move(done));
    }
    void linkLane(const std::string& id, const std::string& crew) override { lanes.push_back(id + " " + crew); }
    void setDrawer(const std::optional<std::string>& mode) override { drawers.push_back(mode.value_or("none")); }
    std::optional<std::string> laneHolderPath() override { return holder; }
    std::optional<std::string> newStructured(const std::string&, const std::string& agent, const std::string& crew,
                                             const std::vector<std::string>& args, const std::string& greet) override {
        EXPECT_EQ(agent, "claude");
        startCrew = crew;
        startArgs = args;
        startGreet = greet;
        return session;
    }
    std::optional<json> laneRecord(const std::string&) override { return record; }
    bool laneAnswers(const std::string& id) override { return answering.count(id) > 0; }
    // Two questions in one call: with a session id, why that started session ended; without one,
    // why the vendor is known to be missing. An empty answer means there is nothing to report.
    std::optional<std::string> laneRefusal(const std::string&, const std::optional<std::string>& id) override {
        return id ? diedWith : missing;
    }
    void flashConsoles(const std::string& text) override { flashes.push_back(text); }
    std::optional<std::string> defaultString(const std::string&) override { return std::nullopt; }
};

// A hand-off depends on whether the agent's process lives, so tests need a real pid. The child
// leaves with _exit if exec fails, which keeps it from running the test program's exit handlers,
// and the 30 second limit ends it even if the test dies first.
pid_t sleeper() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// A killed child keeps its pid as a zombie until its parent waits for it. Without waitpid the
// agent could still look alive to the store.
void reap(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Gives each test a temporary HOME, so the default sidecar path and the log stay out of the user's
// own files, and a loop on a manual clock that moves just when a test advances it.
struct ThoughtsTest : ::testing::Test {
    test::TempDir home{"vorn-th"};
    test::ScopedEnv env{"HOME", home.path()};
    RunLoop loop{std::make_shared<ManualClock>()};
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::string root = home / "app";
    std::shared_ptr<Thoughts> store;
    // Processes TearDown has to end. A test that reaps one itself must also take it out of here,
    // or the same pid would be signalled a second time.
    std::vector<pid_t> children;

    void SetUp() override {
        Log::resetForTesting();
        RunLoop::setMain(&loop);
        // The .git folder marks app as a project root.
        Paths::makeDirectories(root + "/.git");
    }
    void TearDown() override {
        // The store goes before its agents and its loop, so no delivery timer can fire while they
        // are taken down.
        store.reset();
        for (pid_t p : children) reap(p);
        RunLoop::setMain(nullptr);
        Log::resetForTesting();
    }
    // Not part of SetUp because creation loads and prunes the sidecar. Tests about that write
    // their files first and call this afterwards; any use of cli needs it too.
    Thoughts& make() {
        store = Thoughts::make(host, loop, Thoughts::defaultSidecarPath());
        return *store;
    }
    // Adds a tab with a living process behind it. Tabs are numbered in the order of these calls,
    // which is the index seen in hails.
    pid_t agent(const std::string& name, const std::string& state) {
        const pid_t pid = sleeper();
        children.push_back(pid);
        host->tabList.push_back({pid, name, state});
        return pid;
    }
    std::string log() const { return readWholeFile(Log::url()).value_or(""); }
    // Runs the verb on the fixture's project, with the option after the words. Tests that care
    // where the option stands, or want another project, call the store directly.
    CommandResult cli(const std::vector<std::string>& words) {
        auto w = words;
        w.push_back("--project=" + root);
        return store->cli(w);
    }
};

}  // namespace

// The actor goes into the idea's text in brackets, so the file itself tells who wrote it. One jot
// raises version by one, the number the drawer watches.
TEST_F(ThoughtsTest, JotWithAnActor) {
    auto& t = make();
    auto id = t.jot("fix the tab order", root, std::string("scout"));
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(*id, 1);
    EXPECT_EQ(Ideas::load(root).idea(1)->text, "[scout] fix the tab order");
    EXPECT_NE(log().find("thoughts: + #1 in APP by scout"), std::string::npos) << log();
    EXPECT_EQ(t.version, 1);
}

// Follows hand-offs through waiting, sending, failure and retry. An idle agent gets its thought
// inside the hand call; a working one gets it from a repeating timer once its tab turns idle.
TEST_F(ThoughtsTest, HandOffsWaitForTheTurnToEndOldestFirst) {
    auto& t = make();
    const pid_t idle = agent("SCOUT", "idle");
    const pid_t busy = agent("BUILDER", "working");
    for (const char* text : {"one", "two", "three"}) ASSERT_TRUE(t.jot(text, root, std::nullopt));

    json now = json::parse(t.hand(1, root, "next", idle, "SCOUT").data);
    EXPECT_EQ(now["delivered"], true);
    ASSERT_EQ(host->hails.size(), 1u);
    EXPECT_EQ(host->hails[0].first, 0);
    EXPECT_TRUE(host->hails[0].second.starts_with("THOUGHT #1 (from the idea queue, " + root));

    // Moving the clock between the two hands gives them different times. #3 is handed before #2,
    // so the expected order later shows that age decides and not the id.
    loop.advance(1);
    EXPECT_EQ(json::parse(t.hand(3, root, "context", busy, "BUILDER").data)["delivered"], false);
    loop.advance(1);
    EXPECT_EQ(json::parse(t.hand(2, root, "next", busy, "BUILDER").data)["delivered"], false);
    EXPECT_TRUE(t.deliverTimer);
    // The timer has had time to look at the tab, but BUILDER is still working, so the count stays
    // at the one hail SCOUT got.
    loop.advance(4);
    EXPECT_EQ(host->hails.size(), 1u);

    host->tabList[1].state = "idle";
    // From here a hail is sent but not answered, which leaves both hands neither waiting nor
    // delivered.
    host->answerAtOnce = false;
    loop.advance(2);
    ASSERT_EQ(host->hails.size(), 3u);
    EXPECT_TRUE(host->hails[1].second.starts_with("THOUGHT #3"));
    EXPECT_TRUE(host->hails[2].second.starts_with("THOUGHT #2"));
    loop.advance(2);  // both on their way: no second copy
    EXPECT_EQ(host->hails.size(), 3u);
    // The two answers differ on purpose: #3 must go back to waiting while #2 is settled, so a
    // failure touches its own hand alone.
    host->pending[0](false);  // the tab did not take #3: it waits again
    host->pending[1](true);
    EXPECT_FALSE(t.sidecar.find(IdeaSidecar::key(root, 3))->hand->delivered);
    EXPECT_TRUE(t.sidecar.find(IdeaSidecar::key(root, 2))->hand->delivered);
    EXPECT_NE(log().find("thoughts: #3 \u2192 BUILDER failed, will retry"), std::string::npos);
    host->answerAtOnce = true;
    // The fourth hail is #3 sent again. With nothing left to deliver the timer stops, so an idle
    // store does not keep waking the loop.
    loop.advance(2);
    EXPECT_EQ(host->hails.size(), 4u);
    EXPECT_FALSE(t.deliverTimer);
    // The records were saved as they changed.
    EXPECT_EQ(IdeaSidecarFile::load(Thoughts::defaultSidecarPath()), t.sidecar);
}

// Waiting for a dead process would never end, so the hand is removed and the user is told to
// repeat it. The idea itself stays in the inbox.
TEST_F(ThoughtsTest, AHandToAnAgentThatExitedIsDroppedOnce) {
    auto& t = make();
    const pid_t pid = agent("SCOUT", "working");
    ASSERT_TRUE(t.jot("one", root, std::nullopt));
    t.hand(1, root, "next", pid, "SCOUT");
    // The process is ended in the middle of the test, so children is emptied to keep TearDown from
    // signalling that pid again.
    reap(pid);
    children.clear();
    loop.advance(2);
    // A second tick proves the notice is not repeated, since the first one already removed the
    // hand.
    loop.advance(2);
    EXPECT_EQ(host->flashes, std::vector<std::string>{"THOUGHT #1 \u00B7 SCOUT IS GONE \u00B7 HAND IT AGAIN"});
    EXPECT_FALSE(t.sidecar.find(IdeaSidecar::key(root, 1))->hand);
    EXPECT_FALSE(t.deliverTimer);
    EXPECT_EQ(Ideas::load(root).idea(1)->status, Ideas::Status::inbox);
}

// A finished idea must not reach the agent later, so marking it done removes its waiting hand, and
// the timer stops as no other hand is left.
TEST_F(ThoughtsTest, MarkingDoneWithdrawsAWaitingHand) {
    auto& t = make();
    const pid_t pid = agent("SCOUT", "working");
    ASSERT_TRUE(t.jot("one", root, std::nullopt));
    t.hand(1, root, "next", pid, "SCOUT");
    auto found = t.mark(1, Ideas::Status::done, root);
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found);
    EXPECT_FALSE(t.sidecar.find(IdeaSidecar::key(root, 1))->hand);
    EXPECT_FALSE(t.deliverTimer);
    // An unknown id is a false value inside a successful result; an error is kept for a file that
    // could not be updated.
    EXPECT_FALSE(*t.mark(9, Ideas::Status::done, root));
}

// An entry goes when its project can be read and the idea is closed or gone. Where the folder is
// absent or the file unreadable, nothing is known about the idea, so the entry stays. Of the five
// entries here, 2 and 7 go and three remain.
TEST_F(ThoughtsTest, PruningAtCreation) {
    ASSERT_TRUE(Ideas::update(root, [](Ideas::Doc& d) {
        d.add("open", "");
        d.add("finished", "");
        d.set(2, Ideas::Status::done);
    }));
    const std::string latin = home / "latin";
    Paths::makeDirectories(latin + "/.drane");
    // The lone 0xE9 byte makes this file invalid UTF-8. load would show it as empty, and pruning
    // by that answer would wrongly drop p9.
    ASSERT_TRUE(writeFileAtomically(Ideas::file(latin), "## Inbox\n- [ ] caf\xE9  <!--id:1-->\n"));
    IdeaSidecar sidecar;
    sidecar.entry(IdeaSidecar::key(root, 1)).partner = "p1";
    sidecar.entry(IdeaSidecar::key(root, 2)).partner = "p2";                  // done: stale
    sidecar.entry(IdeaSidecar::key(root, 7)).partner = "p7";                  // gone: stale
    sidecar.entry(IdeaSidecar::key(home / "unmounted", 1)).partner = "p8";   // root not there: kept
    sidecar.entry(IdeaSidecar::key(latin, 1)).partner = "p9";                // unreadable file: kept
    IdeaSidecarFile::save(sidecar, Thoughts::defaultSidecarPath());
    auto& t = make();
    EXPECT_EQ(t.sidecar.entries.size(), 3u);
    EXPECT_FALSE(t.sidecar.find(IdeaSidecar::key(root, 2)));
    EXPECT_NE(log().find("thoughts: pruned 2 stale entries"), std::string::npos);
    // Pruning happens before anyone has read the store, so it does not count as a change.
    EXPECT_EQ(t.version, 0);
}

// Takes one idea through starting a partner, returning to it and replacing it when its holder no
// longer answers, and then a second idea through the lack of a holder.
TEST_F(ThoughtsTest, RefineStartsBringsBackOrNeedsAHolder) {
    auto& t = make();
    ASSERT_TRUE(t.jot("Faster drawer", root, std::nullopt));
    // The first refine promotes the idea as well, which is why the reply already names a spec
    // file.
    auto started = t.refine(1, root);
    ASSERT_TRUE(started.ok) << started.data;
    EXPECT_EQ(json::parse(started.data),
              (json{{"partner", "s-new"}, {"spec", root + "/.drane/specs/1-faster-drawer.md"}, {"model", "sonnet"}}));
    EXPECT_EQ(host->startCrew, "THINK\u00B7APP");
    // Compared in full and in order, because these arguments limit the partner: it may read the
    // project, but the edits allowed in advance cover just the specs and design folders.
    const std::vector<std::string> args = {"--model", "sonnet", "--restricted", "--strict-mcp-config",
                                           "--permission-mode", "manual", "--tools", "Read,Grep,Glob,Edit,Write",
                                           "--allowedTools", "Read,Grep,Glob,Edit(.drane/specs/**),Edit(docs/design/**)",
                                           "--append-system-prompt", Ideas::partnerPrompt()};
    EXPECT_EQ(host->startArgs, args);
    EXPECT_EQ(host->startGreet, Ideas::partnerKickoff(*Ideas::load(root).idea(1), root));

    // Live: its holder takes a connection; the tab is brought forward with the crew of its record.
    host->answering.insert("s-new");
    host->record = json{{"crew", "THINK\u00B7APP"}};
    // The tile is closed first, so opened turning 1 shows that going back to a partner also brings
    // the tile up.
    host->open = false;
    auto back = t.refine(1, root);
    EXPECT_EQ(json::parse(back.data), (json{{"partner", "s-new"}, {"status", "back to its partner"}}));
    EXPECT_EQ(host->opened, 1);
    EXPECT_EQ(host->lanes, std::vector<std::string>{"s-new THINK\u00B7APP"});

    // Dead (its socket file left behind or not): a new partner replaces it.
    host->answering.clear();
    // A new session name tells a fresh partner from the old one in the record.
    host->session = "s-two";
    EXPECT_TRUE(t.refine(1, root).ok);
    EXPECT_EQ(t.sidecar.find(IdeaSidecar::key(root, 1))->partner, "s-two");

    // No holder: the idea's design file is written and the idea promoted before the answer.
    ASSERT_TRUE(t.jot("Tab order", root, std::nullopt));
    // The missing holder is noticed after the promotion, so the refusal still leaves a usable spec
    // behind.
    host->holder.reset();
    auto none = t.refine(2, root);
    EXPECT_EQ(none, CommandResult::refusal(ReplyCode::notFound, "a design partner needs Vorn's quon holder"));
    EXPECT_EQ(Ideas::load(root).idea(2)->status, Ideas::Status::promoted);
    EXPECT_TRUE(Paths::exists(root + "/.drane/specs/2-tab-order.md"));
    // The holder is still missing here, yet the answer is about the id: an unknown idea is refused
    // before the holder is looked for.
    EXPECT_EQ(t.refine(9, root), CommandResult::refusal(ReplyCode::failed, "no thought #9"));
}

// A partner whose vendor cannot be found: the holder's reason comes back with code 4, whether the
// started holder said it as it ended or it is known from before, and no partner is recorded.
TEST_F(ThoughtsTest, RefineTellsWhyThePartnerCouldNotStart) {
    auto& t = make();
    ASSERT_TRUE(t.jot("Faster drawer", root, std::nullopt));
    const std::string why = "claude: command not found by the login shell /bin/sh; set QUON_CLAUDE_BIN to its path";
    struct Case {
        std::optional<std::string> session, diedWith, missing;
    };
    // In the first case a session id came back but its holder ended with a reason; in the second
    // no session was made and the reason was known beforehand. Both must give the same refusal.
    for (const Case& c : {Case{"s-new", why, std::nullopt}, Case{std::nullopt, std::nullopt, why}}) {
        host->session = c.session;
        host->diedWith = c.diedWith;
        host->missing = c.missing;
        EXPECT_EQ(t.refine(1, root), CommandResult::refusal(ReplyCode::notFound, "the design partner could not start: " + why));
        const IdeaSidecar::Entry* entry = t.sidecar.find(IdeaSidecar::key(root, 1));
        // Either no entry or an entry without a partner will do. A partner left from the first
        // case would send the next refine back to a dead session.
        EXPECT_FALSE(entry && entry->partner) << "no partner is recorded for a session that is not there";
    }
}

// A reused id would give the new idea the old one's partner. The file is empty at the time of the
// jot, so counting from it alone would give 1; the sidecar still holds 5, so the answer is 6.
TEST_F(ThoughtsTest, AJotNeverTakesAnIdTheSidecarStillHolds) {
    IdeaSidecar sidecar;
    sidecar.entry(IdeaSidecar::key(root, 5)).partner = "old";
    IdeaSidecarFile::save(sidecar, Thoughts::defaultSidecarPath());
    // Idea 5 has to be in the file when the store is made, or pruning would remove its entry and
    // the test would prove nothing.
    ASSERT_TRUE(Ideas::update(root, [](Ideas::Doc& d) { d.ideas.push_back({.id = 5, .text = "kept"}); }));
    auto& t = make();
    ASSERT_TRUE(Ideas::update(root, [](Ideas::Doc& d) { d.ideas.clear(); }));  // deleted by hand
    EXPECT_EQ(*t.jot("fresh", root, std::nullopt), 6);
}

// The rows share one project and run in order, so later ones lean on earlier ones: the reopen of 1
// gives promoted because row five promoted it, and the hands need idea 2 from the third row.
TEST_F(ThoughtsTest, CommandArguments) {
    make();
    // Both tabs are working, so hands to them wait and report delivered false. The clock stands
    // still in this test, so no delivery tick comes to look at these made-up pids.
    host->tabList = {{4242, "SCOUT\u00B7S", "working"}, {77, "BUILDER", "working"}};
    const std::string usage =
        "usage: vorn thought [list [--all]] | new TEXT\u2026 [--by ACTOR] | refine ID | promote ID | hand ID [--to TAB] "
        "[--as next|context] | done ID | drop ID | reopen ID | drawer [open|close] | render PATH";
    struct Case {
        std::vector<std::string> words;
        bool ok;
        int code;
        std::string payload;  // a JSON value, or the refusal text
    };
    // Some rows are less obvious. A trailing --by without a value stays in the text, giving
    // "second --by". An id may be written #1 or +1. A tab is found by name, where "scout" matches
    // SCOUT·S, or by its pid 77. Bad usage gives code 2, an unknown idea 1 and an unknown tab 4.
    const std::vector<Case> cases = {
        {{"new", "fix", "the", "tab", "order"}, true, 0,
         json{{"id", 1}, {"project", root}, {"file", root + "/.drane/IDEAS.md"}}.dump()},
        {{"new", "  ", "\n"}, false, 2, usage},
        {{"new", "second", "--by"}, true, 0, json{{"id", 2}, {"project", root}, {"file", root + "/.drane/IDEAS.md"}}.dump()},
        {{"--by=scout", "new", "third"}, true, 0, json{{"id", 3}, {"project", root}, {"file", root + "/.drane/IDEAS.md"}}.dump()},
        {{"promote", "#1"}, true, 0, json{{"id", 1}, {"spec", root + "/.drane/specs/1-fix-the-tab-order.md"}}.dump()},
        {{"promote", "+1"}, true, 0,
         json{{"id", 1}, {"spec", root + "/.drane/specs/1-fix-the-tab-order.md"}, {"status", "already promoted"}}.dump()},
        {{"promote", "seven"}, false, 2, usage},
        {{"promote"}, false, 2, usage},
        {{"promote", "9"}, false, 1, "no thought #9"},
        {{"done", "3"}, true, 0, json{{"id", 3}, {"status", "done"}}.dump()},
        {{"drop", "1"}, true, 0, json{{"id", 1}, {"status", "dropped"}}.dump()},
        {{"reopen", "1"}, true, 0, json{{"id", 1}, {"status", "promoted"}}.dump()},
        {{"reopen", "3"}, true, 0, json{{"id", 3}, {"status", "inbox"}}.dump()},
        {{"reopen", "12"}, false, 1, "no thought #12"},
        {{"hand", "2", "--as", "later"}, false, 2, "--as next|context"},
        {{"hand", "2", "--to", "nobody"}, false, 4, "no DERODADODE tab nobody"},
        {{"hand", "2", "--to", "scout", "--as=context"}, true, 0,
         json{{"handed", 2}, {"to", "SCOUT\u00B7S"}, {"as", "context"}, {"delivered", false}}.dump()},
        {{"hand", "2", "--to", "77"}, true, 0,
         json{{"handed", 2}, {"to", "BUILDER"}, {"as", "next"}, {"delivered", false}}.dump()},
        {{"render"}, false, 2, "usage: vorn thought render PATH"},
        {{"render", "relative.png"}, false, 2, "usage: vorn thought render PATH"},
        {{"fly"}, false, 2, usage},
    };
    for (const Case& c : cases) {
        const CommandResult r = cli(c.words);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(r.ok, c.ok) << shown << " " << r.data;
        EXPECT_EQ(r.code, c.code) << shown;
        // Both kinds of reply are JSON. A refusal is a plain string, so its expected text is
        // wrapped into a JSON value before comparing, while a success is parsed from the dumped
        // object.
        if (c.ok) EXPECT_EQ(json::parse(r.data), json::parse(c.payload)) << shown;
        else EXPECT_EQ(json::parse(r.data), json(c.payload)) << shown;
    }
    // "--all" as another option's value does not count; options stand anywhere.
    ASSERT_TRUE(cli({"done", "2"}).ok);  // its waiting hand is withdrawn
    const json some = json::parse(store->cli({"list", "--project", root}).data);
    const json every = json::parse(store->cli({"--project", root, "list", "--all"}).data);
    EXPECT_EQ(json::parse(store->cli({"list", "--all", "--project=" + root}).data), every);
    // Idea 2 is done and left out of the plain list; 3 is in the inbox and 1 is promoted. With
    // --all the order is inbox, promoted, done: 3, 1, 2.
    ASSERT_EQ(some["ideas"].size(), 2u);
    ASSERT_EQ(every["ideas"].size(), 3u);
    EXPECT_EQ(every["ideas"][0]["text"], "[scout] third");
    EXPECT_EQ(every["ideas"][1]["spec"], root + "/.drane/specs/1-fix-the-tab-order.md");
    EXPECT_EQ(every["ideas"][2]["text"], "second --by");
    EXPECT_FALSE(every["ideas"][2].contains("hand"));
    EXPECT_EQ(every["ideas"][0]["age"], "now");
    EXPECT_EQ(some["counts"], (json{{"inbox", 1}, {"promoted", 1}, {"done", 1}}));
    // The counts describe the whole file, so they do not depend on which ideas the list shows.
    EXPECT_EQ(some["counts"], every["counts"]);
    // Here --all is taken as the value of --cwd, so the project is the root found for a folder of
    // that name.
    EXPECT_EQ(json::parse(store->cli({"list", "--cwd", "--all"}).data)["project"], Ideas::projectRoot("--all"));
}

// `thought done` rewrites the file the user keeps notes in: the blank lines around a hand-written
// heading and between its paragraphs stay where they were.
TEST_F(ThoughtsTest, DoneKeepsTheBlankLinesOfHandWrittenNotes) {
    make();
    const std::string file = root + "/.drane/IDEAS.md";
    ASSERT_TRUE(Paths::makeDirectories(root + "/.drane"));
    // The Notes section is not an idea list, and update must carry it through unchanged. There is
    // no Done section yet, so one has to be added.
    ASSERT_TRUE(writeFileAtomically(file, "## Inbox\n- [ ] tidy the tabs  <!--id:1-->\n- [ ] fix the drawer  <!--id:2-->\n\n"
                                          "## Notes\n\nWritten by hand.\n\nA second paragraph.\n"));
    ASSERT_TRUE(cli({"done", "1"}).ok);
    // The finished idea moves to a new Done section at the end, after one blank line, and the
    // notes in between keep their spacing.
    EXPECT_EQ(readWholeFile(file).value_or(""),
              "## Inbox\n- [ ] fix the drawer  <!--id:2-->\n\n## Notes\n\nWritten by hand.\n\nA second paragraph.\n\n"
              "## Done\n- [x] tidy the tabs  <!--id:1-->\n");
}

TEST_F(ThoughtsTest, DrawerAndTheFileSystemRoot) {
    make();
    // With the tile closed, asking to close the drawer has nothing to do: it must neither open the
    // tile nor set a drawer mode.
    host->open = false;
    EXPECT_EQ(json::parse(store->cli({"drawer", "close"}).data), (json{{"drawer", "closed"}}));
    EXPECT_EQ(host->opened, 0);
    // Without a further word the verb opens the thoughts drawer, and the tile with it.
    EXPECT_EQ(json::parse(store->cli({"drawer"}).data), (json{{"drawer", "thoughts"}}));
    EXPECT_EQ(host->opened, 1);
    EXPECT_EQ(host->drawers, std::vector<std::string>{"thoughts"});
    // A desktop-started program's folder is "/": nothing is written there, and nothing listed.
    EXPECT_EQ(store->cli({"new", "x", "--project", "/"}).code, 2);
    // Promotion would write a spec, so it is refused at the root under either option name. Listing
    // just reads, so it succeeds with no ideas.
    EXPECT_EQ(store->cli({"promote", "1", "--cwd=/"}).code, 2);
    const json listed = json::parse(store->cli({"list", "--project", "/"}).data);
    EXPECT_TRUE(listed["ideas"].empty());
    // render refuses to replace a file that is not a PNG.
    std::ofstream(home / "notes.txt") << "mine";
    // The content is compared as well as the code, because a refusal after the file was opened for
    // writing would already have emptied it.
    const CommandResult r = store->cli({"render", home / "notes.txt", "--project", root});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(readWholeFile(home / "notes.txt").value_or(""), "mine");
}

// The drawer drawn off screen: 300 × 560 points at scale 2, the pills in their accents, the rows of
// the list document in the reply, and a PNG already there replaced in one step.
TEST_F(ThoughtsTest, RenderDrawsTheDrawerIntoAPNG) {
    make();
    ASSERT_TRUE(store->jot("fix the tab order", root, std::nullopt));
    const std::string path = home / "drawer.png";
    // The first round creates the file and the second finds its own PNG there, which render may
    // replace, unlike the text file in the test above.
    for (int round = 0; round < 2; ++round) {
        const CommandResult r = store->cli({"render", path, "--project", root});
        ASSERT_TRUE(r.ok) << r.data;
        const json payload = json::parse(r.data);
        EXPECT_EQ(payload["path"], path);
        ASSERT_EQ(payload["rows"].size(), 1u);
        EXPECT_EQ(payload["rows"][0]["text"], "fix the tab order");
    }
    auto image = Image::load(path);
    ASSERT_TRUE(image) << image.error();
    const Bitmap& b = image->bitmap();
    // 300 by 560 points at scale 2 give 600 by 1120 pixels.
    EXPECT_EQ(b.width(), 600);
    EXPECT_EQ(b.height(), 1120);
    // A tolerance of 0.02 is about five steps of an 8-bit channel, enough for rounding in colour
    // conversion but too small to confuse different accents. Alpha is not compared.
    auto near = [](Color a, SRGBColour e) {
        return std::abs(a.red - e.r) < 0.02 && std::abs(a.green - e.g) < 0.02 && std::abs(a.blue - e.b) < 0.02;
    };
    // Inside each pill, clear of its label: (x + 4, y + 12) points.
    const double xs[] = {8, 80.5, 153, 225.5};
    // REFINE has its own accent; the other three pills share one.
    const int accents[] = {1, 3, 1, 1};
    for (int i = 0; i < 4; ++i) {
        // Points become pixels by doubling: the first pill is sampled at ((8 + 4) * 2, (528 + 12)
        // * 2), that is (24, 1080).
        const Color c = b.pixel(int((xs[i] + 4) * 2), (528 + 12) * 2);
        EXPECT_TRUE(near(c, Theme::accent(accents[i]))) << i << ": " << c.red << " " << c.green << " " << c.blue;
    }
    // The row of the idea is drawn: the band where it stands is not all ground.
    const Color ground = b.pixel(300, 200 * 2);
    bool drawn = false;
    // Scans points 8 to 280 across and 82 to 100 down, and stops at the first pixel that differs
    // from the ground. One is enough, since the test asks whether the row is drawn and not how it
    // looks.
    for (int x = 8 * 2; x < 280 * 2 && !drawn; ++x)
        for (int y = 82 * 2; y < 100 * 2 && !drawn; ++y) drawn = !near(b.pixel(x, y), {ground.red, ground.green, ground.blue, 1});
    EXPECT_TRUE(drawn);
}
