// Focus tracking and raising: the most-recent order, the focus and windows events, focusing inside
// an application that shows a float, and the debounced re-raise of floats.
#include <gtest/gtest.h>

#include "Platform/desk/CGEvent.h"
#include "Vorn/windows/MouseFocus.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

// Stands in for the event stream. publish() records without looking at `listening`, so an event
// that arrives while hasSubscribers() is false shows that the manager skipped its own check.
struct Recorder : EventPublisher {
    bool listening = true;
    std::vector<EventStream::Event> events;
    bool hasSubscribers() const override { return listening; }
    void publish(const EventStream::Event& event) override { events.push_back(event); }
};

struct FocusDesk : ManagerDesk {
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    LogCapture log;

    // startDesk runs the callback after the manager is made and before start(), so the recorder
    // also receives what the start itself publishes. Tests that count events clear the list first.
    void startManager() {
        startDesk(0.1, [this](WindowManager& manager) { manager.events = recorder; });
    }
    // Returns copies in the order of publishing, so a result already taken does not grow when
    // later calls publish more.
    std::vector<EventStream::Event> eventsOf(const std::string& type) const {
        std::vector<EventStream::Event> out;
        for (const auto& e : recorder->events)
            if (e.type == type) out.push_back(e);
        return out;
    }
    // Waits until the desk has routed the move, so the next setFocused() finds the pointer in its
    // new place. The manager's clock is not advanced here.
    void pointerAt(CGPoint p) {
        desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, p, kCGMouseButtonLeft));
        desk->waitEventsRouted();
    }
};

using FocusTest = FocusDesk;

TEST_F(FocusTest, MostRecentOrderAndFocusEvents) {
    pid_t app = launch("Editor");
    uint32_t a = open(app, CGRect(100, 100, 500, 400));
    uint32_t b = open(app, CGRect(700, 100, 500, 400));
    startManager();
    // Drops what the start published; the count of three below is then a, b and a again.
    recorder->events.clear();
    wm->setFocused(a);
    wm->setFocused(b);
    wm->setFocused(a);
    // Each call moves its window to the front instead of adding it twice: a, then b a, then a b.
    // The fourth call, for the window already focused, leaves both the order and the event count
    // alone.
    EXPECT_EQ(wm->mru, (std::vector<WindowID>{a, b}));
    wm->setFocused(a);
    EXPECT_EQ(wm->mru, (std::vector<WindowID>{a, b}));
    auto focus = eventsOf("focus");
    ASSERT_EQ(focus.size(), 3u) << "focusing the same window again publishes nothing";
    // The whole payload is compared, so an added or missing key fails as well as a wrong value.
    EXPECT_EQ(focus.back().data, (EventStream::Data{{"window_id", int64_t(a)},
                                                    {"bundle", std::string("com.example.Editor")},
                                                    {"app", std::string("Editor")},
                                                    {"workspace", int64_t(1)}}));
    wm->setFocused(std::nullopt);
    EXPECT_EQ(wm->mru, (std::vector<WindowID>{a, b})) << "no focus keeps the order";
}

// The workspace of an unmanaged or absent focus: the focused window's display, else the display
// under the pointer, else the main display, else 1.
TEST_F(FocusTest, TheFocusEventsWorkspaceFallsBack) {
    // The drain lets the loop handle the display change before the manager is made, so that it
    // starts with both displays.
    desk->setDisplays({display(1, CGRect(0, 0, 1440, 900)), display(2, CGRect(1440, 0, 1920, 1080))});
    loop.drain();
    startManager();
    ASSERT_EQ(wm->displays.size(), 2u);
    // `current` counts from 0 and the event's workspace from 1: 3 is published as 4, and 6 as 7.
    wm->displays.at(wm->displayOrder[0])->current = 3;
    wm->displays.at(wm->displayOrder[1])->current = 6;
    auto workspaceOfLast = [&] { return std::get<int64_t>(eventsOf("focus").back().data.at("workspace")); };

    // The second display spans x 1440 to 3360, so x 2000 lies on it and its 6 is reported as 7.
    pointerAt(CGPoint{2000, 500});
    wm->setFocused(4242);  // not managed
    EXPECT_EQ(workspaceOfLast(), 7) << "the display under the pointer";
    EXPECT_EQ(std::get<std::string>(eventsOf("focus").back().data.at("app")), "");

    // The two displays end at x 3360 and y 1080, so this point is on neither and the main display
    // decides: 3 + 1 = 4.
    pointerAt(CGPoint{5000, 5000});
    wm->setFocused(std::nullopt);
    EXPECT_EQ(workspaceOfLast(), 4) << "the main display";
    EXPECT_EQ(std::get<int64_t>(eventsOf("focus").back().data.at("window_id")), 0);

    // The map and the order are separate containers; both are emptied so that neither can still
    // yield a display.
    wm->displays.clear();
    wm->displayOrder.clear();
    wm->setFocused(4243);
    EXPECT_EQ(workspaceOfLast(), 1) << "no display at all";
}

TEST_F(FocusTest, TheWindowsEventIsSortedAndSilentWithoutSubscribers) {
    startManager();
    recorder->events.clear();
    std::set<WindowID> before;
    for (const auto& [id, record] : wm->windows) before.insert(id);
    // Put in as 30, 10, 20, so that the ascending list expected below does not merely repeat the
    // order of insertion. The records carry nothing but an id.
    for (WindowID id : {30u, 10u, 20u}) {
        Managed record;
        record.id = id;
        wm->windows[id] = record;
    }
    wm->windowsChangedFrom(before);
    auto windows = eventsOf("windows");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(std::get<std::vector<int64_t>>(windows[0].data.at("added")), (std::vector<int64_t>{10, 20, 30}));
    EXPECT_EQ(std::get<std::vector<int64_t>>(windows[0].data.at("removed")), std::vector<int64_t>{});

    // No application was launched, so these three are the manager's whole key set. The difference
    // is empty in both directions, and no event follows.
    std::set<WindowID> same{10, 20, 30};
    wm->windowsChangedFrom(same);
    EXPECT_EQ(eventsOf("windows").size(), 1u) << "the same key set publishes nothing";

    recorder->listening = false;
    // Both calls would publish if someone listened: one names added windows, the other changes the
    // focus. The single event still counted is the windows event from above.
    wm->windowsChanged({5, 1}, {});
    wm->setFocused(10);
    EXPECT_EQ(recorder->events.size(), 1u) << "nobody listens: nothing is published";
    wm->windows.clear();
}

TEST_F(FocusTest, OpeningAndClosingWindowsPublishesTheirNumbers) {
    pid_t app = launch("Editor");
    startManager();
    recorder->events.clear();
    uint32_t w = open(app, CGRect(100, 100, 500, 400));
    // The clock advances between opening and closing, so that each reaches the manager by itself:
    // the first event carries the number as added, the second as removed.
    advance(*wm, 0.1);
    desk->closeWindow(w);
    advance(*wm, 0.1);
    auto windows = eventsOf("windows");
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(std::get<std::vector<int64_t>>(windows[0].data.at("added")), std::vector<int64_t>{w});
    EXPECT_EQ(std::get<std::vector<int64_t>>(windows[1].data.at("removed")), std::vector<int64_t>{w});
}

// Mouse focus into a tile of an application whose last focused window is one of its floats leaves
// the float focused and in front; with raise the tile takes focus.
TEST_F(FocusTest, FocusWithoutRaiseLeavesTheApplicationsFloatInFront) {
    pid_t app = launch("Editor");
    uint32_t tile = open(app, CGRect(100, 100, 500, 400));
    uint32_t dialog = open(app, CGRect(300, 300, 400, 300), "Installer");
    startManager();
    ASSERT_TRUE(wm->windows.at(dialog).floating);
    // Sets up the state the rule depends on: the dialog is the application's last focused window
    // as well as the manager's focus.
    wm->appFocused[app] = dialog;
    wm->setFocused(dialog);
    wm->focusWindow(tile, false);
    advance(*wm, 0.1);
    // Three records have to agree: the manager's focus, its memory of the application's last
    // window, and the desk's own focused window. With raise, all three move to the tile.
    EXPECT_EQ(wm->focused, std::optional<WindowID>(dialog));
    EXPECT_EQ(wm->appFocused[app], dialog);
    EXPECT_EQ(desk->application(app)->focusedWindow, std::optional<uint32_t>(dialog));

    wm->focusWindow(tile, true);
    advance(*wm, 0.5);
    EXPECT_EQ(wm->focused, std::optional<WindowID>(tile));
    EXPECT_EQ(wm->appFocused[app], tile);
    EXPECT_EQ(desk->application(app)->focusedWindow, std::optional<uint32_t>(tile));
}

// Activations re-raise the floats of the other applications once per 0.25 s; a minimised float
// stays in the Dock.
TEST_F(FocusTest, FloatReRaisesAreDebouncedAndSkipMinimisedFloats) {
    pid_t owner = launch("Owner");
    pid_t a = launch("Alpha");
    pid_t b = launch("Beta");
    uint32_t shown = open(owner, CGRect(100, 100, 400, 300), "Installer one");
    uint32_t docked = open(owner, CGRect(200, 200, 400, 300), "Installer two");
    startManager();
    ASSERT_TRUE(wm->windows.at(shown).floating && wm->windows.at(docked).floating);
    log.take();
    desk->setMinimized(docked, true);
    // The desk hears the minimise, the manager forgets the window: put it back as a float to see the
    // raise refused.
    advance(*wm, 0.05);
    // Filled in by hand with element, actor and pid, unlike the bare records of the windows event
    // test, because this one goes through the raise. Both the actor and appName carry "Owner", the
    // name the log lines are matched against.
    Managed record;
    record.id = docked;
    record.element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, owner, docked);
    record.actor = wm->actor(owner, "Owner");
    record.pid = owner;
    record.appName = "Owner";
    record.floating = true;
    record.display = wm->displayOrder.front();
    wm->windows[docked] = record;
    log.take();

    // No time passes between the three calls, so they share one pending raise, and 0.3 s is enough
    // for the 0.25 s delay to run out.
    wm->mouseFocus->raiseFloatsSoon(a);
    wm->mouseFocus->raiseFloatsSoon(a);
    wm->mouseFocus->raiseFloatsSoon(b);
    advance(*wm, 0.3);
    auto lines = log.take();
    // Captures `lines` by reference, so the same lambda counts in each later batch once `lines` is
    // assigned again.
    auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("⤒ re-raising float Owner #" + std::to_string(shown)), 1);
    // Two lines for one raise, one for each float of Owner. The minimised one is announced too,
    // although the ⤓ line says it is left alone.
    EXPECT_EQ(count("⤒ re-raising float"), 2) << "one pending raise for all three activations";
    EXPECT_EQ(count("⤓ Owner #" + std::to_string(docked) + " is minimised — leaving it in the Dock rather than raising it"), 1);
    EXPECT_TRUE(desk->window(docked)->minimized);

    // Beta was the last application passed before the raise, so naming it again counts as no
    // change.
    wm->mouseFocus->raiseFloatsSoon(b);
    advance(*wm, 0.3);
    // Only raises count: the desk's own timers may log other lines meanwhile on a busy machine.
    lines = log.take();
    EXPECT_EQ(count("⤒"), 0) << "the same application again: no raise";
    EXPECT_EQ(count("⤓"), 0) << "nor a word on the minimised float";
    wm->mouseFocus->raiseFloatsSoon(owner);
    advance(*wm, 0.3);
    lines = log.take();
    EXPECT_EQ(count("⤒"), 0) << "the activated application's own floats are not re-raised";
}

}  // namespace
}  // namespace vorn::test
