// Exempt applications: their windows float over the desk and are never tiled. The toggle exempts an
// application or tiles it again, re-tiles one floating window, or closes an own tile; every change
// of the exempt set is written to the configuration file.
#include <fmt/format.h>

#include <algorithm>

#include "Vorn/config/AppConfig.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/AgentSideHooks.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/BuiltinExempt.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

const std::set<std::string>& builtinExempt() {
    static const std::set<std::string> bundles = {"com.apple.SecurityAgent", "com.apple.Passwords"};
    return bundles;
}
namespace {

constexpr double kOnScreenInset = 40;

// A parked window (its workspace hidden) is put back near the top-left corner of its display's
// visible frame, keeping its size, before the desk lets go of it: otherwise it stays in the
// one-point sliver, lost to the user.
void bringOnScreen(DeskCore& wm, WindowID id) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return;
    Managed& w = it->second;
    auto d = wm.displays.find(w.display);
    if (d == wm.displays.end() || w.exempt || w.workspace == d->second->current) return;
    const CGPoint at{d->second->visible.minX() + kOnScreenInset, d->second->visible.minY() + kOnScreenInset};
    if (w.element && w.actor) {
        wm.lastWrite[id] = wm.loop().now();
        w.actor->setFrame(id, w.element, at, std::nullopt);
        if (auto known = wm.knownFrames.find(id); known != wm.knownFrames.end()) {
            known->second.x = at.x;
            known->second.y = at.y;
        }
    }
}

void takeOutOfTrees(DeskCore& wm, WindowID id) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return;
    auto d = wm.displays.find(it->second.display);
    if (d == wm.displays.end()) return;
    for (auto& space : d->second->spaces) space->tree.remove(id);
}

}  // namespace

void DeskCore::release(WindowID id) {
    bringOnScreen(*this, id);
    remove(id);
}

void DeskCore::setExemptApps(std::set<std::string> apps) {
    exemptApps = std::move(apps);
    std::vector<std::string> sorted(exemptApps.begin(), exemptApps.end());
    if (auto saved = AppConfig::shared().setStringArray("exempt", "apps", sorted); !saved)
        Log::warn("exempt: not saved to vorn.toml — " + saved.error());
}

void DeskCore::toggleExemptFocused() {
    if (!focused) return;
    auto it = windows.find(*focused);
    if (it == windows.end()) return;
    toggleExempt(it->second.bundleID, it->first);
}

void DeskCore::toggleExempt(const std::optional<std::string>& bundle, std::optional<WindowID> windowID) {
    if (windowID && agentHooks->detachTerm(*windowID)) return;
    if (windowID)
        if (auto it = windows.find(*windowID); it != windows.end() && it->second.native) {
            const Managed record = it->second;
            return closeOwnTile(record);
        }
    if (!bundle || builtinExempt().count(*bundle)) return scheduleLayout();
    if (exemptApps.count(*bundle)) {
        auto apps = exemptApps;
        apps.erase(*bundle);
        setExemptApps(std::move(apps));
        for (auto& [id, w] : windows) {
            if (w.bundleID != bundle || !w.floating) continue;
            w.floating = false;
            w.exempt = false;
            w.sizeChecked = false;
            w.fixedSize.reset();
            placement->insertIntoLayout(id);
        }
        Log::info("tile again: " + *bundle);
        return scheduleLayout();
    }
    if (windowID)
        if (auto it = windows.find(*windowID); it != windows.end() && it->second.floating) {
            it->second.floating = false;
            it->second.exempt = false;
            it->second.sizeChecked = false;
            it->second.fixedSize.reset();
            placement->insertIntoLayout(*windowID);
            Log::info(fmt::format("re-tile {} #{}", it->second.appName, *windowID));
            return scheduleLayout();
        }
    auto apps = exemptApps;
    apps.insert(*bundle);
    setExemptApps(std::move(apps));
    for (auto& [id, w] : windows) {
        if (w.bundleID != bundle || w.floating) continue;
        // Out of every workspace's tree, not only the shown one: a float left in a hidden tree would
        // get a slot when that workspace is shown while parking and healing pass over it.
        bringOnScreen(*this, id);
        takeOutOfTrees(*this, id);
        w.floating = true;
        w.exempt = true;
        animator->tweens.erase(id);
    }
    Log::info("exempt: " + *bundle);
    scheduleLayout();
}

}  // namespace vorn
