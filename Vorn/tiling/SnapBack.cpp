// Snapping windows back into their slots: at once, debounced for moves that come in bursts, and
// for a window that came back from the Dock somewhere else.
#include <fmt/format.h>

#include <cmath>

#include "Platform/ui/Window.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {
namespace {

constexpr double kSnapDebounce = 0.35;

}  // namespace

void WindowManager::snapBack(const std::vector<WindowID>& ids) {
    for (WindowID id : ids) {
        auto it = windows.find(id);
        if (it == windows.end() || it->second.floating || it->second.away) continue;
        Managed& record = it->second;
        auto d = displays.find(record.display);
        if (d == displays.end() || record.workspace != d->second->current) continue;
        auto slotIt = d->second->effectiveFrames.find(id);
        if (slotIt == d->second->effectiveFrames.end()) continue;
        const Rect slot = slotIt->second;
        auto now = currentFrame(record);
        if (!now || now->within(slot, 1)) continue;
        lastWrite[id] = loop_.now();
        lastTarget[id] = slot;
        if (record.native) {
            record.native->setFrame(CGRect(slot.x, primaryHeight - slot.maxY(), slot.w, slot.h), false);
        } else if (record.element) {
            animator->tweens.erase(id);
            if (animator->write) animator->write(id, record.element, CGPoint{slot.x, slot.y}, CGSize{slot.w, slot.h});
            if (animator->onSettled) animator->onSettled(id);
        }
    }
}

void WindowManager::scheduleSnapBack(WindowID id) {
    snapPendingIDs.insert(id);
    if (snapPending) return;
    snapPending = true;
    std::weak_ptr<WindowManager> weak = weak_from_this();
    loop_.after(kSnapDebounce, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->snapPending = false;
        std::vector<WindowID> ids(self->snapPendingIDs.begin(), self->snapPendingIDs.end());
        self->snapPendingIDs.clear();
        self->snapBack(ids);
    });
}

void WindowManager::returnFromDock(WindowID id) {
    auto it = windows.find(id);
    if (it == windows.end() || it->second.floating || it->second.away || !it->second.element || !it->second.actor) return;
    auto d = displays.find(it->second.display);
    if (d == displays.end() || it->second.workspace != d->second->current) return;
    auto slotIt = d->second->effectiveFrames.find(id);
    if (slotIt == d->second->effectiveFrames.end()) return;
    const Rect slot = slotIt->second;
    AXUIElementRef element = it->second.element;
    std::weak_ptr<WindowManager> weak = weak_from_this();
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
                                                    self->snapBack({id});
                                                });
}

}  // namespace vorn
