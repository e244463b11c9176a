// Placement of new windows: the configuration rule that applies to a window, its priority, its leaf
// in the workspace's tree and, on a master-centre workspace, the centre or a side stack (the centre
// for a learned minimum height no side slot has; widening a side for a learned minimum width when
// that fits); where an own tile goes; and a refusing window turned into a centred overlay.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/FloatRaise.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/layout/MasterCenterPlacement.h"
#include "VornCore/layout/Placement.h"

namespace vorn {
namespace {

// A window that left the centre comes back to it within this many seconds.
constexpr double kCentreMemory = 600;

using Kind = VornConfig::RuleAction::Kind;

bool hintIs(const Managed& record, std::initializer_list<Kind> kinds) {
    if (!record.hint) return false;
    for (Kind kind : kinds)
        if (record.hint->kind == kind) return true;
    return false;
}

// Floats that fit no slot step down and right by a title bar's height, each title bar in sight.
constexpr double kFloatCascadeStep = 28;

// The height of the slot a window added to `order` would get at the side or in the centre, as the
// layout pass would draw it; none at the side when it would not be a side window there.
std::optional<double> slotHeight(const MasterCenterLayout& master, std::vector<WindowID> order, WindowID id, bool inCentre,
                                 const Rect& area, const Gaps& gaps) {
    MasterCenterLayout probe = master;
    order.push_back(id);
    if (inCentre) {
        if (probe.centre.empty())
            if (auto masters = probe.masters(order); !masters.empty()) probe.centre.insert(masters.front());
        probe.centre.insert(id);
    } else {
        const auto placed = MasterCenterPlacement::of(probe, order, area.w - 2 * gaps.outer);
        auto holds = [id](const std::vector<WindowID>& ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
        if (!holds(placed.sides.left) && !holds(placed.sides.right)) return std::nullopt;
    }
    const Arrangement arranged = probe.arrange(order, area, gaps);
    auto frame = arranged.frames.find(id);
    if (frame == arranged.frames.end()) return std::nullopt;
    return frame->second.h;
}

}  // namespace

std::optional<VornConfig::Rule> DeskPlacement::matchRule(const std::optional<std::string>& bundle,
                                                         const std::optional<std::string>& title) {
    for (const auto& rule : rules) {
        if (rule.bundle && (!bundle || *bundle != *rule.bundle)) continue;
        if (!rule.title) return rule;
        if (!title) continue;
        auto cached = regexCache.find(*rule.title);
        if (cached == regexCache.end()) {
            auto compiled = TitlePattern::compile(*rule.title, TitlePattern::Case::sensitive);
            // A pattern that does not compile matches nothing; it is tried again next time.
            if (!compiled) continue;
            cached = regexCache.emplace(*rule.title, std::move(*compiled)).first;
        }
        if (cached->second.find(*title) == TitlePattern::Outcome::found) return rule;
    }
    return std::nullopt;
}

Priority DeskPlacement::priority(const Managed& record) {
    if (DisplayState* shown = wm.display(record.id))
        if (shown->currentSpace().master.centre.count(record.id)) return Priority::focus;
    if (hintIs(record, {Kind::centre, Kind::firstMaster, Kind::focus})) return Priority::focus;
    if (hintIs(record, {Kind::ambient})) return Priority::ambient;
    if (record.bundleID && AmbientApps::bundles().count(*record.bundleID)) return Priority::ambient;
    if (AmbientApps::names().count(record.appName)) return Priority::ambient;
    return Priority::normal;
}

void DeskPlacement::insertIntoLayout(WindowID id) {
    DisplayState* shown = wm.display(id);
    auto it = wm.windows.find(id);
    if (!shown || it == wm.windows.end()) return;
    const Managed& record = it->second;
    // A float holds no leaf; tiling one clears its flag first.
    if (record.floating) return;
    if (record.workspace < 0 || record.workspace >= DisplayState::workspaceCount) return;
    WorkspaceState& space = *shown->spaces[size_t(record.workspace)];
    // Inserting twice would give the window two leaves.
    if (space.tree.contains(id)) return;
    MasterCenterLayout& master = space.master;
    master.resetWeight(id);
    const std::optional<CGSize> minimumSize = wm.sizes->minimum(id);
    const Priority rank = priority(record);
    const Gaps gaps = wm.scaledGaps();
    const Rect area = shown->tilingArea();

    if (hintIs(record, {Kind::firstMaster})) {
        space.tree.insertFirst(id);
        if (!master.centre.empty()) master.centre.insert(id);
        Log::info(fmt::format("→ first master: #{} (rule)", id));
        return;
    }

    if (space.layoutKind == LayoutKind::masterCenter) {
        if (rank == Priority::focus) Log::info(fmt::format("→ centre: #{} (focus)", id));
        const double now = wm.loop().now();
        std::erase_if(leftCentre, [now](const auto& entry) { return now - entry.second >= kCentreMemory; });
        std::optional<double> leftAgo;
        if (auto left = leftCentre.find(id); left != leftCentre.end()) {
            leftAgo = now - left->second;
            leftCentre.erase(left);
        }
        const std::vector<WindowID> order = space.tree.ids();
        bool centre = false;
        if (leftAgo) {
            Log::info(fmt::format("→ centre: #{} (pinned before it left {} s ago)", id, int64_t(*leftAgo)));
            centre = true;
        } else if (rank == Priority::focus) {
            centre = true;
        } else if (rank == Priority::ambient) {
            Log::info(fmt::format("→ side: #{} (ambient)", id));
        } else if (master.newWindowGoesToCentre(order)) {
            Log::info(fmt::format("→ centre: #{} (side stacks full)", id));
            centre = true;
        } else if (auto sideHeight = minimumSize && minimumSize->height > 0 ? slotHeight(master, order, id, false, area, gaps)
                                                                               : std::nullopt;
                   sideHeight && minimumSize->height > *sideHeight + 1) {
            // Taller than a side slot, it would hang below the tiling area (over the Dock) until the
            // health pass gave up on it: the centre takes it when its slot there is tall enough, and
            // a window no slot seats floats at once.
            const double centreHeight = slotHeight(master, order, id, true, area, gaps).value_or(0);
            if (minimumSize->height > centreHeight + 1) {
                Log::info(fmt::format("\u2299 {} #{} learned min height {} px fits no slot ({} px at the side, {} px in the centre) "
                                      "\u2014 floating",
                                      record.appName, id, int64_t(minimumSize->height), int64_t(*sideHeight),
                                      int64_t(centreHeight)));
                Rect frame{0, 0, minimumSize->width, minimumSize->height};
                if (auto known = wm.knownFrames.find(id); known != wm.knownFrames.end()) frame = known->second;
                frame.h = std::max(frame.h, minimumSize->height);
                Managed& floated = it->second;
                floated.floating = true;
                floated.sizeChecked = true;
                floatCentred(id, frame);
                return;
            }
            Log::info(fmt::format("→ centre: #{} (learned min height {} px won't fit its {} px side slot)", id,
                                  int64_t(minimumSize->height), int64_t(*sideHeight)));
            centre = true;
        } else if (minimumSize && minimumSize->width > 0) {
            const double tileWidth = area.w - 2 * gaps.outer;
            const bool right = master.nextSlaveIsRight(order);
            const double before = tileWidth * (right ? master.rightFrac() : master.leftFrac());
            if (master.accommodate(minimumSize->width + 2 * gaps.inner, tileWidth, order)) {
                const double after = tileWidth * (right ? master.rightFrac() : master.leftFrac());
                if (after - before > 1)
                    Log::info(fmt::format("→ {} column widened {} → {} px for #{} (learned min {})",
                                          right ? "right" : "left", int64_t(before), int64_t(after), id,
                                          int64_t(minimumSize->width)));
            } else {
                Log::info(fmt::format("→ centre: #{} (learned min {} px won't fit even the widest side column)", id,
                                      int64_t(minimumSize->width)));
                centre = true;
            }
        }
        if (centre) {
            if (master.centre.empty()) {
                auto masters = master.masters(order);
                if (!masters.empty()) master.centre.insert(masters.front());
            }
            master.centre.insert(id);
        }
    }

    FrameMap slots;
    if (space.layoutKind == LayoutKind::dwindle && minimumSize)
        slots = space.tree.slotsIfInserted(id, area, gaps);
    else
        slots = space.tree.arrange(area, Gaps{}).frames;
    std::optional<WindowID> near;
    if (wm.focused && record.workspace == shown->current && space.tree.contains(*wm.focused)) near = wm.focused;
    std::optional<double> minW, minH;
    if (minimumSize) {
        minW = minimumSize->width;
        minH = minimumSize->height;
    }
    const bool tall = hintIs(record, {Kind::tall});
    space.tree.insert(id, Placement::chooseTarget(slots, near, minW, minH, tall));
    if (tall) Log::info(fmt::format("→ tall column: #{} (rule)", id));
}

std::optional<WindowID> DeskPlacement::insertionTarget(DisplayState& shown) {
    WorkspaceState& space = shown.currentSpace();
    if (wm.focused && space.tree.contains(*wm.focused)) return wm.focused;
    std::optional<WindowID> largest;
    double largestArea = 0;
    for (const auto& [id, frame] : space.tree.arrange(shown.tilingArea(), Gaps{}).frames) {
        double area = frame.w * frame.h;
        if (!largest || area > largestArea) {
            largest = id;
            largestArea = area;
        }
    }
    return largest;
}

void DeskPlacement::floatCentred(WindowID id, const Rect& frame) {
    auto it = wm.windows.find(id);
    DisplayState* shown = wm.display(id);
    if (it == wm.windows.end() || !it->second.element || !it->second.actor || !shown) return;
    const Managed& record = it->second;
    const CGRect& visible = shown->visible;
    // The floats in sight on this display, which a new one must not bury.
    std::vector<Rect> others;
    for (const auto& [other, float_] : wm.windows)
        if (other != id && float_.floating && float_.display == shown->key &&
            (float_.exempt || float_.workspace == shown->current))
            if (auto known = wm.knownFrames.find(other); known != wm.knownFrames.end()) others.push_back(known->second);
    const Rect placed = Placement::centredFloat(Rect{visible.minX(), visible.minY(), visible.width(), visible.height()},
                                                frame.w, frame.h, others, kFloatCascadeStep);
    const double x = placed.x, y = placed.y, w = placed.w, h = placed.h;
    record.actor->setFrame(id, record.element, CGPoint{x, y}, std::nullopt);
    wm.knownFrames[id] = Rect{x, y, w, h};
    wm.lastWrite[id] = wm.loop().now();
    // Its place keeps clear of the others' title bars only with it above them: every float goes up
    // again in one order, the new one among them where its place puts it.
    FloatRaise::inOrder(wm);
    Log::info(fmt::format("⊙ {} #{} floated to the centre of {} at {},{} {}×{} — raised, an overlay now", record.appName,
                          id, shown->key, int64_t(x), int64_t(y), int64_t(w), int64_t(h)));
}

}  // namespace vorn
