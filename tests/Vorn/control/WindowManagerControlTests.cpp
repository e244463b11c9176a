// The window manager as the control socket's desk: the status and window reports from its tables,
// the layout export after its chrome redraws, the verbs it does not offer yet, workspace moves
// through its switch, and the `comms` verb over its watcher.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Vorn/comms/DeskComms.h"
#include "Vorn/comms/CommsWatcher.h"
#include "Vorn/control/CommandTable.h"
#include "Vorn/control/ControlSocket.h"
#include "Vorn/control/DeskReports.h"
#include "Vorn/control/SocketServer.h"
#include "Vorn/control/WindowManagerControl.h"
#include "Vorn/desk/LayoutExporter.h"
#include "Vorn/input/Hotkeys.h"
#include "Vorn/tiles/DeskServiceParts.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "tests/Vorn/windows/ManagerDesk.h"
#include "tests/Vorn/windows/RecordedUserActions.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;

// Keeps published events in order for the tests to read. It reports subscribers so that a
// publisher which asks first still goes on to publish.
struct Recorder : EventPublisher {
    std::vector<EventStream::Event> events;
    bool hasSubscribers() const override { return true; }
    void publish(const EventStream::Event& event) override { events.push_back(event); }
};

// A desk with three windows of two applications and a control socket object on top. Commands go
// from run() through CommandTable straight to the socket's control object, so the tests cover the
// verbs and their replies without sending anything over a connection.
struct ControlDesk : ManagerDesk {
    std::shared_ptr<ControlSocket> controlSocket;
    uint32_t e1 = 0, e2 = 0, v1 = 0;

    void startManager() {
        pid_t editor = launch("Editor");
        pid_t viewer = launch("Viewer");
        // Viewer's window opens before Editor's two. The window report is expected to list Editor
        // first, so a report that merely followed the opening order would fail.
        v1 = open(viewer, CGRect(700, 300, 600, 500), "three");
        e1 = open(editor, CGRect(100, 100, 500, 400), "one");
        e2 = open(editor, CGRect(300, 200, 500, 400), "two");
        // The callback uses the fixture's wm, not its argument, so it relies on wm being set by
        // the time startDesk calls it.
        startDesk(0.7, [this](WindowManager&) { controlSocket = ControlSocket::start(wm, wm->userActions, home / "c.sock", home / "layout.json"); });
    }
    // Takes the first entry of the display table, which is unambiguous only while one display is
    // connected, as in these tests.
    DisplayState& display() { return *wm->displays.begin()->second; }
    CommandResult run(const std::string& cmd, const std::vector<std::string>& words = {}) {
        return CommandTable::dispatch(cmd, words, *controlSocket->control);
    }
};

using WindowManagerControlTest = ControlDesk;

TEST_F(WindowManagerControlTest, StatusAndWindowsComeFromTheManagersTables) {
    startManager();
    ASSERT_EQ(wm->windows.size(), 3u);
    json status = controlSocket->control->cliStatus();
    // The exact number of fields is pinned, so adding or removing a status field means changing
    // this count as well.
    EXPECT_EQ(status.size(), 14u) << status;
    EXPECT_EQ(status["displays"], 1);
    EXPECT_EQ(status["windows"], 3);
    EXPECT_EQ(status["workspace"], 1);
    // The stored index starts at 0 and the report at 1, so 4 is shown as 5. It is put back to 0
    // afterwards because the later checks need the windows' own workspace to be the current one.
    display().current = 4;
    EXPECT_EQ(controlSocket->control->cliStatus()["workspace"], 5) << "the active display's current workspace";
    display().current = 0;

    // One window without a known radius and one with a fractional radius: the first must be
    // reported as the integer 0, the second as 10.5 unchanged.
    wm->windows.at(e1).cornerRadius.reset();
    wm->windows.at(e2).cornerRadius = 10.5;
    json rows = controlSocket->control->cliWindows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["app"], "Editor");
    EXPECT_EQ(rows[1]["app"], "Editor");
    EXPECT_EQ(rows[2]["app"], "Viewer");
    EXPECT_EQ(rows[0]["id"], e1) << "one application's windows keep the table's order";
    EXPECT_EQ(rows[0]["title"], "one");
    EXPECT_TRUE(rows[0]["radius"].is_number_integer()) << rows[0];
    EXPECT_EQ(rows[0]["radius"], 0);
    EXPECT_EQ(rows[1]["radius"], 10.5);
    EXPECT_EQ(rows[2]["bundle"], "com.example.Viewer");
    // The slot is the tile's frame from the layout, cut to whole numbers; a width of 713.5 would
    // be reported as 713.
    Rect slot = display().effectiveFrames.at(v1);
    EXPECT_EQ(rows[2]["slot"], json({{"x", int64_t(slot.x)}, {"y", int64_t(slot.y)}, {"w", int64_t(slot.w)},
                                     {"h", int64_t(slot.h)}}));
    // Only the window's record changes. No layout pass runs and its frame is still in the table,
    // so the slot must disappear because of the recorded workspace alone.
    wm->windows.at(v1).workspace = 3;
    EXPECT_FALSE(controlSocket->control->cliWindows()[2].contains("slot")) << "a window on a hidden workspace has none";
    wm->windows.at(v1).workspace = 0;

    // The column of each window, first match wins.
    display().currentSpace().layoutKind = LayoutKind::masterCenter;
    // The tree's order decides the columns: the first id is the centre window and the others go to
    // the sides.
    auto order = display().currentSpace().tree.ids();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(DeskReports::columnOf(*wm, order[0]), "centre");
    EXPECT_EQ(DeskReports::columnOf(*wm, order[1]), "right") << "a medium tile stacks its side windows on the right";
    // The flags are added one after the other and not cleared, so order[2] is both floating and
    // away at the second check. order[0] stays a plain tile, which the dwindle check below needs.
    wm->windows.at(order[2]).floating = true;
    EXPECT_EQ(DeskReports::columnOf(*wm, order[2]), "float");
    wm->windows.at(order[2]).away = true;
    EXPECT_EQ(DeskReports::columnOf(*wm, order[2]), "away") << "away even when it also floats";
    display().currentSpace().layoutKind = LayoutKind::dwindle;
    EXPECT_EQ(DeskReports::columnOf(*wm, order[0]), "tile");

    // With the screen locked the window list is refused as unobservable, but the reply still
    // carries the count from the manager's table, here 3. Draining the loop lets the lock notice
    // be handled before the command asks.
    desk->setScreenLocked(true);
    loop.drain();
    CommandResult locked = run("windows");
    EXPECT_EQ(locked.code, ReplyCode::unobservable);
    EXPECT_EQ(json::parse(locked.data)["last_known"], 3);
}

// The column `windows` reports is the side the window is drawn on: on a medium tile, whose side
// windows share one stack on the right, none reads "left"; on a wide tile both stacks are used.
TEST_F(WindowManagerControlTest, TheReportedColumnIsTheSideTheWindowIsDrawnOn) {
    startManager();
    pid_t extra = launch("Extra");
    // A fourth window gives three side windows, enough to fill both stacks on the wide display.
    open(extra, CGRect(200, 200, 400, 300), "four");
    advance(*wm, 0.5);
    wm->setLayoutKind(LayoutKind::masterCenter);
    advance(*wm, 0.5);
    for (const double width : {1440.0, 2560.0}) {
        SCOPED_TRACE(width);
        // The same display number gets a new size, and the time that follows lets the layout
        // settle before its frames are read.
        desk->setDisplays({DeskHome::display(1, CGRect(0, 0, width, 1200))});
        advance(*wm, 1.0);
        const auto order = display().currentSpace().tree.ids();
        ASSERT_EQ(order.size(), 4u);
        const Rect centre = display().effectiveFrames.at(order[0]);
        ASSERT_EQ(DeskReports::columnOf(*wm, order[0]), "centre");
        std::set<std::string> sides;
        for (size_t k = 1; k < order.size(); ++k) {
            const Rect drawn = display().effectiveFrames.at(order[k]);
            // Works out the side from the drawn frames alone, with one point of tolerance. With a
            // centre at x 400 and 640 wide, a window starting at 1039 or later is on the right and
            // one ending at 401 or earlier is on the left. A window overlapping the centre gets
            // "?", which is none of the columns expected here.
            const std::string drawnOn = drawn.x >= centre.x + centre.w - 1 ? "right" : drawn.x + drawn.w <= centre.x + 1 ? "left" : "?";
            EXPECT_EQ(DeskReports::columnOf(*wm, order[k]), drawnOn) << "window " << k;
            sides.insert(drawnOn);
        }
        // A set holds "left" at most once, so the count is 0 or 1 however many windows stand
        // there: 0 at width 1440, 1 at 2560.
        EXPECT_EQ(sides.count("left"), width > 2000 ? 1u : 0u) << "both stacks only on the wide tile";
    }
}

TEST_F(WindowManagerControlTest, ChromeRedrawsExportTheLayoutOnce) {
    startManager();
    // Lets the export that follows the start finish, so that cliLayout has something to return and
    // the write count below begins at rest.
    advance(*wm, 0.3);
    json layout = controlSocket->control->cliLayout();
    ASSERT_TRUE(layout.is_object()) << layout;
    ASSERT_EQ(layout["frames"].size(), 3u) << layout;
    std::set<std::string> apps;
    for (const auto& f : layout["frames"]) apps.insert(f["app"].get<std::string>());
    // Three frames but two names, since Editor owns two of the windows.
    EXPECT_EQ(apps, (std::set<std::string>{"Editor", "Viewer"}));
    EXPECT_EQ(layout["displays"].size(), 1u);
    EXPECT_EQ(layout["layout"], "dwindle");

    // The count is taken after the first export, so only writes caused by the ten redraws are
    // measured.
    size_t before = wm->persistence->layoutExporter->writes();
    for (int i = 0; i < 10; ++i) wm->renderChrome(display(), false);
    EXPECT_TRUE(wm->persistence->layoutExporter->scheduled());
    // The redraws happen at one moment of the test's clock. Nothing may be written 0.1 s later,
    // and exactly one write must have happened by 0.1 + 0.15 = 0.25 s, so the export's delay has
    // to lie between the two.
    loop.advance(0.1);
    EXPECT_EQ(wm->persistence->layoutExporter->writes(), before);
    loop.advance(0.15);
    EXPECT_EQ(wm->persistence->layoutExporter->writes(), before + 1) << "ten redraws, one write";

    // A frame of a window that is no longer managed is written without its application.
    display().lastArrangement->frames[4242] = Rect{1, 2, 3, 4};
    // Builds the export directly instead of waiting for the timer. Window 4242 is in the
    // arrangement but not in the window table, so there are 3 + 1 = 4 frames, and the added one
    // has no application to name.
    const LayoutExport exported = wm->persistence->layoutExport();
    EXPECT_EQ(exported.displays[0].frames.size(), 4u);
    for (const auto& f : exported.displays[0].frames)
        if (f.id == 4242) EXPECT_EQ(f.app, "");
}

TEST_F(WindowManagerControlTest, VerbsAnswerThroughTheManagersActions) {
    startManager();
    struct Row {
        std::string cmd;
        std::vector<std::string> words;
        int code;
        std::string data;
    };
    // These rows run with the manager's own actions in place. The expected data is JSON text,
    // which is why the strings contain their quotes. "10" is refused as usage because it lies
    // beyond workspace 9.
    const Row rows[] = {
        {"do", {"ws3"}, ReplyCode::noManager, "\"dispatch unavailable\""},
        {"workspace", {"10"}, ReplyCode::usage, "\"usage: workspace 1-9\""},
    };
    for (const auto& row : rows) {
        CommandResult got = run(row.cmd, row.words);
        EXPECT_EQ(got.code, row.code) << row.cmd;
        EXPECT_EQ(got.data, row.data) << row.cmd;
    }
    // The centre pin and the swap reach the manager's own operations.
    for (const char* verb : {"centre", "center", "swap"})
        EXPECT_NE(run(verb, {"Editor", "Viewer"}).code, ReplyCode::notRun) << verb;

    // From here the verbs reach a recorder, so the same kind of `do` that was refused above now
    // succeeds, and the desk itself does not move.
    auto actions = std::make_shared<RecordedUserActions>();
    controlSocket->control->actions = actions;
    EXPECT_TRUE(run("workspace", {"3"}).ok);
    EXPECT_TRUE(run("do", {"ws4"}).ok);
    EXPECT_TRUE(run("focus", {"prev"}).ok);
    // `workspace 3` arrives as index 2, through the switch call. `do ws4` and `focus prev` arrive
    // as hot-key actions instead, so they appear in the other list.
    EXPECT_EQ(actions->switched, std::vector<int>{2});
    EXPECT_EQ(actions->performed, (std::vector<Hotkeys::Action>{Hotkeys::Action::ws4, Hotkeys::Action::focusPrev}));

    // Window references: a number, an application, a title; nothing for an empty word.
    EXPECT_EQ(controlSocket->control->resolveWindow(std::to_string(v1)), v1);
    EXPECT_EQ(controlSocket->control->resolveWindow("Viewer"), v1);
    // No application is called "two", so this reference can match only by title.
    EXPECT_EQ(controlSocket->control->resolveWindow("two"), e2);
    EXPECT_EQ(controlSocket->control->resolveWindow(""), std::nullopt);
    EXPECT_EQ(controlSocket->control->resolveWindow("nothing"), std::nullopt);
}

// `do --list` shows each action's chord as the shared hot-key table registered it (the configured one,
// not the default), and "" where the table has none or there is no table.
TEST_F(WindowManagerControlTest, TheActionListShowsTheRegisteredChords) {
    startManager();
    // Runs `do --list` afresh at each call, so it shows the table as it is at that moment.
    // "(missing)" tells an action that is not listed apart from one that is listed without a
    // chord.
    auto bindingOf = [&](const std::string& action) {
        json list = json::parse(run("do", {"--list"}).data);
        for (const auto& row : list["actions"])
            if (row["action"] == action) return row["binding"].get<std::string>();
        return std::string("(missing)");
    };
    EXPECT_EQ(bindingOf("retile"), "") << "no shared table";
    {
        // The registry is not handed to the control object: it is found as the shared table while
        // it exists, and the end of this block takes it away again.
        Hotkeys::Registry registry([](Hotkeys::Action) {});
        // Only `retile` is configured. Its chord comes back as the symbols for control and option
        // and a capital Y, while `toggleGaps`, which is not in the map, keeps its default.
        registry.apply({{"retile", "ctrl alt y"}});
        EXPECT_EQ(bindingOf("retile"), "\u2303\u2325Y");
        EXPECT_EQ(bindingOf("toggleGaps"), "\u2303\u2325\u2318G") << "an action left at its default chord";
    }
    EXPECT_EQ(bindingOf("retile"), "") << "the table went";
}

// The workspace cycle steps through occupied workspaces and the current one, wrapping both ways;
// with only the current one it goes to the next number.
TEST_F(WindowManagerControlTest, CycleWorkspaceTable) {
    startManager();
    auto actions = std::make_shared<RecordedUserActions>();
    // The cycler's switches are recorded and not carried out, so `current` stays as the row set it
    // and only the chosen target is checked.
    wm->workspaces->cycler.actions = actions;
    auto& switched = actions->switched;
    struct Row {
        int current;
        std::set<int> occupiedExtra;  // besides workspace 0, which holds the three windows
        int step;
        int to;
    };
    // All numbers are indexes from 0. With 0, 3 and 6 occupied, stepping back from 0 wraps to 6.
    // From 4 with only 0 occupied the candidates are 0 and 4, so both directions give 0. When 0 is
    // the only candidate the step goes by number instead: forward to 1, back to 8.
    const Row rows[] = {{0, {}, 1, 1}, {0, {}, -1, 8}, {4, {}, 1, 0}, {4, {}, -1, 0},
                        {0, {3, 6}, 1, 3}, {0, {3, 6}, -1, 6}, {6, {3}, 1, 0}, {8, {}, 1, 0}};
    for (const auto& row : rows) {
        // Starts at 1 so that workspace 0 keeps its three windows; the others are emptied so that
        // no row inherits the occupants of the one before.
        for (int i = 1; i < DisplayState::workspaceCount; ++i) display().spaces[size_t(i)]->tree = DwindleTree();
        // Ids such as 9003 for workspace 3 have no window behind them. Being in the tree is enough
        // to count as occupied.
        for (int i : row.occupiedExtra) display().spaces[size_t(i)]->tree.insert(9000 + i, std::nullopt);
        display().current = row.current;
        switched.clear();
        wm->workspaces->cycler.step(row.step);
        EXPECT_EQ(switched, std::vector<int>{row.to}) << row.current << " by " << row.step;
    }
}

TEST_F(WindowManagerControlTest, TheWorkspaceSwitchReachesStatusAndTheEventStream) {
    startManager();
    auto recorder = std::make_shared<Recorder>();
    // Installed after the start, so the first recorded event is the one from the switch below.
    wm->events = recorder;
    wm->workspaces->switchWorkspace(1);
    advance(*wm, 0.3);
    EXPECT_EQ(display().current, 1);
    ASSERT_EQ(recorder->events.size() >= 1, true);
    const auto& e = recorder->events.front();
    EXPECT_EQ(e.type, "workspace");
    // Events count workspaces from 1, so the switch from index 0 to index 1 is published as 1 to
    // 2.
    EXPECT_EQ(e.data.at("from"), EventStream::Value(int64_t(1)));
    EXPECT_EQ(e.data.at("to"), EventStream::Value(int64_t(2)));
    // Windows of a hidden workspace are parked, not closed: their origin goes one point inside the
    // bottom-right corner of the visible area. If that area ended at x 1440, a parked window would
    // start at 1439.
    for (uint32_t id : {e1, e2, v1})
        EXPECT_EQ(frameOf(id).origin, (CGPoint{display().visible.maxX() - 1, display().visible.maxY() - 1})) << id;
    EXPECT_EQ(controlSocket->control->cliStatus()["workspace"], 2);
    EXPECT_EQ(wm->focused, std::nullopt) << "an empty workspace has no focus";
    size_t published = recorder->events.size();
    wm->workspaces->switchWorkspace(1);
    // Indexes run from 0 to 8, so 9 is the first one out of range.
    wm->workspaces->switchWorkspace(9);
    EXPECT_EQ(recorder->events.size(), published) << "the same or an unknown workspace does nothing";
}

TEST_F(WindowManagerControlTest, CommsVerbReportsAndSteersTheWatcher) {
    startManager();
    EXPECT_EQ(run("comms").code, ReplyCode::noManager) << "no watcher yet";
    // Starting the comms part creates the watcher; until then the verb has nothing to answer from.
    deskServiceParts(*wm).deskComms->start();
    ASSERT_TRUE(deskServiceParts(*wm).deskComms->watcher);
    // A reference into the watcher, so it is valid only as long as that watcher lives. `comms off`
    // disables the watcher but does not remove it, as the last check shows.
    CommsQueue& queue = deskServiceParts(*wm).deskComms->watcher->queue;
    queue.routes["Mail"] = CommsRoute::route;
    queue.offer({"m1", "Mail", "Weekly", "figures", false, 0, std::nullopt}, false);
    queue.offer({"m2", "Mail", "Daily", "note", true, 1, std::nullopt}, false);
    queue.routes["Notes"] = CommsRoute::mute;
    // Notes is muted, yet its banner is still queued: it counts towards the 3 unread and gets a
    // group of its own.
    queue.offer({"n1", "Notes", "List", "milk", false, 2, std::nullopt}, false);
    // Given out of alphabetical order on purpose of the check below, which expects the names
    // sorted.
    queue.learn({"Mail", "Notes", "Calendar"});

    json list = json::parse(run("comms").data);
    EXPECT_EQ(list, json::parse(run("comms", {"list"}).data)) << "no words lists";
    EXPECT_EQ(list["enabled"], false);
    EXPECT_EQ(list["unread"], 3);
    EXPECT_EQ(list["routes"], json({{"Mail", "route"}, {"Notes", "mute"}}));
    EXPECT_EQ(list["known_apps"], json({"Calendar", "Mail", "Notes"}));
    ASSERT_EQ(list["groups"].size(), 2u);
    // Collected in a set because the order of the groups is not part of this check.
    std::set<std::string> groupApps{list["groups"][0]["app"], list["groups"][1]["app"]};
    EXPECT_EQ(groupApps, (std::set<std::string>{"Mail", "Notes"}));
    for (const auto& g : list["groups"])
        if (g["app"] == "Mail") EXPECT_EQ(g["items"].size(), 2u);

    struct Row {
        std::vector<std::string> words;
        bool ok;
        int code;
        std::string data;
    };
    const std::string routeUsage = "\"usage: vorn comms route <app> route|mute|pass\"";
    // The rows run in order on one watcher, and their effects are checked after the loop. The
    // malformed `route` rows cover an unknown route, a missing one and a word too many; none of
    // them may undo the mute set for Slack before them.
    const Row rows[] = {
        {{"on"}, true, 0, "\"comms on\""},
        {{"clear", "Notes"}, true, 0, "\"cleared Notes\""},
        {{"route", "Slack", "mute"}, true, 0, "\"Slack \u2192 mute\""},
        {{"route", "Slack", "silence"}, false, 2, routeUsage},
        {{"route", "Slack"}, false, 2, routeUsage},
        {{"route", "Slack", "mute", "now"}, false, 2, routeUsage},
        {{"loud"}, false, 2, "\"usage: vorn comms [list|on|off|clear [app]|route <app> route|mute|pass]\""},
    };
    for (const auto& row : rows) {
        CommandResult got = run("comms", row.words);
        // The failure messages use the first word, so a row must have at least one; the bare
        // `comms` is run outside the table.
        EXPECT_EQ(got.ok, row.ok) << row.words[0];
        EXPECT_EQ(got.code, row.code) << row.words[0];
        EXPECT_EQ(got.data, row.data) << row.words[0];
    }
    EXPECT_TRUE(deskServiceParts(*wm).deskComms->watcher->enabled());
    // `on` is also stored in the user defaults, not just kept in the watcher.
    EXPECT_EQ(UserDefaults::standard().boolFor("comms.enabled", false), true);
    EXPECT_EQ(queue.unread(), 2u) << "only the Notes banner was cleared";
    EXPECT_EQ(queue.route("Slack"), CommsRoute::mute);
    EXPECT_EQ(run("comms", {"clear"}).data, "\"cleared all\"");
    EXPECT_EQ(run("comms", {"off"}).data, "\"comms off\"");
    EXPECT_FALSE(deskServiceParts(*wm).deskComms->watcher->enabled());
}

}  // namespace
}  // namespace vorn::test
