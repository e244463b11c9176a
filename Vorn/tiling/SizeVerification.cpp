// Size verification: after a window settles its real frame is read back and compared with its slot.
// A centre window that needs more width turns the centre into rows; one far too large floats as a
// centred overlay; a short one is asked once more and, when it stays short, kept as a fixed-size
// window centred in its slot or floated as a panel. Refusals teach per-application minimum sizes,
// which a window later seen running smaller takes back.
#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "Vorn/tiling/BridgeMinimum.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/FrameConversion.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {
namespace {

// Checks a tiled window's real frame against the slot from the last arrangement and settles how it
// is kept. The first verifySize reads the frame through the window's actor, and the second judges
// it in the order A to D, where a short window loops back to the first. The sizeEpoch value taken
// before a read or retry is compared afterwards, so an answer from before a change is not judged.
// learnedMin and seenSmallest are keyed by bundle and so shared by an application's windows;
// recordMinimum raises the learned sizes, noteSeenSize drops them, and feedMinimums passes them to
// the tree.
constexpr double kRowsOver = 8;         // a centre window this much wider than its column
constexpr double kRefusedOver = 120;    // a window this much larger than its slot refuses it
constexpr double kLearnOver = 8;        // a dimension this much over the slot is learned
constexpr double kShortBy = 40;         // a window this much smaller than its slot came out short
constexpr double kSame = 1;
// Bounds the retries for a window whose short size keeps changing; without it such a window would
// be asked again for ever.
constexpr int kStableReads = 3;
constexpr double kRetryDelay = 0.35;
constexpr double kUserResizeQuiet = 1.5;
constexpr double kWakeQuiet = 90;
// A measured size above these shares is not learned, so one large window cannot claim most of the
// display for its application.
constexpr double kWidthCap = 0.30;      // of the main display's tiling width
constexpr double kHeightCap = 0.50;     // of its tiling height
// Both dimensions must exceed this before a size counts as evidence of how small an application
// runs.
constexpr double kSeenFloor = 40;
constexpr double kPanelHeight = 200;
constexpr double kPanelWidth = 500;
constexpr double kPanelNarrowHeight = 400;
constexpr double kBridgeFloor = 380;

std::string settledAfter(int probes) {
    if (probes < 1) return "";
    return fmt::format(" (settled after {} probe{})", probes, probes == 1 ? "" : "s");
}

}  // namespace

void DeskSizes::verifySize(WindowID id) {
    if (verifySizeHook) {
        verifySizeHook(id);
        return;
    }
    auto it = wm.windows.find(id);
    // The actor and element are both needed for the read, and floating windows have no slot to be
    // compared with.
    if (it == wm.windows.end() || it->second.floating || !it->second.element || !it->second.actor) return;
    auto noted = sizeEpoch.find(id);
    // A window without an entry counts as epoch 0, here and in the callbacks, so a missing entry
    // matches itself.
    const int epoch = noted == sizeEpoch.end() ? 0 : noted->second;
    AXUIElementRef element = it->second.element;
    // The callback holds the core weakly, so a pending read does not keep it alive.
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    it->second.actor->read<std::optional<Rect>>(
        [element] { return AX::frame(element); },
        [weak, id, epoch](std::optional<Rect> got) {
            auto self = weak.lock();
            if (!self || !got) return;
            // The frame is stored even when the epoch has moved on, because it is still what the
            // window reported; just the judgement is skipped.
            self->knownFrames[id] = *got;
            auto now = self->sizes->sizeEpoch.find(id);
            if ((now == self->sizes->sizeEpoch.end() ? 0 : now->second) == epoch) self->sizes->verifySize(id, *got, epoch);
        });
}

void DeskSizes::verifySize(WindowID id, const Rect& got, int epoch) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end() || it->second.floating || !it->second.element || !it->second.actor) return;
    DisplayState* shown = wm.display(id);
    if (!shown || !shown->lastArrangement) return;
    // The comparison uses the arranged slot, not effectiveFrames: case C stores the centred,
    // smaller frame there, and measured against that a short window would seem to fit.
    auto slotIt = shown->lastArrangement->frames.find(id);
    if (slotIt == shown->lastArrangement->frames.end()) return;
    const Rect slot = slotIt->second;
    Managed& record = it->second;
    if (record.workspace != shown->current || record.away) return;
    const double now = wm.loop().now();
    // A window the user resized within the last 1.5 s is left alone, as its size is the user's
    // choice and not an answer to the layout.
    if (auto resized = wm.userResizedAt.find(id); resized != wm.userResizedAt.end() && now - resized->second < kUserResizeQuiet)
        return;
    // These returns come before sizeChecked is set, so a window met while the desk is still
    // settling is not marked as checked.
    if (now - wm.wokeAt < kWakeQuiet || wm.restoring || wm.dormant) return;

    WorkspaceState& space = shown->currentSpace();
    MasterCenterLayout& master = space.master;
    const std::string& app = record.appName;

    // A. A centre window wider than its column: the centre goes to rows.
    if (space.layoutKind == LayoutKind::masterCenter && master.centre.count(id) && !master.centreStacked &&
        !master.centreOrientationLocked && got.w > slot.w + kRowsOver) {
        // Tested before case B, so a centre window 200 px too wide gets rows before it is made to
        // float. Once centreStacked is set this case cannot fire again, and a window still too
        // wide goes on to the cases below.
        master.centreStacked = true;
        master.centreStackedBy = id;
        Log::info(fmt::format("centre → rows: {} needs {} px, slot is {}", app, int64_t(got.w), int64_t(slot.w)));
        // Height 0 means that nothing is said about the height; recordMinimum then leaves any
        // learned height as it was.
        if (record.bundleID) recordMinimum(*record.bundleID, CGSize{got.w, 0});
        wm.scheduleLayout();
        return;
    }

    // B. Far larger than its slot: an overlay.
    if (got.w > slot.w + kRefusedOver || got.h > slot.h + kRefusedOver) {
        // The flag and the tree have to change together: the flag ends further size checks, and
        // removing the leaf lets the scheduled layout give its space to the other tiles.
        record.floating = true;
        record.sizeChecked = true;
        const std::optional<std::string> bundle = record.bundleID;
        space.tree.remove(id);
        wm.placement->floatCentred(id, got);
        Log::warn(fmt::format("~ {} #{} refused size ({}×{} vs {}×{}) → floating", app, id, int64_t(got.w),
                              int64_t(got.h), int64_t(slot.w), int64_t(slot.h)));
        // Just the dimension that overflowed is reported. With a slot of 600×800 and a window of
        // 605×950, the width is within 8 px and becomes 0, so {0, 950} is passed on.
        if (bundle)
            recordMinimum(*bundle, CGSize{got.w > slot.w + kLearnOver ? got.w : 0, got.h > slot.h + kLearnOver ? got.h : 0});
        wm.scheduleLayout();
        return;
    }

    record.sizeChecked = true;
    // One short dimension is enough. Together with case B this leaves a band that counts as
    // fitting, from 40 px under the slot to 120 px over it.
    const bool isShort = slot.w > got.w + kShortBy || slot.h > got.h + kShortBy;
    if (isShort) {
        // Stable means the same size twice in a row, within 1 px, or three earlier short reads.
        // Heights of 500, 500 are accepted at the second read; 500, 520, 540, 560 are asked again
        // three times and accepted at the fourth.
        const bool stable = (record.shortSize && std::abs(record.shortSize->width - got.w) <= kSame &&
                             std::abs(record.shortSize->height - got.h) <= kSame) ||
                            record.shortReads >= kStableReads;
        if (!stable) {
            // C. Short once: ask for the slot's size again and look once more.
            record.shortReads += 1;
            record.shortSize = CGSize{got.w, got.h};
            AXUIElementRef element = record.element;
            CGSize want = FrameConversion::size(slot);
            record.actor->write([element, want] { AXUIElementSetAttributeValue(element, "AXSize", AXValueCreate(want)); });
            wm.lastWrite[id] = now;
            std::weak_ptr<DeskCore> weak = wm.weakCore();
            // The retry carries the epoch of the first read, so a change during the 0.35 s wait
            // ends the chain. It goes through the reading overload, because the frame held here
            // predates the new request.
            wm.loop().after(kRetryDelay, [weak, id, epoch] {
                auto self = weak.lock();
                if (!self) return;
                auto current = self->sizes->sizeEpoch.find(id);
                if ((current == self->sizes->sizeEpoch.end() ? 0 : current->second) == epoch) self->sizes->verifySize(id);
            });
            return;
        }
        const int probes = record.shortReads;
        // The count is cleared whichever way the window is kept, so a later shortfall gets its own
        // full set of retries.
        record.shortReads = 0;
        record.shortSize.reset();
        // The panel test looks at height first: 900×180 floats by height alone, 450×350 floats as
        // both narrow and low, while 450×420 and 600×250 stay tiles of a fixed size.
        if (got.h < kPanelHeight || (got.w < kPanelWidth && got.h < kPanelNarrowHeight)) {
            record.fixedSize.reset();
            record.floating = true;
            space.tree.remove(id);
            Log::info(fmt::format("~ {} #{} is a {}×{} panel — under the 500 px floor, not a tile → overlay{}", app, id,
                                  int64_t(got.w), int64_t(got.h), settledAfter(probes)));
            wm.scheduleLayout();
            return;
        }
        // Controls nothing but the log line, so a window verified again at the same size does not
        // repeat it.
        const bool isNew = !record.fixedSize || std::abs(record.fixedSize->width - got.w) > kSame ||
                           std::abs(record.fixedSize->height - got.h) > kSame;
        record.fixedSize = CGSize{got.w, got.h};
        // Half the spare room goes on each side: a slot at x 100, 800 wide, puts a 600 px window
        // at 200. When the other dimension is a little too large the spare is negative and the
        // window overhangs both edges equally.
        const double x = std::round(slot.x + (slot.w - got.w) * 0.5);
        const double y = std::round(slot.y + (slot.h - got.h) * 0.5);
        // A window already within 1 px of the centred place gets no write.
        if (std::abs(got.x - x) > kSame || std::abs(got.y - y) > kSame) {
            AXUIElementRef element = record.element;
            record.actor->write([element, x, y] {
                AXUIElementSetAttributeValue(element, "AXPosition", AXValueCreate(CGPoint{x, y}));
            });
            wm.lastWrite[id] = now;
        }
        const Rect placed{x, y, got.w, got.h};
        wm.knownFrames[id] = placed;
        // snapBack takes its target from effectiveFrames, so without this it would pull the window
        // from the centre to the slot's corner.
        shown->effectiveFrames[id] = placed;
        if (isNew)
            Log::info(fmt::format("• {} #{} keeps {}×{}{} — centred in its slot", app, id, int64_t(got.w), int64_t(got.h),
                                  settledAfter(probes)));
        wm.renderChrome(*shown, true);
        return;
    }

    // D. It fits.
    const bool wasFixed = record.fixedSize.has_value();
    record.shortReads = 0;
    record.shortSize.reset();
    record.fixedSize.reset();
    // A window that was not kept at a fixed size needs no move here. One that was sits centred in
    // its slot and has to go back to the slot's origin.
    if (!wasFixed) return;
    AXUIElementRef element = record.element;
    record.actor->write([element, slot] {
        AXUIElementSetAttributeValue(element, "AXPosition", AXValueCreate(CGPoint{slot.x, slot.y}));
    });
    wm.knownFrames[id] = slot;
    wm.lastWrite[id] = now;
    shown->effectiveFrames[id] = slot;
    Log::info(fmt::format("• {} #{} takes its slot again", app, id));
    wm.renderChrome(*shown, true);
}

// Filters width and height separately, setting a rejected one to 0, then merges what is left by
// maximum. An entry can therefore grow here but not shrink; noteSeenSize is what takes sizes back.
void DeskSizes::recordMinimum(const std::string& bundle, CGSize size) {
    const double now = wm.loop().now();
    if (now - wm.wokeAt < kWakeQuiet || wm.restoring || wm.dormant) {
        Log::info(fmt::format("not learning a minimum for {} ({}×{}) — {}s after a wake, still settling", bundle,
                              int64_t(size.width), int64_t(size.height), int64_t(now - wm.wokeAt)));
        return;
    }
    double w = size.width, h = size.height;
    DisplayState* main = nullptr;
    // The first display in displayOrder that still exists serves as the main one; when there is
    // none the caps below are skipped.
    for (const auto& key : wm.displayOrder)
        if (auto found = wm.displays.find(key); found != wm.displays.end()) {
            main = found->second.get();
            break;
        }
    if (main) {
        const Rect area = main->tilingArea();
        // With a tiling area of 2000×1200 both caps are 600, so 640×500 loses its width and goes
        // on as {0, 500}.
        if (w > area.w * kWidthCap) w = 0;
        if (h > area.h * kHeightCap) h = 0;
    }
    if (auto seen = seenSmallest.find(bundle); seen != seenSmallest.end()) {
        // A zero on either side means no evidence and cannot refuse anything. A size equal to the
        // smallest seen is still accepted.
        if (w > 0 && seen->second.width > 0 && w > seen->second.width) {
            Log::info(fmt::format("refusing a {} px minimum width for {} — it has run at {} px", int64_t(w), bundle,
                                  int64_t(seen->second.width)));
            w = 0;
        }
        if (h > 0 && seen->second.height > 0 && h > seen->second.height) {
            Log::info(fmt::format("refusing a {} px minimum height for {} — it has run at {} px", int64_t(h), bundle,
                                  int64_t(seen->second.height)));
            h = 0;
        }
    }
    if (w <= 0 && h <= 0) return;
    CGSize current{0, 0};
    if (auto known = learnedMin.find(bundle); known != learnedMin.end()) current = known->second;
    // Merging per dimension keeps earlier knowledge: a known {500, 0} and a new {0, 450} give
    // {500, 450}.
    CGSize next{std::max(w, current.width), std::max(h, current.height)};
    // Nothing new was learned, so the state is not written out again.
    if (next.width == current.width && next.height == current.height) return;
    learnedMin[bundle] = next;
    Log::info(fmt::format("learned minimum for {}: {}×{}", bundle, int64_t(next.width), int64_t(next.height)));
    wm.persist();
}

void DeskSizes::noteSeenSize(const Managed& record, CGSize size) {
    // Written as a negated test so that a NaN dimension, for which every comparison is false, is
    // turned away as well.
    if (!record.bundleID || !(size.width > kSeenFloor && size.height > kSeenFloor)) return;
    const std::string& bundle = *record.bundleID;
    constexpr double kNone = std::numeric_limits<double>::max();
    CGSize current{kNone, kNone};
    if (auto seen = seenSmallest.find(bundle); seen != seenSmallest.end()) current = seen->second;
    // Width and height shrink independently, so the pair need not be a size the window ever had:
    // 500×900 followed by 900×400 leaves 500×400.
    CGSize smallest{std::min(size.width, current.width), std::min(size.height, current.height)};
    if (smallest.width != current.width || smallest.height != current.height) seenSmallest[bundle] = smallest;
    auto learned = learnedMin.find(bundle);
    if (learned == learnedMin.end()) return;
    std::vector<std::string> notes;
    CGSize kept = learned->second;
    // A contradicted dimension is forgotten, not lowered to the size seen, since running at 500 px
    // shows just that the minimum is no larger than that.
    if (kept.width > 0 && kept.width > smallest.width) {
        notes.push_back(fmt::format("width {} (ran at {})", int64_t(kept.width), int64_t(smallest.width)));
        kept.width = 0;
    }
    if (kept.height > 0 && kept.height > smallest.height) {
        notes.push_back(fmt::format("height {} (ran at {})", int64_t(kept.height), int64_t(smallest.height)));
        kept.height = 0;
    }
    if (notes.empty()) return;
    // An entry with both dimensions at 0 would say nothing, so it is removed.
    if (kept.width <= 0 && kept.height <= 0)
        learnedMin.erase(learned);
    else
        learned->second = kept;
    std::string joined;
    for (const auto& note : notes) joined += (joined.empty() ? "" : ", ") + note;
    Log::info(fmt::format("learned minimum for {} contradicted — dropped {}", bundle, joined));
    wm.persist();
    wm.scheduleLayout();
}

std::optional<CGSize> DeskSizes::minimum(WindowID id) {
    // The bridge window's minimum is computed from its display's tiling width and takes the place
    // of whatever was learned for its application; without a display it falls back to a fixed
    // floor.
    if (wm.bridgeWindow && *wm.bridgeWindow == id) {
        DisplayState* shown = wm.display(id);
        if (!shown) return CGSize{kBridgeFloor, 0};
        return CGSize{bridgeMinimumWidth(shown->tilingArea().w, 0, wm.scaledGaps()), 0};
    }
    auto it = wm.windows.find(id);
    if (it == wm.windows.end() || !it->second.bundleID) return std::nullopt;
    auto learned = learnedMin.find(*it->second.bundleID);
    if (learned == learnedMin.end()) return std::nullopt;
    return learned->second;
}

// Replaces the tree's whole map, so leaves whose minimum was dropped lose it too. dragResize calls
// this just before it moves a split.
void DeskSizes::feedMinimums(DwindleTree& tree) {
    std::map<WindowID, DwindleTree::LeafMinimum> minimums;
    for (WindowID id : tree.ids())
        if (auto size = minimum(id)) minimums[id] = DwindleTree::LeafMinimum{size->width, size->height};
    tree.leafMinimums = std::move(minimums);
}

std::vector<DeskSizes::MinimumRow> DeskSizes::minimumsTable() const {
    std::vector<MinimumRow> rows;
    for (const auto& [bundle, size] : learnedMin) {
        MinimumRow row;
        row.bundle = bundle;
        row.minWidth = int64_t(size.width);
        row.minHeight = int64_t(size.height);
        if (auto seen = seenSmallest.find(bundle); seen != seenSmallest.end()) {
            // Casting a double beyond the range of int64_t is undefined, so infinities and huge
            // values, such as the numeric maximum used as a starting value, become 0.
            auto whole = [](double v) { return std::isfinite(v) && v < 1e15 ? int64_t(v) : int64_t(0); };
            row.seenSmallestWidth = whole(seen->second.width);
            row.seenSmallestHeight = whole(seen->second.height);
            row.contradicted = (size.width > 0 && seen->second.width > 0 && size.width > seen->second.width) ||
                               (size.height > 0 && seen->second.height > 0 && size.height > seen->second.height);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace vorn
