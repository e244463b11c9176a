// The BRIDGE board as layers and click regions: its layouts at two sizes, the recover list, the
// waiting banner and the feed, the render-key test, selection, panes, input (clicks, menus, wheel,
// keys, hail), the Trovel briefs and the intermix strip.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Menu.h"
#include "Vorn/bridge/BridgeView.h"
#include "Vorn/bridge/IntermixView.h"
#include "Vorn/bridge/TrovelRunner.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/Theme.h"
#include "support/TestSupport.h"
#include "tests/Vorn/widgets/ConsolePanelFixture.h"

namespace vorn::test {
namespace {

constexpr double kNow = 1'765'792'800;  // 2025-12-15 10:00 UTC

// The start is counted back from `kNow`: 65 minutes is what the board shows as 1H05. The fixed 200
// MB makes the fleet total easy to work out, 0.4 GB for two agents.
BridgeAgent agent(int64_t pid, const std::string& name, const std::string& status, int startedMinutes = 0) {
    BridgeAgent a;
    a.record.pid = pid;
    a.record.sessionId = "sess-" + std::to_string(pid);
    a.record.cwd = "/work/" + name;
    a.record.status = status;
    a.record.startedAt = Date(std::chrono::seconds(static_cast<int64_t>(kNow) - startedMinutes * 60));
    a.name = name;
    a.rssMB = 200;
    return a;
}

// `goneAt` counts from the start of 2001, not 1970, and 978307200 is the number of seconds between
// the two. Leaving it out would put every loss some 31 years in the future.
SessionLedger::Entry lost(const std::string& name, double minutesAgo) {
    SessionLedger::Entry e;
    e.sessionId = "id-" + name;
    e.name = name;
    e.goneAt = kNow - 978307200.0 - minutesAgo * 60;
    return e;
}

// Holds one board whose time is `clock`, so a test ages cached data by adding to that member.
struct BridgeBoard : ConsolePanelFixture<BridgeView> {
    double clock = kNow;

    BridgeBoard() : ConsolePanelFixture("vorn-bridge-view") { make(1400, 820); }
    // Replaces the board, so agents, lists and handlers set on the old one are gone and must be
    // set again. Stored preferences are outside the board and survive, which the stored-view test
    // uses.
    void make(double w, double h) {
        view = BridgeView::make(CGRect(0, 0, w, h));
        view->now = [this] { return clock; };
        // With no runner, a board that draws does not start a real tool; the tests about briefs
        // install their own.
        view->runTrovel = nullptr;
    }
};

TEST_F(BridgeBoard, BoardLayoutAtFullSize) {
    view->setAgents({agent(11, "api", "busy", 65), agent(12, "web", "idle", 5)});
    ASSERT_TRUE(find("AGENT-COMM-BUS"));
    for (const char* caption : {"AGENT", "TITLE", "STATUS", "CTX", "RAM", "UP"}) EXPECT_TRUE(find(caption)) << caption;
    // The column starts at 18% of the roster's width: 618 + 764 × 0.18 = 755.52. The comparison is
    // exact, so the expression is kept in this form instead of a rounded number.
    EXPECT_EQ(find("TITLE")->frame.minX(), 618 + 764 * 0.18);
    EXPECT_EQ(find("ROSTER \u00B7 2")->frame, CGRect(630, 101, 114, 18));
    EXPECT_TRUE(find("FLEET MEMORY 0.4 GB"));
    EXPECT_TRUE(find("LAUNCH DERODADODE"));
    EXPECT_TRUE(find("TRIAGE \u00B7 1"));  // the idle agent, undeclared
    EXPECT_TRUE(find("1H05"));
    // Pads: two agents, one row; the roster rows select.
    ASSERT_EQ(view->padHits.size(), 2u);
    // The second pad lies 183 points right of the first; a pad is 173 wide, so the gap is 10.
    EXPECT_EQ(view->padHits[1].first, CGRect(30 + 183, 102, 173, 26));
    // The height adds one 22-point row and 5 points more to 148, which lands inside the second
    // roster row and so selects index 1.
    ASSERT_TRUE(click(700, 148 + 22 + 5));
    EXPECT_EQ(view->selected, 1u);
    EXPECT_TRUE(find("AWAITING TRAFFIC"));
    // The glow's layer stays on top.
    EXPECT_EQ(view->layer()->sublayers().back(), view->glow.layer());
}

TEST_F(BridgeBoard, CompactControlsRecoverListBannerAndFeed) {
    make(1400, 560);  // floor − 42 = 450: the compact controls
    // These are set before `setAgents`, whose redraw then picks them up. The feed is set after it
    // and needs the explicit rebuild.
    view->recoverable = {lost("api", 90), lost("web", 200), lost("db", 300)};
    view->lostInRestart = 1;
    BridgeAgent waiting = agent(21, "ask", "waiting");
    // The entry has no time. Its text appears in the banner in capitals, after the ASKS label.
    waiting.pending = AgentFeed::Entry{std::nullopt, "ASK", "Pick a branch"};
    view->setAgents({waiting});
    view->feed = {AgentFeed::Entry{std::nullopt, "HAIL", "hello"}};
    view->rebuild();
    ASSERT_TRUE(find("DERODADODE"));
    EXPECT_EQ(find("DERODADODE")->string, "DERODADODE");
    ASSERT_TRUE(find("RECOVER \u00B7 1"));  // beside DERODADODE in the compact form
    EXPECT_GT(find("RECOVER \u00B7 1")->frame.minX(), 173);
    EXPECT_TRUE(find("ASKS \u00B7 PICK A BRANCH"));
    EXPECT_TRUE(find("ANSWER \u25B8"));
    // The feed entry has no time either, and dashes hold its place.
    EXPECT_TRUE(find("[--:--:--]"));
    EXPECT_TRUE(find("HAIL"));

    make(1400, 820);
    // The lists are filled again because `make` has put a new, empty board in place; it also has
    // no agents, hence the notice checked below.
    view->recoverable = {lost("api", 90), lost("web", 200), lost("db", 300)};
    view->lostInRestart = 1;
    view->rebuild();  // the window manager redraws after a new recovery list
    EXPECT_TRUE(find("RECOVER \u00B7 1 LOST IN RESTART"));
    // Three sessions are recoverable and one was lost in the restart, so the other two are counted
    // as older.
    EXPECT_TRUE(find("LOST IN RESTART \u00B7 1 (+2 OLDER)"));
    EXPECT_TRUE(find("RESUME ALL \u25B8"));
    // 90 minutes is shown in whole hours, rounded down.
    EXPECT_TRUE(find("LOST 1H AGO"));
    EXPECT_TRUE(find("NO AGENTS ON THIS MACHINE"));
    ASSERT_EQ(view->recoverHits.size(), 3u);
    std::string resumed;
    // Starts as the opposite of the expected value, so the check below proves that the click
    // passed false.
    bool fresh = true;
    view->onResume = [&](const std::string& id, bool f) {
        resumed = id;
        fresh = f;
    };
    const CGRect row = view->recoverHits[1].first;
    ASSERT_TRUE(click(row.midX(), row.midY()));
    EXPECT_EQ(resumed, "id-web");
    EXPECT_FALSE(fresh);
}

TEST_F(BridgeBoard, RenderKeysSelectionAndTheSizeGate) {
    view->setAgents({agent(1, "a", "idle"), agent(2, "b", "idle"), agent(3, "c", "idle"), agent(4, "d", "idle"),
                     agent(5, "e", "idle")});
    // Selects the last of five so that the shorter lists below must pull the selection back. The
    // rebuild count is read afterwards, since selecting may itself redraw.
    view->select(4);
    const int before = view->rebuilds();
    auto same = view->agents();
    same[0].rssMB = 207;  // 200 and 207 share a 16 MiB step
    view->setAgents(same);
    EXPECT_EQ(view->rebuilds(), before);
    // Index 4 no longer exists, and the selection moves to the last agent, index 1. With no agents
    // it rests at 0.
    view->setAgents({agent(1, "a", "idle"), agent(2, "b", "idle")});
    EXPECT_EQ(view->selected, 1u);
    view->setAgents({});
    EXPECT_EQ(view->selected, 0u);

    // A board 400 points wide is too narrow: nothing is drawn even with an agent present, and the
    // hail field, which is a view and not a drawn layer, has to be hidden as well. 401 by 301 is
    // enough.
    make(400, 820);
    view->setAgents({agent(1, "a", "idle")});
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(view->hailField->isHidden());
    make(401, 301);
    view->setAgents({agent(1, "a", "idle")});
    EXPECT_FALSE(texts().empty());
}

TEST_F(BridgeBoard, PanesKeysAndStoredViews) {
    // The board writes this preference in capitals, so the lower-case word matches no pane and the
    // board opens on status. It is stored before `make` because the fixture's first board has
    // already been built.
    UserDefaults::standard().setString("bridge.leftView", "control");
    make(1400, 820);
    EXPECT_EQ(view->leftView, BridgeView::LeftView::status);
    view->setAgents({agent(1, "a", "idle")});
    // Goes to the first pane and then the second, so the pane and the stored word below come from
    // the key press and not from the starting state.
    view->keyDown(Event::key(18, "1", NSEventModifierFlagOption));
    view->keyDown(Event::key(19, "2", NSEventModifierFlagOption));
    EXPECT_EQ(view->leftView, BridgeView::LeftView::control);
    EXPECT_EQ(UserDefaults::standard().string("bridge.leftView"), "CONTROL");
    EXPECT_TRUE(find("FLEET ACTIONS"));
    EXPECT_TRUE(find("MOVE IDLE TO VORN"));
    view->keyDown(Event::key(26, "7", NSEventModifierFlagOption));
    EXPECT_EQ(view->rightView, BridgeView::RightView::status);
    EXPECT_TRUE(find("SESSION FILE \u00B7 A"));
    // Option-8 leaves the right pane where Option-7 put it.
    view->keyDown(Event::key(28, "8", NSEventModifierFlagOption));
    EXPECT_EQ(view->rightView, BridgeView::RightView::status);
    view->keyDown(Event::key(20, "3", NSEventModifierFlagOption));
    EXPECT_TRUE(find("BACKGROUND WORK"));
    view->keyDown(Event::key(21, "4", NSEventModifierFlagOption));
    EXPECT_TRUE(find("CONTEXT & MEMORY"));
}

TEST_F(BridgeBoard, WheelArrowsAndTheFeed) {
    std::vector<BridgeAgent> many;
    // Forty agents are more than the roster can show, so there is something to scroll.
    for (int i = 0; i < 40; ++i) many.push_back(agent(100 + i, "a" + std::to_string(i), "busy"));
    view->setAgents(many);
    const auto roster = view->scrolls.at("roster");
    ASSERT_GT(roster.rect.h, 0);
    Event wheel = Event::scroll(CGPoint{}, -5, 0, true);
    // The wheel acts on the pane under the pointer, so the event is placed just inside the roster,
    // in window coordinates.
    wheel.locationInWindow = view->convertToWindow(CGPoint{roster.rect.x + 10, roster.rect.y + 10});
    view->scrollWheel(wheel);
    // Less than one line of movement leaves the offset alone but is remembered. Four more events
    // bring the total to 25 points, enough for one line and not for two.
    EXPECT_EQ(view->scrolls.at("roster").offset, 0);  // 5 points: carried
    for (int i = 0; i < 4; ++i) view->scrollWheel(wheel);
    EXPECT_EQ(view->scrolls.at("roster").offset, 1);
    EXPECT_DOUBLE_EQ(view->lastScroll, clock);

    for (int i = 0; i < 30; ++i) view->feed.push_back(AgentFeed::Entry{std::nullopt, "SAYS", "line " + std::to_string(i)});
    view->rebuild();
    const auto feed = view->scrolls.at("feed");
    // The feed's offset counts back from the newest line, so 0 is the bottom and the up arrow
    // raises it.
    EXPECT_TRUE(feed.fromEnd);
    // The arrow keys carry no position, so the pane they move is found from the last place the
    // pointer was seen.
    view->lastPointer = CGPoint{feed.rect.x + 5, feed.rect.y + 5};
    view->keyDown(Event::key(126, ""));
    EXPECT_EQ(view->scrolls.at("feed").offset, 1);  // older lines
    view->keyDown(Event::key(125, ""));
    EXPECT_EQ(view->scrolls.at("feed").offset, 0);
}

TEST_F(BridgeBoard, MenusHailAndEndQuestion) {
    view->setAgents({agent(1, "api", "idle"), agent(2, "web", "idle")});
    // A reason stands for "cannot be moved". The two answers lead to different menus: the agent
    // already in Vorn gets no move item, while the working one gets a fourth item, disabled, with
    // the reason in its title.
    view->moveBlocker = [](const BridgeAgent& a) -> std::optional<std::string> {
        if (a.record.pid == 1) return std::string("already in Vorn");
        return std::string("working");
    };
    const auto pad = view->padHits[0].first;
    Event right = Event::mouse(EventType::rightMouseDown, CGPoint{});
    right.locationInWindow = view->convertToWindow(CGPoint{pad.midX(), pad.midY()});
    view->rightMouseDown(right);
    ASSERT_TRUE(view->lastMenu);
    EXPECT_EQ(view->lastMenu->numberOfItems(), 3u);
    const auto pad2 = view->padHits[1].first;
    right.locationInWindow = view->convertToWindow(CGPoint{pad2.midX(), pad2.midY()});
    view->rightMouseDown(right);
    EXPECT_EQ(view->lastMenu->numberOfItems(), 4u);
    EXPECT_EQ(view->lastMenu->item(3)->title, "Move WEB into Vorn \u2014 working");
    EXPECT_FALSE(view->lastMenu->item(3)->isEnabled);

    std::vector<std::string> hails;
    view->onHail = [&](const BridgeAgent& a, const std::string& text) { hails.push_back(a.label() + ":" + text); };
    // A hail of blanks counts as handled, so Return does nothing else, but it is not sent and the
    // text stays in the field.
    view->hailField->setStringValue("   ");
    EXPECT_TRUE(view->doCommandBySelector(*view->hailField, "insertNewline:"));
    EXPECT_EQ(view->hailField->stringValue(), "   ");
    // The text is trimmed at both ends and goes to the selected agent, here the first; the field
    // is cleared once it is sent.
    view->hailField->setStringValue("  go on \n");
    EXPECT_TRUE(view->doCommandBySelector(*view->hailField, "insertNewline:"));
    EXPECT_EQ(hails, (std::vector<std::string>{"API:go on"}));
    EXPECT_EQ(view->hailField->stringValue(), "");
    // Commands other than Return are reported as not handled, which leaves them to the field's own
    // behaviour.
    EXPECT_FALSE(view->doCommandBySelector(*view->hailField, "insertTab:"));

    std::vector<BridgeAgent> ended;
    view->onEndConfirmed = [&](const std::vector<BridgeAgent>& list) { ended = list; };
    // The answer is queued before the question is asked, because `confirmEnd` gets its answer
    // during the call. Cancel must leave the handler uncalled.
    AlertResponder::queueButton("Cancel");
    view->confirmEnd(view->agents());
    EXPECT_TRUE(ended.empty());
    // The button's title carries the number of sessions, so the queued title has to match the two
    // agents passed.
    AlertResponder::queueButton("End 2");
    view->confirmEnd(view->agents());
    EXPECT_EQ(ended.size(), 2u);
    EXPECT_EQ(AlertResponder::shown().back().messageText, "End 2 idle sessions?");
}

TEST_F(BridgeBoard, TrovelBriefsAreCachedAndRunOncePerFolder) {
    // The path is shared by all boards, not held by this one, and the test sets it back to none
    // further down.
    BridgeView::trovelPath() = std::string("/bin/true");
    int runs = 0;
    std::function<void(std::string)> deliver;
    view->runTrovel = [&](const std::string&, const std::string&, std::function<void(std::string)> done) {
        ++runs;
        deliver = std::move(done);
    };
    // The second request finds the first run open and joins it: one run, and both answers say
    // loading with neither a brief nor an error.
    auto first = view->brief("/work/api");
    auto second = view->brief("/work/api");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(first.loading && second.loading && !second.brief && !second.error);
    // Output that cannot be read as a brief ends the loading state and leaves an error, which is
    // cached like an answer.
    deliver("not a brief");
    auto failed = view->brief("/work/api");
    EXPECT_FALSE(failed.loading);
    EXPECT_EQ(failed.error, "NO TROVEL DATA FOR THIS FOLDER");
    // After 600 seconds the cached answer is stale. A new run starts, but the old error stays on
    // show until it ends, so the pane does not go blank.
    clock += 600;
    auto stale = view->brief("/work/api");
    EXPECT_TRUE(stale.loading);
    EXPECT_EQ(stale.error, "NO TROVEL DATA FOR THIS FOLDER");
    EXPECT_EQ(runs, 2);
    BridgeView::trovelPath() = std::nullopt;
    // A folder not asked about before is used, since a cached answer for "/work/api" would hide
    // the missing tool.
    EXPECT_EQ(view->brief("/work/web").error, "TROVEL NOT INSTALLED");
    // A delivery after the board is gone is dropped.
    view.reset();
    // `deliver` belongs to the second run, which was still open when the board was destroyed, so
    // the completion must not rely on the board being alive.
    deliver("{}");
}

TEST_F(BridgeBoard, BoardInputRecoverRowMenuResumesRestartsAndDismisses) {
    view->recoverable = {lost("api", 90), lost("web", 200)};
    view->lostInRestart = 1;
    view->setAgents({agent(1, "ops", "idle")});
    ASSERT_EQ(view->recoverHits.size(), 2u);
    std::vector<std::string> done;
    // Both handlers write to one list, so the last entry shows which of them ran, for which
    // session, and whether a new conversation was asked for.
    view->onResume = [&](const std::string& id, bool fresh) { done.push_back((fresh ? "restart " : "resume ") + id); };
    view->onDismiss = [&](const std::string& id) { done.push_back("dismiss " + id); };
    auto rightClick = [&](const CGRect& r) {
        Event right = Event::mouse(EventType::rightMouseDown, CGPoint{});
        right.locationInWindow = view->convertToWindow(CGPoint{r.midX(), r.midY()});
        // Clearing the last menu first means that a menu found afterwards was opened by this
        // click; without it the final check, that no menu opens, would see an old one.
        view->lastMenu.reset();
        view->rightMouseDown(right);
    };
    // The rows cover a resume, a restart with a new conversation and a dismissal, on both the
    // session lost in the restart and an older one.
    const struct {
        size_t row;
        const char* title;
        const char* expected;
    } cases[] = {
        {0, "Resume api \u00B7 last session", "resume id-api"},
        {1, "Restart web \u00B7 new conversation", "restart id-web"},
        {1, "Dismiss web", "dismiss id-web"},
    };
    for (const auto& c : cases) {
        rightClick(view->recoverHits[c.row].first);
        ASSERT_TRUE(view->lastMenu) << c.title;
        std::vector<std::string> titles;
        for (const auto& i : view->lastMenu->items()) titles.push_back(i->isSeparatorItem() ? "-" : i->title);
        // Resume and restart come first, then a separator, and dismissing stands apart as the
        // fourth item.
        EXPECT_EQ(titles.size(), 4u) << c.title;
        EXPECT_EQ(titles[2], "-");
        EXPECT_TRUE(view->lastMenu->chooseTitle(c.title)) << testing::PrintToString(titles);
        ASSERT_FALSE(done.empty()) << c.title;
        EXPECT_EQ(done.back(), c.expected);
    }
    // Three choices leave three entries, so each one called a single handler once.
    EXPECT_EQ(done.size(), 3u);
    // Outside every recover row and pad: no menu.
    rightClick(CGRect(2, 2, 2, 2));
    EXPECT_FALSE(view->lastMenu);
}

// Redrawing and waking are separate decisions: a change in memory can redraw the board but must
// not wake the governor, while a change of state does both.
TEST_F(BridgeBoard, BridgeViewWakesTheGovernorOnlyForNewStates) {
    view->setAgents({agent(1, "api", "idle"), agent(2, "web", "busy")});
    struct Step {
        const char* name;
        std::function<void(std::vector<BridgeAgent>&)> change;
        bool redraws;
        bool wakes;
    };
    // The steps build on one another: each starts from the agents the previous one left, so the
    // 260 MB step is compared with 207, not 200.
    const Step steps[] = {
        {"memory within its 16 MiB step", [](auto& a) { a[0].rssMB = 207; }, false, false},
        {"memory into the next step", [](auto& a) { a[0].rssMB = 260; }, true, false},
        {"a new state", [](auto& a) { a[0].record.status = "waiting"; }, true, true},
        {"a declared state", [](auto& a) {
             a[1].record.status = "idle";
             a[1].declared = AgentDeclaration("sess-2", 2, AgentDeclaration::State::blocked, std::string("x"),
                                              std::nullopt, std::string("operator"), std::nullopt, std::nullopt, Date{});
         }, true, true},
    };
    for (const auto& step : steps) {
        // Lets five seconds pass on the loop so that the previous step's wake is old. Otherwise a
        // step that wakes nothing would still read a recent one.
        loop().advance(5);
        ASSERT_GE(PerfStill::sinceWake(), 5) << step.name;
        const int before = view->rebuilds();
        auto next = view->agents();
        step.change(next);
        view->setAgents(next);
        EXPECT_EQ(view->rebuilds() > before, step.redraws) << step.name;
        EXPECT_EQ(PerfStill::sinceWake() < 1, step.wakes) << step.name;
    }
}

TEST_F(BridgeBoard, BridgeViewRecoverPillIsAmberInTheRenderedBoard) {
    const Color amber = Color::rgb(1.0, 176.0 / 255.0, 0.0, 1.0);
    // Looks for one pixel within 0.08 of amber on each channel, about 20 of 255 levels, which
    // allows for blending. The outermost pixels of the rectangle are skipped.
    auto amberIn = [&](const Bitmap& b, const CGRect& r) {
        for (int y = int(r.minY()) + 1; y < int(r.maxY()) - 1; ++y)
            for (int x = int(r.minX()) + 1; x < int(r.maxX()) - 1; ++x) {
                const Color p = b.pixel(x, y);
                if (std::abs(p.red - amber.red) < 0.08 && std::abs(p.green - amber.green) < 0.08 &&
                    std::abs(p.blue - amber.blue) < 0.08)
                    return true;
            }
        return false;
    };
    view->setAgents({agent(1, "ops", "idle")});
    // Checked before any session is lost, so the pill found later is due to the recovery list.
    ASSERT_FALSE(find("RECOVER"));
    view->recoverable = {lost("api", 90), lost("web", 200)};
    view->lostInRestart = 2;
    view->rebuild();
    const auto pill = find("RECOVER \u00B7 2 LOST IN RESTART");
    ASSERT_TRUE(pill);
    // Drawn at one pixel per point, which lets layer frames serve directly as pixel rectangles.
    const Bitmap picture = renderLayerTree(*view->layer(), 0, view->bounds().size, 1);
    // The text's frame is widened by 6 points at each side and 4 above and below, to take in the
    // fill around the letters.
    EXPECT_TRUE(amberIn(picture, pill->frame.insetBy(-6, -4))) << "the pill of sessions lost in the restart is filled amber";
    // Both recover rows are drawn and can be clicked.
    ASSERT_EQ(view->recoverHits.size(), 2u);
    EXPECT_EQ(view->recoverHits[0].second, "id-api");
    EXPECT_EQ(view->recoverHits[1].second, "id-web");
    // The same search elsewhere finds nothing, so the match above is not just amber spread over
    // the whole board.
    EXPECT_FALSE(amberIn(picture, CGRect(30, 20, 40, 20))) << "away from the pill";
}

TEST_F(BridgeBoard, TrovelThatHangsIsStoppedWithWhatItStartedAndLeavesAnError) {
    // The tool starts a helper of its own and never answers.
    const std::string tool = home.path() + "/trovel";
    const std::string helper = home.path() + "/helper.pid";
    // The script records the helper's pid and then waits for it, so the run cannot end by itself
    // within the test and the helper can be looked up afterwards.
    ASSERT_TRUE(writeFileAtomically(tool, "#!/bin/sh\nsleep 300 &\necho $! > " + helper + "\nwait\n"));
    ::chmod(tool.c_str(), 0755);
    BridgeView::trovelPath() = tool;
    // The limit is shared by all runs, so it is saved here and restored once the run has been
    // stopped.
    const double before = TrovelRunner::timeoutSeconds();
    TrovelRunner::timeoutSeconds() = 0.5;
    view->runTrovel = TrovelRunner::run;
    EXPECT_TRUE(view->brief(home.path()).loading);
    EXPECT_TRUE(eventually([&] {
        // The end of the run reaches the board through the loop, so the loop has to be turned
        // while waiting. Asking again joins the open run and does not start another.
        loop().runOnce(0.02);
        return !view->brief(home.path()).loading;
    })) << "the run was never stopped";
    TrovelRunner::timeoutSeconds() = before;
    BridgeView::trovelPath() = std::nullopt;
    // The cached error is returned although the path is now unset, so the message is about the
    // folder and not about a missing tool.
    const auto answer = view->brief(home.path());
    EXPECT_EQ(answer.error, "NO TROVEL DATA FOR THIS FOLDER");
    EXPECT_FALSE(answer.brief);
    // A missing file reads as 0 and fails the next check, which keeps the probe below from being
    // aimed at pid 0 or 1.
    const int started = std::stoi(readWholeFile(helper).value_or("0"));
    ASSERT_GT(started, 1);
    // Signal 0 delivers nothing and only asks whether the pid exists, so a failing call means the
    // helper is gone. It gets up to 3 seconds, as its end may come shortly after the run's.
    EXPECT_TRUE(eventually([&] { return ::kill(started, 0) != 0; }, 3)) << "the tool's helper outlived the run";
}

TEST_F(BridgeBoard, IntermixRebuildsAndRestartsOnlyOnChange) {
    IntermixView strip(CGRect(0, 0, 400, 22));
    strip.update(1, "Horizon");
    EXPECT_EQ(strip.builds(), 1);
    EXPECT_EQ(strip.cells.size(), 14u);
    EXPECT_DOUBLE_EQ(strip.period, 3.2);
    EXPECT_DOUBLE_EQ(strip.cells[0]->opacity, 0.7);  // reduce motion: steady
    // A new level with the same theme only shortens the period, from 3.2 to 2.4; the 14 cells are
    // kept.
    strip.update(2, "Horizon");
    EXPECT_EQ(strip.builds(), 1);
    EXPECT_DOUBLE_EQ(strip.period, 2.4);
    // Changing the theme does rebuild the strip, even at the same level, and this one has no
    // labels.
    strip.update(2, "Ember");
    EXPECT_EQ(strip.builds(), 2);
    EXPECT_TRUE(strip.labels.empty());
}

}  // namespace
}  // namespace vorn::test
