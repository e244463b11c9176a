/*
 * These tests cover how the navigation lists windows and tabs as search candidates, how it goes to
 * one of them, and how it asks the cmux program to select a workspace. The first part builds
 * accessibility trees from small node helpers, opens them as windows on a simulated desk, starts
 * the manager and reads the candidates. The goTo tests record workspace switches and step the
 * clock across the delay before focus. The cmux tests run real shell scripts in place of the
 * program and wait in real time for the outcome in the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

#include "Platform/core/ChildProcess.h"
#include "Vorn/ring/DeskNavigation.h"
#include "Vorn/windows/ConsoleSink.h"
#include "tests/Vorn/windows/ManagerDesk.h"
#include "tests/Vorn/windows/RecordedUserActions.h"

namespace vorn::test {
namespace {

DeskNode node(std::string role, std::vector<DeskNode> children = {}) {
    DeskNode n;
    n.role = std::move(role);
    n.children = std::move(children);
    return n;
}
// Title and description are set separately because a browser tab may carry its label in either
// one; when the title is empty, the description is expected as the label.
DeskNode tab(std::string title, std::string description = "") {
    DeskNode n = node("AXRadioButton");
    n.title = std::move(title);
    n.description = std::move(description);
    return n;
}
// `leaf` at `depth` below the window (its children are at depth 1).
DeskNode nested(int depth, DeskNode leaf) { return depth <= 1 ? leaf : node("AXGroup", {nested(depth - 1, std::move(leaf))}); }
// Each row puts an icon cell before the cell with the entry, so a search that stopped at the first
// cell would find no workspace.
DeskNode sidebar(std::vector<std::string> entries) {
    DeskNode table = node("AXTable");
    for (auto& e : entries) {
        DeskNode cell = node("AXCell");
        cell.description = e;
        DeskNode other = node("AXCell");
        other.description = "icon";
        table.children.push_back(node("AXRow", {other, cell}));
    }
    return table;
}

struct FindFixture : ManagerDesk {

    // The bundle identifier matters more than the name: the same kind of tree yields tabs in a
    // browser and none in an application outside the tabbed set.
    pid_t launchApp(const std::string& name, const std::string& bundle) {
        DeskApplication app;
        app.name = name;
        app.bundle = bundle;
        return desk->launch(app);
    }
    uint32_t openWith(pid_t pid, const std::string& title, std::vector<DeskNode> children) {
        DeskWindow w;
        w.pid = pid;
        w.bounds = CGRect(100, 100, 600, 400);
        w.title = title;
        w.children = std::move(children);
        // A window that fails to open comes back as id 0, which the later checks would then look
        // for in vain.
        return desk->openWindow(w).value_or(0);
    }
    // The tests open their windows first and then start the manager; a window opened afterwards
    // needs an advance before the candidates are read.
    void startManager() {
        startDesk(0.7);
    }
    std::vector<WindowSearch::Candidate> tabsOf(WindowID id) {
        std::vector<WindowSearch::Candidate> out;
        // The tab is optional and tested for presence, not value, so tab 0 is kept. Each call runs
        // a whole new search.
        for (auto& c : wm->navigation->findCandidates())
            if (c.id == id && c.tab) out.push_back(c);
        return out;
    }
};

using FindCandidates = FindFixture;

TEST_F(FindCandidates, BrowserTabsKeepTheirIndexAcrossEmptyLabels) {
    pid_t safari = launchApp("Safari", "com.apple.Safari");
    uint32_t w = openWith(safari, "Docs", {node("AXGroup", {node("AXTabGroup", {tab("One - Pinned"), tab(""), tab("", "Three")})})});
    startManager();
    auto all = wm->navigation->findCandidates();
    // The window has an entry of its own beside those of its tabs, told apart by having no tab.
    auto window = std::find_if(all.begin(), all.end(), [&](auto& c) { return c.id == w && !c.tab; });
    ASSERT_NE(window, all.end());
    EXPECT_EQ(window->title, "Docs");
    EXPECT_EQ(window->workspace, 1);
    // Three buttons give two candidates, with indexes 0 and 2. The index has to be the button's
    // place in the group, because goTo uses it to choose the button to press; renumbering to 0 and
    // 1 would press the empty one.
    auto tabs = tabsOf(w);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].title, "One");
    EXPECT_EQ(tabs[0].tab, 0);
    EXPECT_EQ(tabs[1].title, "Three");
    EXPECT_EQ(tabs[1].tab, 2) << "the empty label is skipped but counted";
    // The same tree in an application outside the tabbed set gives no tabs.
    pid_t other = launchApp("Notes", "com.example.notes");
    uint32_t plain = openWith(other, "n", {node("AXTabGroup", {tab("x")})});
    advance(*wm, 0.3);
    EXPECT_TRUE(tabsOf(plain).empty());
}

TEST_F(FindCandidates, CmuxSidebarEntriesBecomeTabsCountedFromZero) {
    pid_t cmux = launchApp("cmux", "com.cmuxterm.app");
    // The text before the comma becomes the title, and an entry without a workspace gives no
    // candidate. The entry for workspace 3 stands in the third row, so tab 2 fits both its row
    // counted from zero and its number less one.
    uint32_t w = openWith(cmux, "cmux", {node("AXSplitGroup", {sidebar({"web, workspace 1", "nothing here", "api, workspace 3"})})});
    startManager();
    auto tabs = tabsOf(w);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[1].title, "api");
    EXPECT_EQ(tabs[1].tab, 2);
    EXPECT_EQ(tabs[0].tab, 0);
}

// Each limit is tested from both sides: a sidebar table is found at depth 8 but not at 9, a
// browser's tab group at 12 but not at 13. The depth passed to nested is that of the leaf itself,
// so nested(8, x) wraps x in seven groups.
TEST_F(FindCandidates, SearchesStopAtTheirDepths) {
    pid_t cmux = launchApp("cmux", "com.cmuxterm.app");
    pid_t chrome = launchApp("Chrome", "com.google.Chrome");
    uint32_t table8 = openWith(cmux, "a", {nested(8, sidebar({"x, workspace 1"}))});
    uint32_t table9 = openWith(cmux, "b", {nested(9, sidebar({"x, workspace 1"}))});
    uint32_t group12 = openWith(chrome, "c", {nested(12, node("AXTabGroup", {tab("t")}))});
    uint32_t group13 = openWith(chrome, "d", {nested(13, node("AXTabGroup", {tab("t")}))});
    startManager();
    EXPECT_EQ(tabsOf(table8).size(), 1u);
    EXPECT_EQ(tabsOf(table9).size(), 0u);
    EXPECT_EQ(tabsOf(group12).size(), 1u);
    EXPECT_EQ(tabsOf(group13).size(), 0u);
}

TEST_F(FindCandidates, RecencyComesFromTheFocusHistory) {
    pid_t editor = launch("Editor");
    uint32_t a = open(editor, CGRect(0, 30, 400, 300), "a");
    uint32_t b = open(editor, CGRect(0, 30, 400, 300), "b");
    startManager();
    // Written after the start, so it replaces whatever history the start left. Only b has a place
    // in it.
    wm->mru = {b};
    for (auto& c : wm->navigation->findCandidates()) {
        if (c.id == b) {
            EXPECT_EQ(c.recency, 0);
        }
        if (c.id == a) {
            // A window missing from the history gets 1000 plus its id modulo 1000, so id 5042
            // would get 1042. That puts it after the first thousand history places, and lower
            // means more recent.
            EXPECT_EQ(c.recency, int(a % 1000) + 1000);
        }
    }
}

// A hung browser costs one time-out, not one per element: its other windows are listed bare.
TEST_F(FindCandidates, AnApplicationThatTimesOutIsListedWithoutTitlesAfterwards) {
    pid_t chrome = launchApp("Chrome", "com.google.Chrome");
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(openWith(chrome, "w" + std::to_string(i), {node("AXTabGroup", {tab("a"), tab("b")})}));
    pid_t editor = launch("Editor");
    uint32_t e = open(editor, CGRect(0, 30, 400, 300), "fine");
    startManager();
    // Switched on only after the start, so Chrome's windows are already managed when it stops
    // answering and can still be listed.
    desk->setBehaviour(chrome, 0, true);
    double before = loop.now();
    auto all = wm->navigation->findCandidates();
    double spent = loop.now() - before;
    // The 1.5 leaves room for one time-out plus small costs; waiting twice would take 2.0 and
    // fail.
    EXPECT_LE(spent, desk->defaultMessagingTimeout() * 1.5) << "one time-out for the whole application";
    int chromeWindows = 0;
    for (auto& c : all) {
        if (c.app == "Chrome") {
            ++chromeWindows;
            EXPECT_FALSE(c.tab);
            EXPECT_EQ(c.title, "");
        }
        if (c.id == e) {
            EXPECT_EQ(c.title, "fine");
        }
    }
    // The unanswered windows lose their titles and tabs but must not drop out of the list.
    EXPECT_EQ(chromeWindows, 3);
}

using GoTo = FindFixture;

TEST_F(GoTo, AHiddenWorkspaceOfTheActiveDisplaySwitchesThenFocusesAndPressesTheTab) {
    pid_t safari = launchApp("Safari", "com.apple.Safari");
    uint32_t w = openWith(safari, "Docs", {node("AXTabGroup", {tab("One"), tab("Two"), tab("Three")})});
    startManager();
    // The window's record is changed directly to put it on a workspace that is not showing.
    // Workspaces and tabs count from zero in the code and from one in the log, so workspace 1 and
    // tab 1 are logged as 2 and 2.
    wm->windows.at(w).workspace = 1;
    auto actions = std::make_shared<RecordedUserActions>();
    wm->navigation->actions = actions;
    // Cleared so that the focus seen later can come only from goTo.
    wm->focused.reset();
    wm->navigation->goTo(w, 1);
    EXPECT_EQ(actions->switched, std::vector<int>{1});
    EXPECT_NE(logText().find("find → Safari #" + std::to_string(w) + " tab 2 on workspace 2"), std::string::npos)
        << "logged before the delayed steps";
    // The clock stops at 0.04 s and then at 0.06 s, either side of the 0.05 s delay.
    loop.advance(0.04);
    loop.drain();
    EXPECT_EQ(wm->focused, std::nullopt) << "focus waits 0.05 s for the switch to begin";
    loop.advance(0.02);
    loop.drain();
    EXPECT_EQ(wm->focused, w);
    // The press is done by the application's actor, not by the loop, so the actor must be idle
    // before the desk is read.
    wm->actors.at(safari)->waitIdle();
    // This is a copy of the buttons at this moment. The last check therefore reads the desk again
    // instead of using it.
    auto pressed = desk->window(w)->children[0].children;
    EXPECT_EQ(pressed[0].presses, 0);
    EXPECT_EQ(pressed[1].presses, 1);
    // A tab beyond the buttons is ignored.
    wm->navigation->goTo(w, 7);
    advance(*wm, 0.1);
    // The last button is the one to check, since an index clamped to the range would have pressed
    // it.
    EXPECT_EQ(desk->window(w)->children[0].children[2].presses, 0);
}

TEST_F(GoTo, FloatsOtherDisplaysAndUnmanagedWindowsDoNotSwitch) {
    desk->setDisplays({display(1, CGRect(0, 0, 1440, 900)), display(2, CGRect(1440, 0, 1440, 900))});
    pid_t editor = launch("Editor");
    uint32_t floating = open(editor, CGRect(0, 30, 400, 300), "float");
    uint32_t far = open(editor, CGRect(1500, 30, 400, 300), "far");
    startManager();
    ASSERT_TRUE(wm->windows.count(floating) && wm->windows.count(far));
    // Workspace 3 is not showing, so only the floating flag keeps goTo from switching.
    wm->windows.at(floating).workspace = 3;
    wm->windows.at(floating).floating = true;
    wm->windows.at(far).workspace = 2;
    // Without two different displays the far window would not exercise the other-display case.
    ASSERT_NE(wm->windows.at(far).display, wm->windows.at(floating).display);
    auto actions = std::make_shared<RecordedUserActions>();
    wm->navigation->actions = actions;
    wm->navigation->goTo(floating, std::nullopt);
    advance(*wm, 0.1);
    EXPECT_EQ(wm->focused, floating);
    wm->navigation->goTo(far, std::nullopt);
    // Called while the focus on the far window is still waiting for its delay, so this also shows
    // that an unmanaged id does not cancel it.
    wm->navigation->goTo(999999, std::nullopt);
    advance(*wm, 0.1);
    EXPECT_TRUE(actions->switched.empty());
    EXPECT_EQ(wm->focused, far) << "the unmanaged id does nothing at all";
    EXPECT_EQ(logText().find("#999999"), std::string::npos);
}

// Records the flashes; the rest of the console is not asked here.
struct FlashRecorder : ConsoleSink {
    // A reference, so the texts land in the fixture's own vector, which must outlive any flash
    // sent to this sink.
    std::vector<std::string>& flashes;
    explicit FlashRecorder(std::vector<std::string>& into) : flashes(into) {}
    void flash(const std::string&, const std::string& text, double) override { flashes.push_back(text); }
    // Both kinds of flash go into one list; the console name and the duration are dropped.
    void flashAll(const std::string& text, double) override { flashes.push_back(text); }
    void setDropHint(const std::string&, const std::optional<std::string>&) override {}
    void setDragTarget(const std::string&, std::optional<WindowID>, std::optional<int>) override {}
    bool hasDragTarget(const std::string&) const override { return false; }
    void setTradeArmed(const std::string&, std::optional<WindowID>) override {}
    std::optional<WindowID> tradeArmed(const std::string&) const override { return std::nullopt; }
    std::vector<std::pair<Rect, WindowID>> dragRows(const std::string&) const override { return {}; }
    std::optional<int> stripCell(const std::string&, Point) const override { return std::nullopt; }
    std::optional<Rect> appRect(const std::string&) const override { return std::nullopt; }
};

// The multiplexer's program, run for real with a fake in its place.
struct CmuxSelect : FindFixture {
    // Declared before the override, and so destroyed after it: the variable is restored before the
    // directory goes.
    TempDir bin{"vorn-cmux"};
    std::string script;
    std::unique_ptr<ScopedEnv> override;
    std::vector<std::string> flashes;

    void fake(const std::string& body) {
        script = bin.path() + "/cmux";
        // The stream is a temporary that closes at the end of this statement, so the script is
        // complete and no longer open for writing when it is run.
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        ::chmod(script.c_str(), 0755);
        override.reset();  // the old override restores the variable first
        // Assigning without the reset would build the new override first and then destroy the old
        // one, whose restore would overwrite the new value.
        override = std::make_unique<ScopedEnv>("VORN_CMUX_BIN", script);
    }
    // Runs the select and waits (real time, with a deadline) for its outcome to be logged.
    std::string select(int n, const std::string& expect) {
        makeManager();
        wm->consoleSink = std::make_shared<FlashRecorder>(flashes);
        wm->navigation->cmuxSelect(n);
        // The loop is run in short turns while waiting, so that work handed back to it can finish
        // and be logged.
        bool seen = eventually([&] { return logText().find(expect) != std::string::npos; }, 20.0,
                               [&] { loop.runOnce(0.05); });
        // A missed outcome is recorded as a failure with the whole log, but the function still
        // returns so the caller's checks run.
        EXPECT_TRUE(seen) << expect << "\n" << logText();
        return logText();
    }
};

TEST_F(CmuxSelect, OutcomesOfTheProgram) {
    // The limit is a static shared by the process; it is shortened to keep the timed-out case
    // quick and set back at the end.
    DeskNavigation::cmuxTimeout = 1.0;
    // Each case selects its own workspace, so its outcome line is its own in the shared log.
    struct Case {
        int n;
        std::string body;
        // The text to wait for. In the refusal it ends with a line break straight after the
        // message, which proves that the spaces and blank line the script wrote were trimmed.
        std::string expect;
        bool flashed;
    } cases[] = {
        // Exactly two variables reach it (the shell adds PWD itself), and the arguments.
        {3, "[ \"$(/usr/bin/env | grep -v '^PWD=' | sort | tr '\\n' ' ')\" = 'CMUX_QUIET=1 HOME=" + home.path() +
                " ' ] && [ \"$*\" = 'workspace select 3' ]",
         "I find → cmux workspace 3", false},
        {4, "echo '  socket password required  ' >&2; echo >&2; exit 1",
         "W find: cmux refused workspace select 4: socket password required\n", true},
        {5, "head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; exit 0", "I find → cmux workspace 5", false},
        {6, "exec sleep 30", "W find: cmux refused workspace select 6: timed out", false},
    };
    // The first script succeeds only if its environment and arguments match, so a mismatch would
    // log a refusal instead. The third writes 1 MiB to each stream, more than a pipe normally
    // holds, so both must be read while it runs or it would block until the time-out. The last
    // uses exec, so the process that overruns is the sleep itself.
    for (const auto& c : cases) {
        flashes.clear();
        fake(c.body);
        select(c.n, c.expect);
        // Only the password refusal flashes; a time-out is a refusal in the log as well, but stays
        // silent on the console.
        EXPECT_EQ(!flashes.empty(), c.flashed) << c.body;
        if (c.flashed) {
            EXPECT_EQ(flashes[0], "CMUX · SET A SOCKET PASSWORD IN CMUX SETTINGS TO LET VORN SWITCH");
        }
    }
    DeskNavigation::cmuxTimeout = 4.0;
}

TEST_F(CmuxSelect, AProgramThatCannotRunIsLogged) {
    // The directory exists but the file does not, so starting the program fails before it can give
    // any exit status.
    ScopedEnv missing("VORN_CMUX_BIN", bin.path() + "/absent");
    auto text = select(2, "find: cmux CLI not runnable: ");
    EXPECT_TRUE(flashes.empty());
}

}  // namespace
}  // namespace vorn::test
