// The health pass, every 2 s: leaves of vanished windows are pruned, windows the window server lost
// or that their application withdrew from the screen are released, and managed windows are read
// again on their application's actor and healed (Healing.cpp). It stands down while the desk restores,
// sleeps, has just woken, or while Show Desktop or Mission Control has slid the windows aside.
//
// A desk at rest asks no application anything: a window whose last read found it where it belongs
// is read again only once the window server shows it elsewhere (or on or off screen), the desk has
// written its frame since, or the full pass comes round; applications are discovered again only when
// the window list changed, and the frontmost one is asked for a modal window only then too. The
// full pass, every 30 s and whenever the window list cannot be read, reads every window, discovers
// every application and asks for the modal window, as a net under the window server's word.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "Platform/desk/NSWorkspace.h"
#include "Platform/desk/WindowList.h"
#include "Platform/desk/WindowSystem.h"
#include "Platform/system/Processes.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/WindowListReaders.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {
namespace {

constexpr double kWakeQuiet = 3;
constexpr double kPhantomAfter = 10;
constexpr double kMissingAfter = 3;
constexpr double kWithdrawnAfter = 6;
constexpr double kPresentFraction = 0.05;
constexpr double kFullPassEvery = 30;

double area(const CGRect& r) { return r.width() * r.height(); }

bool same(const LiveWindow& a, const LiveWindow& b) { return a.bounds == b.bounds && a.onScreen == b.onScreen; }
bool same(const std::optional<std::map<WindowID, LiveWindow>>& a, const std::optional<std::map<WindowID, LiveWindow>>& b) {
    if (!a || !b) return false;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                      [](const auto& x, const auto& y) { return x.first == y.first && same(x.second, y.second); });
}

}  // namespace

void DeskHealing::settledRead(WindowID id) {
    if (memory_.healing == id) memory_.healingSettled = true;
}

void DeskHealing::forget(WindowID id) {
    wsMissingSince.erase(id);
    wsWithdrawnSince.erase(id);
    healCount.erase(id);
    healMutedUntil.erase(id);
    healGaveUp.erase(id);
    healReorganised.erase(id);
    parkStrikes.erase(id);
    parkLastTry.erase(id);
    parkGaveUp.erase(id);
    snapPendingIDs.erase(id);
    phantomSince.erase(id);
    unreadableSince.erase(id);
}

void DeskHealing::leafClaimed(WindowID id) { phantomSince.erase(id); }

void DeskHealing::reconcile() {
    wm.dormancy->publishMode();
    if (!wm.dormant) wm.barTap->ensureArmed("reconcile");
    if (wm.dormant) wm.dormancy->dormancySelfHeal();
    wm.dormancy->enforceChromeInvariant();
    const double now = wm.loop().now();
    PassMemory& memory = memory_;
    std::optional<std::map<WindowID, LiveWindow>> live;
    if (readWindowList(memory.list)) live = liveWindows(memory.list);
    else memory.list.clear();  // an unreadable list shows no Dock sheet either
    const bool full = !live || now - memory.fullPassAt >= kFullPassEvery;
    // A dialog that comes up is a window the list shows; activations ask on their own.
    if (full || !same(live, memory.rediscoveredFrom)) wm.mouseFocus->refreshModalState();
    if (wm.restoring || wm.dormant || now - wm.wokeAt <= kWakeQuiet) return;
    if (wm.dormancy->showDesktopStandDown(&memory.list)) return;

    // Phantom leaves: a tree holds a window that has no record.
    std::set<WindowID> phantoms;
    for (const auto& key : wm.displayOrder) {
        auto it = wm.displays.find(key);
        if (it == wm.displays.end()) continue;
        for (size_t index = 0; index < it->second->spaces.size(); ++index) {
            WorkspaceState& space = *it->second->spaces[index];
            for (WindowID id : space.tree.ids()) {
                if (wm.windows.count(id)) continue;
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
                    wm.scheduleLayout();
                }
            }
        }
    }
    std::erase_if(phantomSince, [&](const auto& e) { return !phantoms.count(e.first); });

    if (live) {
        // Windows the window server no longer lists.
        std::set<WindowID> missing;
        std::vector<WindowID> release;
        for (const auto& [id, w] : wm.windows) {
            if (!w.element || live->count(id)) continue;
            missing.insert(id);
            auto since = wsMissingSince.find(id);
            if (since == wsMissingSince.end()) wsMissingSince[id] = now;
            else if (now - since->second >= kMissingAfter) release.push_back(id);
        }
        for (WindowID id : release) {
            auto w = wm.windows.find(id);
            if (w == wm.windows.end()) continue;
            const int seconds = int(now - wsMissingSince[id]);
            wsMissingSince.erase(id);
            missing.erase(id);
            Log::info(fmt::format("⌫ {} #{} left the WindowServer {}s ago while its app was still tearing down — releasing its slot",
                                  w->second.appName, id, seconds));
            wm.remove(id);
        }
        std::erase_if(wsMissingSince, [&](const auto& e) { return !missing.count(e.first); });

        // Shown tiles their application took off the screen.
        std::set<WindowID> withdrawn;
        if (!wm.animator->inFlight() && !wm.barTap->isDragging() && !wm.barTap->handOnWindow()) {
            struct Absent {
                WindowID id;
                std::string display;
                double fraction;
            };
            std::map<std::string, std::pair<int, int>> tally;  // display key → (shown, off)
            std::vector<Absent> absent;
            for (const auto& [id, w] : wm.windows) {
                if (!w.element || w.floating || w.away) continue;
                auto d = wm.displays.find(w.display);
                if (d == wm.displays.end() || w.workspace != d->second->current) continue;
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
                if (auto wrote = wm.lastWrite.find(a.id); wrote != wm.lastWrite.end() && now - wrote->second <= kOwnWriteQuiet) continue;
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
                                      wm.windows.at(a.id).appName, a.id, seen.onScreen ? "true" : "false", int64_t(seen.bounds.x),
                                      int64_t(seen.bounds.y), int64_t(seen.bounds.w), int64_t(seen.bounds.h),
                                      int(std::trunc(a.fraction * 100)), seconds));
                wm.remove(a.id);
            }
        }
        std::erase_if(wsWithdrawnSince, [&](const auto& e) { return !withdrawn.count(e.first); });
    }

    if (full) memory.fullPassAt = now;
    std::erase_if(memory.settled, [&](const auto& e) { return !wm.windows.count(e.first); });

    // One read per window, never a second while the first is queued (a hung application would
    // otherwise collect one per pass without bound).
    lastPassReads = 0;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    for (const auto& [id, w] : wm.windows) {
        if (!w.element || !w.actor || healReading.count(id)) continue;
        std::optional<LiveWindow> seen;
        if (live)
            if (auto entry = live->find(id); entry != live->end()) seen = entry->second;
        if (!full && seen) {
            auto settled = memory.settled.find(id);
            auto wrote = wm.lastWrite.find(id);
            if (settled != memory.settled.end() && same(settled->second.seen, *seen) &&
                (wrote == wm.lastWrite.end() || wrote->second < settled->second.at))
                continue;
        }
        memory.settled.erase(id);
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
            [weak, wid, listed, seen, now](HealRead r) {
                if (auto self = weak.lock()) {
                    DeskHealing& healing = *self->healing;
                    healing.healReading.erase(wid);
                    PassMemory& memory = healing.memory_;
                    memory.healing = wid;
                    memory.healingSettled = false;
                    healing.heal(wid, r, listed);
                    if (memory.healingSettled && seen && self->windows.count(wid)) memory.settled[wid] = {*seen, now};
                    memory.healing.reset();
                }
            });
    }
    if (full || !same(live, memory.rediscoveredFrom)) {
        // A list seen while some discovery is still out is not taken as covered: that application
        // misses this round.
        const bool allAsked = rediscovering.empty();
        rediscover();
        memory.rediscoveredFrom.reset();
        if (live && allAsked) memory.rediscoveredFrom = std::move(live);
    }
    wm.refreshRadii();
}

void DeskHealing::rediscover() {
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    for (const auto& app : NSWorkspace::shared().runningApplications()) {
        if (!app || app->activationPolicy != ActivationPolicy::Regular || app->processIdentifier == Processes::currentID() ||
            app->isTerminated)
            continue;
        const pid_t pid = app->processIdentifier;
        if (!rediscovering.insert(pid).second) continue;
        wm.discover(*app, [weak, pid] {
            if (auto self = weak.lock()) self->healing->rediscovering.erase(pid);
        });
    }
}

}  // namespace vorn
