// The health pass, every 2 s: leaves of vanished windows are pruned, windows the window server lost
// or that their application withdrew from the screen are released, and every managed window is read
// again on its application's actor and healed (Healing.cpp). It stands down while the desk restores,
// sleeps, has just woken, or while Show Desktop or Mission Control has slid the windows aside.
#include <fmt/format.h>

#include <cmath>

#include "Platform/system/Processes.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {
namespace {

constexpr double kWakeQuiet = 3;
constexpr double kPhantomAfter = 10;
constexpr double kMissingAfter = 3;
constexpr double kWithdrawnAfter = 6;
constexpr double kOwnWriteQuiet = 1.5;
constexpr double kPresentFraction = 0.05;

double area(const CGRect& r) { return r.width() * r.height(); }

}  // namespace

void WindowManager::reconcile() {
    publishMode();
    if (!dormant) barTap->ensureArmed("reconcile");
    if (dormant) dormancySelfHeal();
    enforceChromeInvariant();
    refreshModalState();
    const double now = loop_.now();
    if (restoring || dormant || now - wokeAt <= kWakeQuiet) return;
    if (showDesktopStandDown()) return;

    // Phantom leaves: a tree holds a window that has no record.
    std::set<WindowID> phantoms;
    for (const auto& key : displayOrder) {
        auto it = displays.find(key);
        if (it == displays.end()) continue;
        for (size_t index = 0; index < it->second->spaces.size(); ++index) {
            WorkspaceState& space = *it->second->spaces[index];
            for (WindowID id : space.tree.ids()) {
                if (windows.count(id)) continue;
                phantoms.insert(id);
                auto since = phantomSince.find(id);
                if (since == phantomSince.end()) {
                    phantomSince[id] = now;
                } else if (now - since->second > kPhantomAfter) {
                    space.tree.remove(id);
                    space.master.centre.erase(id);
                    phantomSince.erase(since);
                    phantoms.erase(id);
                    Log::warn(fmt::format("pruned phantom tile #{} from workspace {} — no window record for 10s", id, index + 1));
                    scheduleLayout();
                }
            }
        }
    }
    std::erase_if(phantomSince, [&](const auto& e) { return !phantoms.count(e.first); });

    auto live = liveWindows();
    if (live) {
        // Windows the window server no longer lists.
        std::set<WindowID> missing;
        std::vector<WindowID> release;
        for (const auto& [id, w] : windows) {
            if (!w.element || live->count(id)) continue;
            missing.insert(id);
            auto since = wsMissingSince.find(id);
            if (since == wsMissingSince.end()) wsMissingSince[id] = now;
            else if (now - since->second >= kMissingAfter) release.push_back(id);
        }
        for (WindowID id : release) {
            auto w = windows.find(id);
            if (w == windows.end()) continue;
            const int seconds = int(now - wsMissingSince[id]);
            wsMissingSince.erase(id);
            missing.erase(id);
            Log::info(fmt::format("⌫ {} #{} left the WindowServer {}s ago while its app was still tearing down — releasing its slot",
                                  w->second.appName, id, seconds));
            remove(id);
        }
        std::erase_if(wsMissingSince, [&](const auto& e) { return !missing.count(e.first); });

        // Shown tiles their application took off the screen.
        std::set<WindowID> withdrawn;
        if (!animator->inFlight() && !isDragging() && !handOnWindow()) {
            struct Absent {
                WindowID id;
                std::string display;
                double fraction;
            };
            std::map<std::string, std::pair<int, int>> tally;  // display key → (shown, off)
            std::vector<Absent> absent;
            for (const auto& [id, w] : windows) {
                if (!w.element || w.floating || w.away) continue;
                auto d = displays.find(w.display);
                if (d == displays.end() || w.workspace != d->second->current) continue;
                auto seen = live->find(id);
                if (seen == live->end() || !(seen->second.bounds.w > 0 && seen->second.bounds.h > 0)) continue;
                const Rect& b = seen->second.bounds;
                const CGRect bounds(b.x, b.y, b.w, b.h);
                const CGRect inside = bounds.intersection(d->second->bounds);
                const double fraction = inside.isNull() ? 0 : area(inside) / area(bounds);
                auto& [total, off] = tally[w.display];
                ++total;
                if (seen->second.onScreen && fraction >= kPresentFraction) continue;
                ++off;
                absent.push_back({id, w.display, fraction});
            }
            for (const auto& a : absent) {
                const auto& [total, off] = tally[a.display];
                if (off >= total) continue;  // the whole display looks gone: a Space change, not a withdrawal
                if (auto wrote = lastWrite.find(a.id); wrote != lastWrite.end() && now - wrote->second <= kOwnWriteQuiet) continue;
                withdrawn.insert(a.id);
                auto since = wsWithdrawnSince.find(a.id);
                if (since == wsWithdrawnSince.end()) {
                    wsWithdrawnSince[a.id] = now;
                    continue;
                }
                if (now - since->second < kWithdrawnAfter) continue;
                const int seconds = int(now - since->second);
                wsWithdrawnSince.erase(since);
                withdrawn.erase(a.id);
                const LiveWindow& seen = live->at(a.id);
                Log::info(fmt::format("⌫ {} #{} withdrawn by its app — WindowServer says onscreen={} at {},{} {}×{}, {}% on its "
                                      "display, for {}s — releasing its slot",
                                      windows.at(a.id).appName, a.id, seen.onScreen ? "true" : "false", int64_t(seen.bounds.x),
                                      int64_t(seen.bounds.y), int64_t(seen.bounds.w), int64_t(seen.bounds.h),
                                      int(std::trunc(a.fraction * 100)), seconds));
                remove(a.id);
            }
        }
        std::erase_if(wsWithdrawnSince, [&](const auto& e) { return !withdrawn.count(e.first); });
    }

    // One read per window, never a second while the first is queued (a hung application would
    // otherwise collect one per pass without bound).
    lastPassReads = 0;
    std::weak_ptr<WindowManager> weak = weak_from_this();
    for (const auto& [id, w] : windows) {
        if (!w.element || !w.actor || healReading.count(id)) continue;
        healReading.insert(id);
        ++lastPassReads;
        const bool listed = !live || live->count(id) > 0;
        AXUIElementRef element = w.element;
        WindowID wid = id;
        w.actor->read<HealRead>(
            [element] {
                HealRead r;
                r.frame = AX::frame(element);
                r.minimised = AX::boolean(element, "AXMinimized").value_or(false);
                r.fullScreen = AX::boolean(element, "AXFullScreen").value_or(false);
                return r;
            },
            [weak, wid, listed](HealRead r) {
                if (auto self = weak.lock()) {
                    self->healReading.erase(wid);
                    self->heal(wid, r, listed);
                }
            });
    }
    rediscover();
    refreshRadii();
}

void WindowManager::rediscover() {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    for (const auto& app : NSWorkspace::shared().runningApplications()) {
        if (!app || app->activationPolicy != ActivationPolicy::Regular || app->processIdentifier == Processes::currentID() ||
            app->isTerminated)
            continue;
        const pid_t pid = app->processIdentifier;
        if (!rediscovering.insert(pid).second) continue;
        discover(*app, [weak, pid] {
            if (auto self = weak.lock()) self->rediscovering.erase(pid);
        });
    }
}

}  // namespace vorn
