#pragma once
// The action ring on a desk: the kit attached (panels, monitors, activation), a window manager with
// recording hooks, and a [ring] configuration the test sets.
#include <string>
#include <vector>

#include "Platform/desk/CGEvent.h"
#include "Platform/simdesk/DeskWindowServer.h"
#include "Vorn/ring/DeskNavigation.h"
#include "Vorn/ring/RingNav.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "tests/Vorn/windows/ManagerDesk.h"
#include "tests/Vorn/windows/RecordedUserActions.h"

namespace vorn::test {

struct RingFixture : ManagerDesk {
    std::shared_ptr<DeskWindowServer> link = DeskWindowServer::attach(desk);
    VornConfig config;
    // The ring's actions recorded; its workspace switches still run.
    std::shared_ptr<RecordedUserActions> actions = std::make_shared<RecordedUserActions>();
    std::vector<Hotkeys::Action>& performed = actions->performed;
    std::vector<RingLooks::Agent> agents;

    RingFixture() {
        // Made once the kit is attached to the desk.
        makeManager();
        pid_t app = launch("Editor");
        open(app, CGRect(0, 30, 1440, 860), "doc");
        actions->onSwitch = [this](int n) { wm->workspaces->switchWorkspace(n); };
        wm->navigation->actions = actions;
        wm->navigation->ringAgents = [this] { return agents; };
        nav().config = [this] { return config; };
        moveTo(720, 450);
    }
    ~RingFixture() override {
        wm.reset();
        Application::resetShared();
        link.reset();
    }
    RingNav& nav() { return wm->navigation->ring(); }

    void post(const CGEventRef& e) {
        CGEventPost(kCGHIDEventTap, e);
        desk->waitEventsRouted();
        loop.drain();
    }
    // The pointer at a desk point (y down).
    void moveTo(double x, double y) { post(CGEventCreateMouseEvent(kCGEventMouseMoved, CGPoint(x, y), kCGMouseButtonLeft)); }
    void flags(CGKeyCode code, CGEventFlags f) {
        auto e = CGEventCreate(kCGEventFlagsChanged);
        CGEventSetIntegerValueField(e, kCGKeyboardEventKeycode, code);
        CGEventSetFlags(e, f);
        post(e);
    }
    static constexpr CGEventFlags rightOption = kCGEventFlagMaskAlternate | 0x40;
    void optionDown() { flags(kVK::RightOption, rightOption); }
    void optionUp() { flags(kVK::RightOption, 0); }
    void key(CGKeyCode code, bool down = true) { post(CGEventCreateKeyboardEvent(code, down)); }
    void advance(double seconds) {
        for (double done = 0; done < seconds - 1e-9; done += 1.0 / 120) {
            loop.advance(1.0 / 120);
            loop.drain();
        }
    }
    bool shown() { return nav().panel != nullptr; }
};

}  // namespace vorn::test
