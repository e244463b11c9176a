// The layout pass: the current workspace of each display arranged by the layout engine and every
// window of it moved to its slot, at once or by a tween; the chrome follows. Requests coalesce into
// one pass 0.06 s later; a settled window gets its size checked 0.15 s after it settles.
#include <fmt/format.h>

#include <cmath>

#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Window.h"
#include "Vorn/tiling/BridgeMinimum.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/FrameConversion.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {
namespace {

// Turns the workspace trees into window frames. scheduleLayout and layoutNow both end in
// applyLayout(bool), which runs the per-display pass for each display and persists once
// afterwards. That pass refreshes minimum widths, asks the display for an arrangement, then writes
// each frame at once or hands a tween to the animator. lastWrite, lastTarget and knownFrames tie
// the steps together: the pass records what it asked for, and settled() takes that as the window's
// known frame and books a size check.
constexpr double kCoalesce = 0.06;
constexpr double kSizeCheckDelay = 0.15;
constexpr double kBridgeFloor = 380;

bool near(double a, double b) { return std::abs(a - b) < 1; }

// Plain wins over cassette: with both set the rail takes no width.
double railWidth() { return Theme::plain ? 0 : Theme::cassette ? 52 : Theme::sideRailWidth; }

}  // namespace

// Half of what remains after the rail, both outer gaps and one inner gap, less one, but at least
// kBridgeFloor. A visible width of 1440 with a rail of 52, outer gaps of 10 and an inner gap of 8
// gives (1440 - 52 - 20 - 8) * 0.5 - 1 = 679; a width of 800 gives 359, so 380 is returned.
double bridgeMinimumWidth(double visibleWidth, double rail, const Gaps& gaps) {
    double width = (visibleWidth - rail - 2 * gaps.outer - gaps.inner) * 0.5 - 1;
    // NaN compares false with everything, so it needs its own test to end at the floor.
    if (std::isnan(width) || width < kBridgeFloor) return kBridgeFloor;
    return width;
}

bool WindowManager::snapWindows() const { return UserDefaults::standard().boolFor("snap.windows", false); }

void WindowManager::scheduleLayout() {
    if (layoutPending) return;
    layoutPending = true;
    std::weak_ptr<WindowManager> weak = weak_from_this();
    layoutTimer = loop_.after(kCoalesce, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the pass runs, so a scheduleLayout call made during it books a new timer
        // instead of being dropped.
        self->layoutPending = false;
        self->layoutTimer = 0;
        self->applyLayout(true);
    });
}

void WindowManager::layoutNow() {
    // The waiting pass is cancelled because this one covers it; left alone, it would lay
    // everything out a second time.
    if (layoutPending) {
        loop_.cancel(layoutTimer);
        layoutPending = false;
        layoutTimer = 0;
    }
    applyLayout(true);
}

void WindowManager::applyLayout(bool animated) {
    for (auto& [key, display] : displays) applyLayout(*display, animated, false);
    persist();
}

void WindowManager::applyLayout(DisplayState& display, bool animated, bool persistAfter) {
    ++passCount_;
    const Gaps gaps = scaledGaps();

    // 1. Minimum widths of every workspace's master-centre layout.
    for (auto& space : display.spaces) {
        std::map<WindowID, double> mins;
        for (WindowID id : space->tree.ids()) {
            double minimum = 0;
            auto record = windows.find(id);
            // The bridge window takes a computed minimum instead of a learned one, and keeps the
            // bare floor when its record or display is not found.
            if (bridgeWindow && *bridgeWindow == id) {
                minimum = kBridgeFloor;
                if (record != windows.end())
                    if (auto home = displays.find(record->second.display); home != displays.end())
                        minimum = bridgeMinimumWidth(home->second->visible.width(), railWidth(), gaps);
            } else if (record != windows.end() && record->second.bundleID) {
                if (auto learned = sizes->learnedMin.find(*record->second.bundleID); learned != sizes->learnedMin.end())
                    minimum = learned->second.width;
            }
            if (minimum > 0) mins[id] = minimum;
        }
        // The whole map is replaced, so windows that left the tree or lost their minimum drop out
        // of it.
        space->master.minWidths = std::move(mins);
    }

    // 2. The centre keeps room for its masters.
    WorkspaceState& space = display.currentSpace();
    if (space.layoutKind == LayoutKind::masterCenter) {
        const std::vector<WindowID> order = space.tree.ids();
        auto masters = space.master.masters(order);
        const double tileWidth = display.tilingArea().w - 2 * gaps.outer;
        if (!masters.empty() &&
            space.master.reserveCentre(int(masters.size()), tileWidth,
                                       space.master.centreMinimumPerMaster(order, tileWidth)))
            Log::info(fmt::format("centre reserved: sides pulled back to {}% / {}% for {} centre window(s)",
                                  int(space.master.leftFrac() * 100), int(space.master.rightFrac() * 100),
                                  masters.size()));
    }

    // 3-4. Arrange the current workspace; hidden workspaces stay where parking put them.
    Arrangement arrangement = display.arrange(gaps);
    display.lastArrangement = arrangement;
    display.effectiveFrames = arrangement.frames;

    // 5. Move every window to its slot.
    const double now = loop_.now();
    const bool snap = snapWindows();
    for (const auto& [id, slot] : arrangement.frames) {
        auto it = windows.find(id);
        if (it == windows.end() || it->second.away) continue;
        Managed& record = it->second;
        if (record.native) {
            lastWrite[id] = now;
            // Slots count y from the top and native frames from the bottom. With a primaryHeight
            // of 900, a slot at y 100 and 300 high goes to 900 - 400 = 500.
            record.native->setFrame(CGRect(slot.x, primaryHeight - slot.maxY(), slot.w, slot.h), true);
            continue;
        }
        auto known = knownFrames.find(id);
        // Without a known frame or an element the window is skipped, even in a pass that is not
        // animated; its slot stays in effectiveFrames.
        if (known == knownFrames.end() || !record.element) continue;
        Rect target = slot;
        if (record.fixedSize) {
            double w = record.fixedSize->width, h = record.fixedSize->height;
            // Centres the fixed size in the slot: 400 wide in a slot of 600 at x 100 starts at
            // 200. A window larger than its slot overhangs both sides equally.
            double x = std::round(slot.x + (slot.w - w) * 0.5), y = std::round(slot.y + (slot.h - h) * 0.5);
            display.effectiveFrames[id] = Rect{x, y, w, h};
            target = Rect{x, y, slot.w, slot.h};
        }
        // Stamped before anything moves: heal() leaves a window alone for kOwnWriteQuiet after
        // this time, so a move in progress is not taken for drift.
        lastWrite[id] = now;
        lastTarget[id] = target;
        const Rect from = known->second;
        auto writeNow = [&] {
            // A tween still running towards an older target must go first, or it could move the
            // window away again.
            animator->drop(id);
            if (animator->write)
                animator->write(id, record.element, FrameConversion::origin(target), FrameConversion::size(target));
            if (animator->onSettled) animator->onSettled(id);
        };
        if (!animated || snap || record.placeAtOnce) {
            // Good for one pass only; the next one may animate this window again.
            record.placeAtOnce = false;
            writeNow();
            continue;
        }
        bool samePosition = near(from.x, target.x) && near(from.y, target.y);
        bool sameSize = near(from.w, target.w) && near(from.h, target.h);
        // Nothing to write, but an older tween is still dropped and onSettled still runs, as it
        // does after a write.
        if (samePosition && sameSize) {
            animator->drop(id);
            if (animator->onSettled) animator->onSettled(id);
            continue;
        }
        if (samePosition) {
            writeNow();
            continue;
        }
        // Shrink first and then slide; slide and then grow; or only slide.
        bool grows = target.w > from.w || target.h > from.h;
        // Growth on either axis counts as growing: 800×600 to 700×700 keeps its old size while it
        // slides and is resized at the end.
        if (!grows && !sameSize && animator->write)
            animator->write(id, record.element, std::nullopt, FrameConversion::size(target));
        Animator::Tween tween;
        tween.id = id;
        tween.element = record.element;
        tween.from = Point{from.x, from.y};
        tween.to = target;
        tween.start = now;
        tween.duration = vorn::Tween::layoutDuration;
        tween.sizeAtEnd = grows && !sameSize;
        animator->start(std::move(tween));
    }

    // 6. Chrome.
    renderChrome(display, animated);
    consoleWindows->refreshList(display);
    consoleWindows->refreshBar(display, std::nullopt);
    if (persistAfter) persist();
}

void WindowManager::settled(WindowID id) {
    const double settledAt = loop_.now();
    ++sizes->sizeEpoch[id];
    lastWrite[id] = settledAt;
    if (auto it = windows.find(id); it != windows.end()) {
        it->second.shortReads = 0;
        it->second.shortSize.reset();
    }
    // The target is taken as the frame without reading the window; the size check and later health
    // reads can find out otherwise.
    if (auto target = lastTarget.find(id); target != lastTarget.end()) knownFrames[id] = target->second;
    std::weak_ptr<WindowManager> weak = weak_from_this();
    loop_.after(kSizeCheckDelay, [weak, id, settledAt] {
        auto self = weak.lock();
        if (!self) return;
        // A newer write brings its own check.
        if (auto written = self->lastWrite.find(id); written != self->lastWrite.end() && written->second > settledAt + 0.001)
            return;
        self->sizes->verifySize(id);
    });
}

}  // namespace vorn
