#include "Vorn/input/KeyUX.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/DeskEvent.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/simdesk/DeskWindowServer.h"
#include "Platform/ui/Window.h"
#include "Vorn/input/Hotkeys.h"
#include "Vorn/input/KeyCardView.h"
#include "Vorn/theme/SkinDrawing.h"
#include "tests/Vorn/windows/DeskHome.h"

namespace vorn::test {
namespace {

using Hotkeys::Action;

// The keyboard aids on the desk, with the application kit linked to it so that events routed to
// other applications reach the global monitors; TextEdit is in front and records the keys it gets.
struct KeyUXTest : DeskHome {
    std::vector<Action> ran;
    std::vector<CGKeyCode> typed;
    pid_t textEdit = 0;
    uint32_t page = 0;
    std::unique_ptr<Hotkeys::Registry> registry = std::make_unique<Hotkeys::Registry>([](Action) {});
    KeyUX ux{loop};

    KeyUXTest() {
        desk->setTrusted(true);
        textEdit = launch("TextEdit");
        page = open(textEdit, CGRect(100, 100, 600, 400));
        desk->activate(textEdit);
        loop.drain();
        ux.perform = [this](Action a) { ran.push_back(a); };
        desk->setForeignEventSink([this](const DeskEvent& e) {
            if (e.type() == kCGEventKeyDown) typed.push_back(e.keyCode());
        });
    }
    ~KeyUXTest() override { desk->setForeignEventSink(nullptr); }
    bool until(const std::function<bool()>& condition) {
        return eventually(condition, 10.0, [&] { loop.drain(); });
    }
    void type(CGKeyCode key, CGEventFlags flags = 0) {
        auto down = CGEventCreateKeyboardEvent(key, true);
        down->flags = flags;
        desk->post(down);
        routed();
    }
    // The desk's event thread waits for the leader tap's answer on this loop: keep the loop turning
    // until every posted event is routed, then run what the answers queued.
    void routed() {
        std::atomic<bool> done{false};
        std::thread waiter([&] {
            desk->waitEventsRouted();
            done = true;
        });
        EXPECT_TRUE(until([&] { return done.load(); }));
        waiter.join();
        loop.drain();
        loop.drain();
    }
};

TEST_F(KeyUXTest, LeaderRunsTheListedActionAndSwallowsEveryKey) {
    struct Case {
        const char* name;
        CGKeyCode key;
        CGEventFlags flags;
        std::vector<Action> runs;
    };
    const Case cases[] = {
        {"escape runs nothing", kVK::Escape, 0, {}},
        {"a key with no entry", kVK::ANSI_Y, 0, {}},
        {"shift+j is still j", kVK::ANSI_J, kCGEventFlagMaskShift, {Action::focusNext}},
        {"h toggles the cheat sheet action", kVK::ANSI_H, 0, {Action::cheatSheet}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        typed.clear();
        ux.leader();
        ASSERT_TRUE(ux.leaderActive());
        type(c.key, c.flags);
        EXPECT_EQ(ran, c.runs);
        EXPECT_TRUE(typed.empty()) << "the front application never saw the key";
        EXPECT_FALSE(ux.leaderActive());
        type(kVK::ANSI_Y);
        EXPECT_EQ(typed, std::vector<CGKeyCode>{kVK::ANSI_Y}) << "once idle, keys reach the application again";
    }
}

TEST_F(KeyUXTest, LeaderTimesOutAfterFiveSecondsAndASecondCallDoesNotExtendIt) {
    ux.leader();
    auto* panel = ux.whichPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->frame().size, CGSize(1032, 286)) << "38 entries in 10 rows of 4";
    EXPECT_TRUE(panel->isVisible());
    loop.advance(3);
    ux.leader();
    EXPECT_EQ(ux.whichPanel(), panel);
    loop.advance(1.9);
    EXPECT_TRUE(ux.leaderActive());
    loop.advance(0.2);
    EXPECT_FALSE(ux.leaderActive());
    // The timed-out panel may be gone already: only the one that is left, if any, is looked at.
    EXPECT_TRUE(!ux.whichPanel() || !ux.whichPanel()->isVisible());
    type(kVK::ANSI_J);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(typed, std::vector<CGKeyCode>{kVK::ANSI_J});
}

TEST_F(KeyUXTest, RefusedTapWarnsAndReturnsToIdle) {
    desk->setTrusted(false);
    ux.leader();
    EXPECT_FALSE(ux.leaderActive());
    EXPECT_NE(logText().find("W leader: keyboard tap refused \u2014 Accessibility?"), std::string::npos);
    loop.advance(6);
    desk->setTrusted(true);  // the sink that watches TextEdit's keys needs the grant too
    type(kVK::ANSI_J);
    EXPECT_EQ(typed, std::vector<CGKeyCode>{kVK::ANSI_J});
}

TEST_F(KeyUXTest, WithoutARegistryTheLeaderStaysIdleAndTheSheetUsesDefaults) {
    registry.reset();
    ux.leader();
    EXPECT_FALSE(ux.leaderActive());
    ux.toggleCheatSheet();
    ASSERT_TRUE(ux.cheatPanel());
    EXPECT_EQ(ux.cheatPanel()->frame().size, CGSize(782, 440));
}

TEST_F(KeyUXTest, ADisabledTapIsSwitchedBackOnWhileTheOverlayIsUp) {
    ux.leader();
    desk->disableTapsForUserInput();
    loop.drain();
    type(kVK::ANSI_K);
    EXPECT_EQ(ran, std::vector<Action>{Action::focusPrev});
    EXPECT_TRUE(typed.empty()) << "the key still went to the leader, not to TextEdit";
}

TEST_F(KeyUXTest, CheatSheetTogglesAndAClickElsewhereClosesItAndStillLands) {
    // The application kit on the desk: what the desk routes to other applications reaches the
    // global monitors, which only watch.
    auto link = DeskWindowServer::attach(desk);
    int watched = 0;
    Application::shared().addGlobalMonitor(eventMask(EventType::leftMouseDown), [&](const Event&) { ++watched; });
    ux.toggleCheatSheet();
    auto* card = ux.cheatPanel();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->frame().size, CGSize(782, 440));
    // Centred on the pointer's screen (AppKit coordinates).
    EXPECT_EQ(card->frame().origin, CGPoint(720 - 391, 450 - 220));
    ux.toggleCheatSheet();
    EXPECT_FALSE(ux.cheatPanel());

    ux.toggleCheatSheet();
    ASSERT_TRUE(ux.cheatPanel());
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, {150, 150}, kCGMouseButtonLeft));
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseUp, {150, 150}, kCGMouseButtonLeft));
    routed();
    ASSERT_TRUE(until([&] { return !ux.cheatPanel(); }));
    EXPECT_EQ(watched, 1) << "the click went to TextEdit's window, not to the card";
    EXPECT_EQ(desk->frontmost(), textEdit);
}

TEST_F(KeyUXTest, CardHeaderIsDrawnInBandThenInAlert) {
    TempDir dir;
    auto sample = [&](const std::string& name) {
        auto panel = KeyUX::card("VORN \u00B7 KEY REFERENCE", Hotkeys::cheatSheetEntries([](Action a) {
                                     return Hotkeys::displayLabel(a);
                                 }), 3);
        Bitmap image = panel->render(1);
        EXPECT_TRUE(image.writePNG(dir / name));
        EXPECT_EQ(image.width(), 782);
        // Inside the header strip, left of the title's text.
        return image.pixel(8, 20);
    };
    auto close = [](Color a, SRGBColour b) {
        return std::abs(a.red - b.r) < 0.02 && std::abs(a.green - b.g) < 0.02 && std::abs(a.blue - b.b) < 0.02;
    };
    EXPECT_TRUE(close(sample("band.png"), Theme::palette().band));
    Theme::alertActive = true;
    EXPECT_TRUE(close(sample("alert.png"), Theme::palette().alert));
    Theme::alertActive = false;
}

}  // namespace
}  // namespace vorn::test
