#include "Vorn/windows/BackendWindows.h"

#include <fmt/format.h>

#include <algorithm>

#include "Platform/desk/AXElements.h"
#include "Platform/desk/NSRunningApplication.h"
#include "Platform/system/Processes.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/DeskHealth.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/WindowProbe.h"
#include "VornCore/layout/RailName.h"
#include "VornCore/windows/DesktopNumbers.h"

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
    published_.reset();
}

bool BackendWindows::hidesWorkspaces() const {
    auto backend = backend_.lock();
    return backend && subscription_ && backend->hidesDesktops();
}

void BackendWindows::publishDesktops() {
    auto backend = backend_.lock();
    if (!backend || !subscription_) return;
    DesktopPlan plan;
    std::map<std::string, int> index;  // display key → its place in display order
    for (const auto& key : wm.displayOrder) {
        auto it = wm.displays.find(key);
        if (it == wm.displays.end() || index.count(key)) continue;
        index[key] = int(plan.displays.size());
        plan.displays.push_back({it->second->bounds, DesktopNumbers::number(index[key], it->second->current)});
    }
    plan.names = DesktopNumbers::names(int(plan.displays.size()));
    // The user is at the focused window's display; with none focused, at the one published last. Where
    // the pointer is would take a round trip to the server, which a busy one makes long.
    std::optional<std::string> at;
    if (wm.focused)
        if (auto record = wm.windows.find(*wm.focused); record != wm.windows.end()) at = record->second.display;
    if (!at && activeDisplay_) at = *activeDisplay_;
    if (!at && !wm.displayOrder.empty()) at = wm.displayOrder.front();
    if (auto place = at ? index.find(*at) : index.end(); place != index.end()) {
        plan.active = plan.displays[size_t(place->second)].current;
        activeDisplay_ = *at;
    }
    for (const auto& [id, window] : wm.windows) {
        auto at = index.find(window.display);
        if (at == index.end()) continue;
        if (window.exempt) {
            plan.windows[uint32_t(id)] = DesktopPlan::kEveryDesktop;
            continue;
        }
        plan.windows[uint32_t(id)] = DesktopNumbers::number(at->second, window.workspace);
        if (window.workspace != wm.displays.at(window.display)->current) plan.hidden.push_back(uint32_t(id));
    }
    std::sort(plan.hidden.begin(), plan.hidden.end());
    if (published_ == plan) return;
    published_ = plan;
    backend->publishDesktops(plan);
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
    else if (event.kind == WindowEvent::Kind::resized || event.kind == WindowEvent::Kind::minimised ||
             event.kind == WindowEvent::Kind::restored)
        fullScreenOf(event.window);
    else if (event.kind == WindowEvent::Kind::focused) focusedNow(event.window);
    else if (event.kind == WindowEvent::Kind::retitled || event.kind == WindowEvent::Kind::attention) relist(event.window);
    else if (event.kind == WindowEvent::Kind::desktopWanted) desktopWanted(event.desktop);
    else if (event.kind == WindowEvent::Kind::windowDesktopWanted) windowDesktopWanted(event.window, event.desktop);
    else if (event.kind == WindowEvent::Kind::showingDesktop && wm.dormancy) wm.dormancy->desktopShown(event.desktop != 0);
}

namespace {

// The display at `index` in display order.
DisplayState* displayAt(DeskCore& wm, int index) {
    for (const auto& key : wm.displayOrder)
        if (auto it = wm.displays.find(key); it != wm.displays.end() && index-- == 0) return it->second.get();
    return nullptr;
}

int displayIndex(const DeskCore& wm, const std::string& key) {
    auto it = std::find(wm.displayOrder.begin(), wm.displayOrder.end(), key);
    return it == wm.displayOrder.end() ? -1 : int(it - wm.displayOrder.begin());
}

}  // namespace

void BackendWindows::desktopWanted(int desktop) {
    auto place = DesktopNumbers::place(desktop, int(wm.displayOrder.size()));
    DisplayState* display = place ? displayAt(wm, place->display) : nullptr;
    if (!display) {
        Log::info(fmt::format("desktop {} asked for: there is no such workspace", desktop));
        return;
    }
    activeDisplay_ = display->key;
    wm.workspaces->switchWorkspace(*display, place->workspace);
    publishDesktops();
}

void BackendWindows::windowDesktopWanted(uint32_t window, int desktop) {
    auto it = wm.windows.find(WindowID(window));
    auto place = DesktopNumbers::place(desktop, int(wm.displayOrder.size()));
    DisplayState* target = place ? displayAt(wm, place->display) : nullptr;
    if (it == wm.windows.end() || !target) return;
    if (place->display != displayIndex(wm, it->second.display))
        wm.workspaces->moves.toDisplay(WindowID(window), *target, place->workspace);
    else
        wm.workspaces->moveWindow(WindowID(window), place->workspace);
    publishDesktops();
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

std::optional<std::string> BackendWindows::title(WindowID id) const {
    auto backend = backend_.lock();
    if (!backend || !subscription_) return std::nullopt;
    auto client = backend->clientWindow(uint32_t(id));
    if (!client) return std::nullopt;
    return client->title;
}

bool BackendWindows::asksAttention(WindowID id) const {
    auto backend = backend_.lock();
    if (!backend || !subscription_) return false;
    auto client = backend->clientWindow(uint32_t(id));
    return client && client->attention;
}

void BackendWindows::showsName(WindowID id, const std::string& name) {
    if (auto backend = backend_.lock(); backend && subscription_) backend->setShownName(uint32_t(id), name);
}

void BackendWindows::relist(uint32_t window) {
    // The rail may name the window by its title, and marks it and its workspace while it asks for the user.
    if (DisplayState* display = wm.windows.count(WindowID(window)) ? wm.display(WindowID(window)) : nullptr)
        wm.consoleWindows->refreshList(*display);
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
