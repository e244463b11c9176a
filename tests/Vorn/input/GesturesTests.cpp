/*
 * Posts gesture events to the simulated desk while a probe runs and checks what the probe counts
 * and logs. The probe listens on two channels, a monitor and an event tap, and the counts are kept
 * separately for each. A helper builds the event, waits for routing and drains the loop, after
 * which the log text can be searched. The probe object is shared, so the fixture resets it before
 * and after each test.
 */
#include <gtest/gtest.h>

#include "Platform/desk/CGEvent.h"
#include "Platform/simdesk/DeskWindowServer.h"
#include "Vorn/input/Gestures.h"
#include "tests/Vorn/windows/DeskHome.h"

namespace vorn::test {
namespace {

struct GestureProbe : DeskHome {
    std::shared_ptr<DeskWindowServer> link = DeskWindowServer::attach(desk);

    GestureProbe() {
        Gestures::resetShared();
        pid_t app = launch("Preview");
        // This frame contains the point (400, 400), where post places its events.
        open(app, CGRect(0, 30, 1440, 800), "doc");
        loop.drain();
    }
    ~GestureProbe() override {
        Gestures::resetShared();
        Application::resetShared();
        link.reset();
    }
    void post(CGEventType type, std::vector<int> touches = {}, std::map<CGEventField, int64_t> fields = {}) {
        auto e = CGEventCreate(type);
        e->location = CGPoint(400, 400);
        e->deltaX = 1.5;
        e->deltaY = -0.5;
        e->phase = 2;
        e->touchPhases = std::move(touches);
        for (auto [f, v] : fields) CGEventSetIntegerValueField(e, f, v);
        CGEventPost(kCGHIDEventTap, e);
        desk->waitEventsRouted();
        loop.drain();
    }
    // Searches the whole log of the test, not just the latest probe, so an expected count includes
    // the lines of earlier steps.
    size_t count(const std::string& needle) const {
        std::string text = logText();
        size_t n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
        return n;
    }
};

TEST_F(GestureProbe, AQuietProbeEndsWithNothingArrived) {
    Gestures::shared().probe(5);
    EXPECT_EQ(count("gesture: probe armed for 5 s (global monitor + listen-only tap); swipe now"), 1u);
    EXPECT_TRUE(Gestures::shared().status().probing);
    loop.advance(4.9);
    loop.drain();
    EXPECT_TRUE(Gestures::shared().probing);
    // 4.9 + 0.2 = 5.1 seconds, just past the 5 second end of the probe.
    loop.advance(0.2);
    loop.drain();
    EXPECT_EQ(count("gesture: probe done — nothing arrived"), 1u);
    auto status = Gestures::shared().status();
    EXPECT_FALSE(status.probing);
    EXPECT_TRUE(status.seen.empty());
    EXPECT_EQ(status.note, Gestures::settingsNote);
    Gestures::shared().stop();
    EXPECT_EQ(count("probe done"), 1u) << "stop while idle logs nothing";
}

TEST_F(GestureProbe, SwipesCountOnBothChannelsAndEveryOneIsLogged) {
    Gestures::shared().probe(30);
    // The touches go 3, 3, 2, 2, so the finger count is logged twice, for 0 to 3 and for 3 to 2.
    // The last event has no touches and leaves the count at 2, as lastDown shows further down.
    post(kCGEventGestureSwipe, {1, 2, 4});
    post(kCGEventGestureSwipe, {2, 2, 2});
    post(kCGEventGesture, {1, 2});
    post(kCGEventGesture, {1, 2});
    post(kCGEventDockControl);
    auto& g = Gestures::shared();
    EXPECT_EQ(g.seen["monitor.swipe"], 2);
    EXPECT_EQ(g.seen["tap.swipe"], 2);
    EXPECT_EQ(g.seen["tap.gesture"], 2);
    EXPECT_EQ(g.seen["tap.38"], 1);
    EXPECT_EQ(g.seen.count("monitor.type38"), 0u) << "the monitor never sees type 38";
    EXPECT_EQ(count("gesture: monitor swipe dx=1.50 dy=-0.50 phase=2 touches=3 window="), 2u);
    EXPECT_EQ(count("gesture: tap swipe "), 2u);
    EXPECT_EQ(count("gesture: tap gesture "), 1u) << "only the first sighting of a non-swipe";
    EXPECT_EQ(count("gesture: cg type 38 (no NSEvent)"), 1u);
    EXPECT_EQ(count("gesture: fingers 0→3 phases=1,2,4"), 1u);
    EXPECT_EQ(count("gesture: fingers 3→2 phases=1,2"), 1u);
    EXPECT_EQ(g.lastLine, "cg type 38 (no NSEvent)");
    // A new probe reports the old one, empties the counts and keeps the last line and fingers.
    g.probe(5);
    // Five events make nine sightings: four arrive on both channels and type 38 on the tap alone,
    // 4 * 2 + 1 = 9.
    EXPECT_EQ(count("gesture: probe done — monitor.gesture=2 monitor.swipe=2 tap.38=1 tap.gesture=2 tap.swipe=2"), 1u);
    EXPECT_TRUE(g.seen.empty());
    EXPECT_EQ(g.lastLine, "cg type 38 (no NSEvent)");
    EXPECT_EQ(g.lastDown, 2);
    // Two touches match the 2 kept from the previous probe. Had the count started again at 0, a
    // change would be logged as "0→2", so the needle looks for a change away from 2.
    post(kCGEventGestureBegin, {1, 2});
    EXPECT_EQ(count("gesture: fingers 2→"), 0u) << "the finger count carried over";
    g.stop();
}

TEST_F(GestureProbe, RawFieldsAreLoggedWhenUnusualAndAtMostSixtyTimes) {
    Gestures::shared().probe(30);
    // Fields 101 and 107 alone log nothing. With 110 present a raw line appears, and it then lists
    // 101 as well.
    post(kCGEventGestureMagnify, {}, {{101, 5}, {107, 9}});
    EXPECT_EQ(count("gesture: raw "), 0u);
    post(kCGEventGestureMagnify, {}, {{101, 5}, {110, 3}});
    EXPECT_EQ(count("gesture: raw type=30 101=5 110=3"), 1u);
    // One raw line exists already, so 59 of these 70 events are logged before the limit of 60
    // holds back the rest.
    for (int i = 0; i < 70; ++i) post(kCGEventGestureMagnify, {}, {{120, i + 1}});
    EXPECT_EQ(count("gesture: raw "), 60u);
    Gestures::shared().stop();
}

TEST_F(GestureProbe, AnUntrustedDeskRefusesTheTapAndTheMonitorGoesOn) {
    // Trust has to be withdrawn before the probe starts, because the tap is requested at that
    // moment.
    desk->setTrusted(false);
    Gestures::shared().probe(5);
    EXPECT_EQ(count("W gesture: event tap refused — Accessibility / Input Monitoring?"), 1u);
    EXPECT_EQ(Gestures::shared().tap, nullptr);
    EXPECT_TRUE(Gestures::shared().monitor.has_value());
    Gestures::shared().stop();
}

}  // namespace
}  // namespace vorn::test
