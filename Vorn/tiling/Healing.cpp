// Healing one window from the health pass's read: minimised or closed windows leave, full-screen
// ones hold their slot, hidden-workspace tiles are kept parked, and a shown tile that is off its
// slot is snapped back; one that keeps refusing its slot is worked around, then detached.
#include <fmt/format.h>

#include <cmath>

#include "Vorn/base/Log.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/DeskDrags.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/SwapTiles.h"
#include "VornCore/layout/Placement.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/windows/HealDecision.h"

namespace vorn {
namespace {

constexpr double kSnapDelay = 0.4;
constexpr double kWakeMute = 10;
constexpr double kGiveUpMute = 120;
constexpr double kReorganiseMute = 3;
constexpr double kNeedSlack = 8;

}  // namespace

void DeskHealing::fullScreenChanged(WindowID id, bool fullScreen) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end() || it->second.away == fullScreen) return;
    Managed& record = it->second;
    DisplayState* display = wm.display(id);
    record.away = fullScreen;
    if (fullScreen) {
        Log::info(fmt::format("⛶ {} #{} went fullscreen — holding its slot until it comes back", record.appName, id));
        if (display) {
            wm.renderChrome(*display, false);
            wm.consoleWindows->refreshList(*display);
        }
        return;
    }
    wm.lastWrite.erase(id);
    Log::info(fmt::format("⛶ {} #{} back from fullscreen — into its slot", record.appName, id));
    if (display) wm.applyLayout(*display, false, true);
}

void DeskHealing::heal(WindowID id, const HealRead& read, bool listed) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return;
    const double now = wm.loop().now();
    if (read.minimised) {
        wm.observation->noteMinimised(id);
        wm.remove(id);
        return;
    }
    if (!read.frame) {
        // One unread frame is a busy application more often than a closed window.
        auto since = unreadableSince.find(id);
        std::optional<double> first = since != unreadableSince.end() ? std::optional<double>(since->second) : std::nullopt;
        if (HealDecision::releaseUnreadable(first, now, listed)) wm.remove(id);
        else if (!first) unreadableSince[id] = now;
        return;
    }
    unreadableSince.erase(id);
    Managed& record = it->second;
    auto d = wm.displays.find(record.display);
    DisplayState* display = d != wm.displays.end() ? d->second.get() : nullptr;
    if (read.fullScreen || record.away) {
        fullScreenChanged(id, read.fullScreen);
        return;
    }
    // A window the user's hand holds is where the hand puts it until the drag ends.
    if (wm.animator->inFlight() || wm.barTap->isDragging() || wm.drags->heldDrags.count(id)) return;
    if (auto wrote = wm.lastWrite.find(id); wrote != wm.lastWrite.end() && now - wrote->second <= kOwnWriteQuiet) return;
    const Rect frame = *read.frame;
    wm.knownFrames[id] = frame;
    wm.sizes->noteSeenSize(record, CGSize{frame.w, frame.h});

    // Tiles and floats of a hidden workspace stay parked; exempt windows float over every workspace.
    if (!record.exempt && display && record.workspace != display->current) {
        enforcePark(id, record, *display, frame);
        return;
    }
    auto reset = [&] {
        healCount[id] = 0;
        healReorganised.erase(id);
        settledRead(id);
    };
    if (record.floating || !display || record.workspace != display->current) return reset();
    auto slotIt = display->effectiveFrames.find(id);
    if (slotIt == display->effectiveFrames.end()) return reset();
    const Rect slot = slotIt->second;
    const DeskFit::SlotFit fit = DeskFit::slotFit(frame.x, frame.y, frame.w, frame.h, slot);
    if (fit == DeskFit::SlotFit::ok) return reset();
    // Escalation writes the slot here and both of its outcomes erase it again, so this never holds
    // today; it stays for an escalation that keeps its mark.
    if (auto gaveUp = healGaveUp.find(id); gaveUp != healGaveUp.end() && gaveUp->second.within(slot, 2)) return;

    HealDecision::State state;
    state.count = healCount.count(id) ? healCount[id] : 0;
    state.reorganised = healReorganised.count(id) > 0;
    if (auto muted = healMutedUntil.find(id); muted != healMutedUntil.end()) state.mutedUntil = muted->second;
    const HealDecision::Verdict verdict = HealDecision::decide(fit, state, now, wm.wokeAt);
    using Step = HealDecision::Step;
    if (verdict.step == Step::muted) return;
    healCount[id] = verdict.count;
    const std::string name = fmt::format("{} #{}", record.appName, id);
    switch (verdict.step) {
    case Step::inSlot:
    case Step::muted:
        return;
    case Step::waitAfterWake:
        healMutedUntil[id] = now + kWakeMute;
        Log::info(fmt::format("~ {} refused its slot {}s after a wake — waiting, not detaching", name, int(now - wm.wokeAt)));
        return;
    case Step::reorganise:
    case Step::detach: {
        healMutedUntil[id] = now + kGiveUpMute;
        healGaveUp[id] = slot;
        if (record.bundleID)
            wm.sizes->recordMinimum(*record.bundleID, CGSize{frame.w > slot.w + kNeedSlack ? frame.w : 0,
                                                   frame.h > slot.h + kNeedSlack ? frame.h : 0});
        if (verdict.step == Step::detach) {
            healReorganised.erase(id);
            healGaveUp.erase(id);
            healMutedUntil.erase(id);
            record.floating = true;
            record.sizeChecked = true;
            display->currentSpace().tree.remove(id);
            wm.placement->floatCentred(id, frame);
            Log::warn(fmt::format("~ {} will not converge — insists on {}×{}, best slot the desk could offer was {}×{}; detached",
                                  name, int64_t(frame.w), int64_t(frame.h), int64_t(slot.w), int64_t(slot.h)));
            if (wm.consoleSink) wm.consoleSink->flashAll(UnicodeText::upper(record.appName) + " DETACHED — NO SLOT FITS IT", 2.2);
            wm.scheduleLayout();
            return;
        }
        healReorganised.insert(id);
        healMutedUntil[id] = now + kReorganiseMute;
        healGaveUp.erase(id);
        if (auto partner = swapPartner(id, CGSize{frame.w, frame.h}, slot, *display)) {
            swapTiles(display->currentSpace(), id, *partner);
            healMutedUntil[*partner] = now + kReorganiseMute;
            auto other = wm.windows.find(*partner);
            Log::warn(fmt::format("⇄ {} will not take {}×{} — insists on {}×{}; swapped with {} #{}, whose slot seats it", name,
                                  int64_t(slot.w), int64_t(slot.h), int64_t(frame.w), int64_t(frame.h),
                                  other != wm.windows.end() ? other->second.appName : std::string("?"), *partner));
        } else {
            Log::warn(fmt::format("⟳ {} will not take {}×{} — insists on {}×{}; re-organising around it", name, int64_t(slot.w),
                                  int64_t(slot.h), int64_t(frame.w), int64_t(frame.h)));
        }
        wm.scheduleLayout();
        return;
    }
    case Step::snapBack: {
        if (healPending) return;
        healPending = true;
        const bool sized = std::abs(frame.w - slot.w) > 1 || std::abs(frame.h - slot.h) > 1;
        const bool moved = std::abs(frame.x - slot.x) > 1 || std::abs(frame.y - slot.y) > 1;
        std::string detail = sized ? fmt::format("at {}×{}, wants {}×{}", int64_t(frame.w), int64_t(frame.h), int64_t(slot.w),
                                                 int64_t(slot.h))
                                   : fmt::format("at {},{}, wants {},{}", int64_t(frame.x), int64_t(frame.y), int64_t(slot.x),
                                                 int64_t(slot.y));
        Log::info(fmt::format("⟳ {} drifted — {}{} — snapping it back", name, detail, sized && moved ? " (and moved)" : ""));
        std::weak_ptr<DeskCore> weak = wm.weakCore();
        wm.loop().after(kSnapDelay, [weak, id] {
            if (auto self = weak.lock()) {
                self->healing->healPending = false;
                self->healing->snapBack({id});
            }
        });
        return;
    }
    }
}

std::optional<WindowID> DeskHealing::swapPartner(WindowID id, CGSize insisting, const Rect& want, DisplayState& display) {
    const double needW = insisting.width > want.w + kNeedSlack ? insisting.width : 0;
    const double needH = insisting.height > want.h + kNeedSlack ? insisting.height : 0;
    if (needW == 0 && needH == 0) return std::nullopt;
    // A centre window someone picked (an arrange plan, a pin, a rule) stays where it was put: a swap
    // would hand its place and its pick to another window without a word. The refusal is healed
    // around it instead.
    const WorkspaceState& space = display.currentSpace();
    auto picked = [&space](WindowID w) { return space.layoutKind == LayoutKind::masterCenter && space.master.centre.count(w) > 0; };
    if (picked(id)) return std::nullopt;
    FrameMap slots;
    std::map<WindowID, Placement::MinSize> mins;
    const DwindleTree& tree = space.tree;
    for (const auto& [other, slot] : display.effectiveFrames) {
        if (other == id || picked(other)) continue;
        auto it = wm.windows.find(other);
        if (it == wm.windows.end() || it->second.floating || it->second.away || it->second.workspace != display.current ||
            !tree.contains(other))
            continue;
        // A tile muted by a swap moved in the tree since the last layout pass, which the slots read
        // here come from: both of a pass's swapped tiles stay where that swap put them, or a second
        // refusal healed in the same pass would take the partner again, or unseat the first.
        if (auto muted = healMutedUntil.find(other); muted != healMutedUntil.end() && wm.loop().now() < muted->second) continue;
        slots[other] = slot;
        Placement::MinSize min;
        if (auto known = wm.sizes->minimum(other)) min = Placement::MinSize{known->width, known->height};
        if (it->second.fixedSize) {
            min.w = std::max(min.w, it->second.fixedSize->width);
            min.h = std::max(min.h, it->second.fixedSize->height);
        }
        if (min.w > 0 || min.h > 0) mins[other] = min;
    }
    return Placement::swapCandidate(id, needW, needH, want, slots, mins);
}

}  // namespace vorn
