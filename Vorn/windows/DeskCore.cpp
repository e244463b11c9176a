// The desk's model: the managed windows and the displays with their workspaces, asked where a
// window, a frame, a point or the user is, which window a command's reference names, the gaps and the
// chrome in force; the lock and sleep reading; the per-process actors.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "Platform/desk/CGDisplay.h"
#include "Platform/desk/CGSession.h"
#include "Platform/desk/MouseLocation.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/ui/Window.h"
#include "Vorn/base/Log.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/BackendWindows.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/SwapTiles.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// A window rule that puts the window in the centre, first in the master or focuses it pins it.
bool pinnedByRule(const Managed& record) {
    using Kind = VornConfig::RuleAction::Kind;
    // The hint is optional, so its presence is tested before its kind is read; a record without
    // one is not pinned by rule.
    return record.hint && (record.hint->kind == Kind::centre || record.hint->kind == Kind::firstMaster ||
                           record.hint->kind == Kind::focus);
}

}  // namespace

DeskCore::DeskCore(RunLoop& loop) : animator(std::make_shared<Animator>()), loop_(loop) {}

DeskCore::~DeskCore() = default;

std::shared_ptr<AXActor> DeskCore::actor(pid_t pid, const std::string& name) {
    // Indexing adds an empty slot for a process met for the first time, and the next line fills
    // it, so later calls for that pid share one actor.
    auto& slot = actors[pid];
    if (!slot) slot = std::make_shared<AXActor>(pid, name, loop_);
    return slot;
}

AppConfig& DeskCore::configFile() { return configService ? *configService : AppConfig::shared(); }

DisplayState* DeskCore::displayFor(const Rect& frame) {
    // The centre decides for a frame that straddles two displays: with bounds 0–1000 and 1000–2000
    // across, a frame at x 900 and 400 wide has its centre at 1100 and belongs to the second.
    CGPoint centre{frame.midX(), frame.midY()};
    for (auto& [key, display] : displays)
        if (display->bounds.contains(centre)) return display.get();
    CGRect r(frame.x, frame.y, frame.w, frame.h);
    // Reached when the centre is off every display, as for a frame at x -300 and 400 wide (centre
    // -100) that still overlaps by 100 points. The map runs in key order, so the lowest key wins
    // among several overlaps, whatever their share.
    for (auto& [key, display] : displays)
        if (display->bounds.intersects(r)) return display.get();
    return nullptr;
}

DisplayState* DeskCore::display(WindowID id) {
    auto record = windows.find(id);
    if (record == windows.end()) return nullptr;
    // The record holds a display key, not a pointer, so a display that has since left the map
    // gives none here. The returned pointer is owned by `displays` and must not be kept past the
    // removal of its entry.
    auto found = displays.find(record->second.display);
    return found == displays.end() ? nullptr : found->second.get();
}

DisplayState* DeskCore::activeDisplay() {
    // A focused id without a record, or whose display is gone, falls through to the pointer
    // instead of ending the search.
    if (focused)
        if (auto record = windows.find(*focused); record != windows.end())
            if (auto display = displays.find(record->second.display); display != displays.end())
                return display->second.get();
    // AppKit measures the pointer from the bottom left, while display bounds start at the top
    // left, so the point is converted before the test.
    CGPoint mouse = deskPointFromAppKit(NSEventMouseLocation(), primaryHeight);
    for (auto& [key, display] : displays)
        if (display->bounds.contains(mouse)) return display.get();
    // Keys without a display state are passed over, so the first key that still has one answers.
    for (const auto& key : displayOrder)
        if (auto display = displays.find(key); display != displays.end()) return display->second.get();
    return nullptr;
}

std::optional<Rect> DeskCore::activeTilingArea() {
    DisplayState* display = activeDisplay();
    if (!display) return std::nullopt;
    return display->tilingArea();
}

DisplayState* DeskCore::mainDisplay() {
    if (displayOrder.empty()) return nullptr;
    // Only the front key is tried; if it has no state the answer is none, with no step to the next
    // key.
    auto it = displays.find(displayOrder.front());
    return it == displays.end() ? nullptr : it->second.get();
}

Gaps DeskCore::scaledGaps() const { return applied(gapScale, Theme::gapsInner, Theme::gapsOuter); }

std::optional<Rect> DeskCore::currentFrame(const Managed& window) {
    if (window.native) {
        CGRect f = window.native->frame();
        // AppKit's maxY is the window's top edge measured from below: with a primary height of
        // 1000, a frame at y 100 and 300 high has maxY 400, so its top is at 600.
        return Rect{f.minX(), primaryHeight - f.maxY(), f.width(), f.height()};
    }
    // Other windows are answered from the stored frames without asking the application, so the
    // result is as fresh as the last entry written.
    if (auto it = knownFrames.find(window.id); it != knownFrames.end()) return it->second;
    return std::nullopt;
}

DisplayState* DeskCore::displayUnder(Point p) {
    // Walks `displayOrder` rather than the map, so the earlier display wins if two hold the point.
    for (const auto& key : displayOrder)
        if (auto found = displays.find(key); found != displays.end() && found->second->bounds.contains(CGPoint{p.x, p.y}))
            return found->second.get();
    return nullptr;
}

DisplayState* DeskCore::displayUnderOrMain(Point p) {
    if (DisplayState* under = displayUnder(p)) return under;
    if (displayOrder.empty()) return nullptr;
    auto found = displays.find(displayOrder.front());
    return found == displays.end() ? nullptr : found->second.get();
}

bool DeskCore::chromeShown() const { return chromeOn && !Theme::plain; }

bool DeskCore::pinnedOf(WindowID id) {
    auto it = windows.find(id);
    // A rule's pin holds whatever the workspace; otherwise the centre set of the workspace now
    // shown on the window's display decides.
    if (it != windows.end() && pinnedByRule(it->second)) return true;
    DisplayState* holder = display(id);
    return holder && holder->currentSpace().master.centre.count(id) > 0;
}

bool DeskCore::screenLocked(const std::optional<CFDictionary>& session) {
    if (!session) return false;
    auto entry = session->find("CGSSessionScreenIsLocked");
    if (entry == session->end()) return false;
    if (const bool* b = entry->second.boolean()) return *b;
    // An integer; a number with a fraction is of another type.
    auto integer = entry->second.integer();
    // Both readings must agree: 1 counts as locked and 0 as unlocked, while 1.5 equals no integer
    // and is ignored.
    auto number = entry->second.number();
    if (integer && number && double(*integer) == *number) return *integer != 0;
    return false;
}

DeskCore::Observability DeskCore::observability() const {
    Observability out;
    // A missing session dictionary reads as not locked, so the display's sleep state alone then
    // decides.
    out.locked = screenLocked(CGSessionCopyCurrentDictionary());
    out.asleep = CGDisplayIsAsleep(CGMainDisplayID());
    out.observable = !out.locked && !out.asleep;
    return out;
}

std::optional<WindowID> DeskCore::resolveWindow(const std::string& text) {
    // An empty reference names nothing (as a prefix it would match every tile).
    if (text.empty()) return std::nullopt;
    WindowID number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number and name a managed window, floating or not. "42x", or "42"
    // with no window 42, goes on to be tried as a name prefix.
    if (error == std::errc() && end == text.data() + text.size() && windows.count(number)) return number;
    const std::string q = UnicodeText::lower(text);
    std::vector<WindowID> candidates;
    for (const auto& [id, w] : windows) {
        if (w.floating) continue;
        if (UnicodeText::lower(w.appName).rfind(q, 0) == 0) candidates.push_back(id);
    }
    if (candidates.empty()) return std::nullopt;
    // Several tiles can match one name. The focused one comes first, then the lowest id on a shown
    // workspace, then the lowest id of all: for 12, 30 and 45 with focus elsewhere and only 30
    // shown, the answer is 30.
    if (focused && std::find(candidates.begin(), candidates.end(), *focused) != candidates.end()) return focused;
    for (WindowID id : candidates) {
        const Managed& w = windows.at(id);
        if (auto d = displays.find(w.display); d != displays.end() && w.workspace == d->second->current) return id;
    }
    return candidates.front();
}

bool DeskCore::swapWindows(WindowID a, WindowID b) {
    if (a == b) return false;
    DisplayState* da = display(a);
    DisplayState* db = display(b);
    if (!da || !db || da != db) return false;
    const DwindleTree& tree = da->currentSpace().tree;
    // Both tiles must be in the tree of the shown workspace; a floating window or one on a hidden
    // workspace is refused before anything changes.
    if (!tree.contains(a) || !tree.contains(b)) return false;
    swapTiles(da->currentSpace(), a, b);
    Log::info(fmt::format("⇄ #{} ↔ #{} (cli)", a, b));
    // The swap changed only the workspace's model; this pass moves the windows to match.
    applyLayout(*da, true, true);
    return true;
}

void DeskCore::setLayoutKind(LayoutKind kind) {
    DisplayState* display = activeDisplay();
    if (!display) return;
    WorkspaceState& space = display->currentSpace();
    // Choosing the kind already in force ends here, without a layout pass. The kind belongs to the
    // workspace, so the display's others keep theirs.
    if (space.layoutKind == kind) return;
    space.layoutKind = kind;
    Log::info("layout → " + std::string(rawValue(kind)) + " on " + display->key);
    applyLayout(*display, true, true);
}

}  // namespace vorn
