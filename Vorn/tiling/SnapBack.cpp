// Snapping windows back into their slots: at once, debounced for moves that come in bursts, and
// for a window that came back from the Dock somewhere else.
#include <fmt/format.h>

#include <cmath>

#include "Platform/ui/Window.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {
namespace {

// Puts tiles of the shown workspace back on their effective frame when they stand more than 1 px
// off it. scheduleSnapBack gathers ids and hands them to snapBack in one batch, while
// returnFromDock reads the window's real frame first and calls snapBack at once. The delay runs
// from the first request of a burst and is not restarted by later ones, so steady movement cannot
// put the snap off for ever.
constexpr double kSnapDebounce = 0.35;

}  // namespace

void DeskHealing::snapBack(const std::vector<WindowID>& ids) {
    for (WindowID id : ids) {
        auto it = wm.windows.find(id);
        if (it == wm.windows.end() || it->second.floating || it->second.away) continue;
        Managed& record = it->second;
        auto d = wm.displays.find(record.display);
        if (d == wm.displays.end() || record.workspace != d->second->current) continue;
        // The effective frame is used and not the raw slot, so a window kept at a fixed size
        // returns to its centred place.
        auto slotIt = d->second->effectiveFrames.find(id);
        if (slotIt == d->second->effectiveFrames.end()) continue;
        const Rect slot = slotIt->second;
        auto now = wm.currentFrame(record);
        // The 1 px tolerance keeps rounding differences from causing a write.
        if (!now || now->within(slot, 1)) continue;
        wm.lastWrite[id] = wm.loop().now();
        wm.lastTarget[id] = slot;
        if (record.native) {
            // Native frames count y from the bottom of the primary display. With a primary height
            // of 1000, a slot at y 100 and 300 high ends at 400 and so gets the origin 600.
            record.native->setFrame(CGRect(slot.x, wm.primaryHeight - slot.maxY(), slot.w, slot.h), false);
        } else if (record.element) {
            // A tween still running for this window would go on writing its own positions over the
            // snap.
            wm.animator->tweens.erase(id);
            if (wm.animator->write) wm.animator->write(id, record.element, CGPoint{slot.x, slot.y}, CGSize{slot.w, slot.h});
            // The frame is written in one step and no tween is left to finish, so the settled
            // callback is called by hand.
            if (wm.animator->onSettled) wm.animator->onSettled(id);
        }
    }
}

void DeskHealing::scheduleSnapBack(WindowID id) {
    // A set, so a window that moves many times within the delay is snapped once.
    snapPendingIDs.insert(id);
    if (snapPending) return;
    snapPending = true;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    wm.loop().after(kSnapDebounce, [weak] {
        auto self = weak.lock();
        if (!self) return;
        DeskHealing& healing = *self->healing;
        // The flag and the set are both cleared before snapBack runs, so a request made during it
        // starts a new timer and is neither lost nor mixed into this batch.
        healing.snapPending = false;
        std::vector<WindowID> ids(healing.snapPendingIDs.begin(), healing.snapPendingIDs.end());
        healing.snapPendingIDs.clear();
        healing.snapBack(ids);
    });
}

void DeskHealing::returnFromDock(WindowID id) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end() || it->second.floating || it->second.away || !it->second.element || !it->second.actor) return;
    auto d = wm.displays.find(it->second.display);
    if (d == wm.displays.end() || it->second.workspace != d->second->current) return;
    auto slotIt = d->second->effectiveFrames.find(id);
    if (slotIt == d->second->effectiveFrames.end()) return;
    const Rect slot = slotIt->second;
    AXUIElementRef element = it->second.element;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    // The window may have come back anywhere, so its frame is asked of the application and not
    // taken from knownFrames.
    it->second.actor->read<std::optional<Rect>>([element] { return AX::frame(element); },
                                                [weak, id, slot](std::optional<Rect> frame) {
                                                    auto self = weak.lock();
                                                    if (!self || !frame) return;
                                                    auto w = self->windows.find(id);
                                                    if (w == self->windows.end()) return;
                                                    self->knownFrames[id] = *frame;
                                                    if (frame->within(slot, 1)) return;
                                                    Log::info(fmt::format(
                                                        "⇲ {} #{} came back from the Dock at {},{} {}×{} — returning it to its slot",
                                                        w->second.appName, id, int64_t(frame->x), int64_t(frame->y),
                                                        int64_t(frame->w), int64_t(frame->h)));
                                                    // The captured slot decides just whether to act;
                                                    // snapBack looks up slot, workspace and floating
                                                    // state again, so changes made during the read are
                                                    // respected.
                                                    self->healing->snapBack({id});
                                                });
}

}  // namespace vorn
