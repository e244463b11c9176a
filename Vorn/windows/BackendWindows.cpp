#include "Vorn/windows/BackendWindows.h"

#include "Platform/desk/AXElements.h"
#include "Platform/desk/NSRunningApplication.h"
#include "Platform/system/Processes.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskHealth.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/WindowProbe.h"
#include "VornCore/layout/RailName.h"

namespace vorn {

BackendWindows::~BackendWindows() { stop(); }

void BackendWindows::start() {
    if (subscription_) return;
    auto backend = WindowBackend::current();
    if (!backend || !backend->answersFromMemory()) return;
    backend_ = backend;
    subscription_ = backend->subscribe([this](const WindowEvent& event) { heard(event); });
}

void BackendWindows::stop() {
    if (auto backend = backend_.lock(); backend && subscription_) backend->unsubscribe(subscription_);
    subscription_ = 0;
    backend_.reset();
}

bool BackendWindows::write(WindowID id, std::optional<CGPoint> position, std::optional<CGSize> size) {
    auto backend = backend_.lock();
    if (!backend || !subscription_) return false;
    CGRect frame;
    if (!position || !size) {
        auto client = backend->clientWindow(uint32_t(id));
        if (!client) return true;  // gone: nothing to write
        frame = client->frame;
    }
    if (position) frame.origin = *position;
    if (size) frame.size = *size;
    backend->setClientFrame(uint32_t(id), frame);
    return true;
}

void BackendWindows::keysToShown(DisplayState& display) {
    if (!active()) return;
    for (WindowID id : display.currentSpace().tree.ids()) {
        auto it = wm.windows.find(id);
        if (it == wm.windows.end() || it->second.away) continue;
        wm.focusWindow(id, true);
        return;
    }
    wm.setFocused(std::nullopt);
    keysToNone();
}

void BackendWindows::keysToNone() {
    if (auto backend = backend_.lock(); backend && subscription_) backend->clearFocus();
}

void BackendWindows::heard(const WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::appeared) appeared(event.window, event.pid);
    else if (event.kind == WindowEvent::Kind::gone) gone(event.window);
    else if (event.kind == WindowEvent::Kind::resized || event.kind == WindowEvent::Kind::stateChanged)
        fullScreenOf(event.window);
    else if (event.kind == WindowEvent::Kind::focused) focusedNow(event.window);
}

void BackendWindows::appeared(uint32_t window, pid_t pid) {
    // Start-up takes the windows there are in its own discovery; the program's own are not clients.
    if (wm.restoring || wm.windows.count(WindowID(window)) || pid == Processes::currentID()) return;
    auto backend = backend_.lock();
    if (!backend) return;
    auto client = backend->clientWindow(window);
    if (!client) return;
    // What a probe asks of a window before it counts as one: a standard window, shown, not tiny.
    if (client->subrole != "AXStandardWindow" || client->minimised || client->fullScreen) return;
    if (client->frame.width() < 80 || client->frame.height() < 60) return;
    auto app = NSRunningApplication::withProcessIdentifier(pid);
    if (!app || app->activationPolicy != ActivationPolicy::Regular || app->isHidden) return;
    std::string name = RailName::shortName(app->localizedName.value_or("app"));
    if (name.empty()) name = "app";
    // A new application is discovered now (its observer is registered on its actor; the window
    // waits for it below), not after the launch delay.
    if (!wm.apps.count(pid)) wm.discover(*app);
    auto actor = wm.actor(pid, name);
    AXUIElementRef element = AXElements::make(AXUIElement::Kind::Window, pid, window);
    WindowProbe probe{element, WindowID(window),
                      Rect{client->frame.minX(), client->frame.minY(), client->frame.width(), client->frame.height()},
                      client->title};
    if (wm.consider(probe, pid, name, app->bundleIdentifier, actor)) return;  // not shown yet: the observation looks again
    auto taken = wm.windows.find(WindowID(window));
    if (taken == wm.windows.end()) return;
    wm.observation->observeWindowWhenReady(element, pid);
    // Its map request is held until now, so it appears in its slot rather than sliding there from
    // where the client asked; the windows making room for it slide as usual.
    taken->second.placeAtOnce = true;
    wm.layoutNow();
    if (auto still = wm.windows.find(WindowID(window)); still != wm.windows.end()) still->second.placeAtOnce = false;
}

// A client that went full screen is known so in the turn its display-sized frame is reported, before
// any size check could take that frame for a refusal of its slot; back from full screen, it returns
// into its slot.
void BackendWindows::fullScreenOf(uint32_t window) {
    auto it = wm.windows.find(WindowID(window));
    auto backend = backend_.lock();
    if (it == wm.windows.end() || !backend) return;
    auto client = backend->clientWindow(window);
    if (client && wm.health && client->fullScreen != it->second.away) wm.health->fullScreenChanged(WindowID(window), client->fullScreen);
}

// A shown tile that has the keys is the focused one from this turn on: a window that comes next is
// placed beside it, as beside the window the user just saw open, even before the application's own
// account of its focus arrives by the Accessibility route.
void BackendWindows::focusedNow(uint32_t window) {
    auto it = wm.windows.find(WindowID(window));
    auto backend = backend_.lock();
    if (it == wm.windows.end() || !backend || wm.focused == WindowID(window)) return;
    DisplayState* display = wm.display(WindowID(window));
    if (!display || it->second.away || it->second.workspace != display->current) return;
    auto client = backend->clientWindow(window);
    if (!client || !client->focused) return;
    wm.appFocused[it->second.pid] = WindowID(window);
    wm.setFocused(WindowID(window));
}

void BackendWindows::gone(uint32_t window) {
    if (wm.restoring || !wm.windows.count(WindowID(window))) return;
    const bool hadKeys = wm.focused == WindowID(window);
    const std::string displayKey = wm.windows.at(WindowID(window)).display;
    wm.remove(WindowID(window));
    wm.layoutNow();
    // The desk hands the keys of a window that goes to the next one it stacks, which may be parked.
    if (hadKeys)
        if (auto display = wm.displays.find(displayKey); display != wm.displays.end()) keysToShown(*display->second);
}

}  // namespace vorn
