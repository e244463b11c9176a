/*
 * Decides who owns a press by walking the window list from front to back until one window settles
 * it. The three walks share the tests for visibility, menu band and screen coverage but answer
 * different questions, so the same window can end one and be passed over in another. Nothing is
 * kept between calls: notes and the idle-overlay flag go back in the result, and the caller hands
 * the flag in again. The list must be ordered front to back, since the first decisive window wins.
 */
#include "VornCore/windows/BarTapRules.h"

#include <fmt/format.h>

#include "VornCore/layout/OverlayClick.h"

namespace vorn::BarTapRules {

namespace {

constexpr uint64_t kModifiers = shiftFlag | controlFlag | optionFlag | commandFlag;

// A window without bounds cannot be placed and is passed over; one without an alpha counts as
// visible.
bool usable(const ListedWindow& w, Point p) {
    return w.bounds && !(w.alpha && *w.alpha <= 0.01) && w.bounds->contains(p);
}

bool inBand(int64_t layer, const Facts& facts) { return layer >= 1 && layer <= facts.menuBandTop; }

long whole(double v) { return long(v); }

}  // namespace

// Both sides are masked, so stray bits in either do not matter. Shift does: added to the default
// set, it makes the press no hyper press.
bool isHyperPress(uint64_t flags, uint64_t hyper) { return (flags & kModifiers) == (hyper & kModifiers); }

bool coversScreen(Point p, double w, double h, const std::vector<Rect>& screens) {
    if (screens.empty()) return false;
    const Rect* screen = &screens.front();
    for (const Rect& s : screens)
        if (s.contains(p)) {
            screen = &s;
            break;
        }
    // Only areas are compared, not positions. On a 1920 × 1080 screen the limit is 1,969,920, so
    // 1920 × 1040 (1,996,800) covers it and 1920 × 1000 (1,920,000) does not.
    return w * h >= 0.95 * screen->w * screen->h;
}

bool menuOwns(const std::vector<ListedWindow>& list, Point p, const Facts& facts) {
    for (const ListedWindow& w : list) {
        if (!usable(w, p)) continue;
        int64_t layer = w.layer.value_or(0);
        if (layer == 0) return false;
        // Levels below 0 or above the band do not decide here; the walk looks behind them.
        if (!inBand(layer, facts)) continue;
        if (!coversScreen(p, w.bounds->w, w.bounds->h, facts.screens)) return true;
        std::string owner = w.owner.value_or("?");
        // A backdrop spans the screen without owning it, so only an island at the point counts.
        // The walk ends here either way, and without a callback the answer is false.
        if (OverlayClick::isBackdrop(owner)) return facts.island ? facts.island(owner, p).first : false;
        // A covering window that is neither frontmost nor met by a live capture is idle, and the
        // walk goes on behind it.
        if ((facts.frontmostPid && *facts.frontmostPid == w.pid) || facts.captureLive) return true;
    }
    return false;
}

bool windowOverBar(const std::vector<ListedWindow>& list, Point p, int64_t myPid, const std::set<uint32_t>& tiles) {
    for (const ListedWindow& w : list) {
        if (!usable(w, p) || w.layer.value_or(0) != 0) continue;
        // Tiles are known by window number, so a window without one is never a tile: ours is
        // looked past, another process's wins the press.
        const bool tile = w.number && tiles.count(*w.number);
        if (w.pid == myPid && !tile) continue;
        return !tile;
    }
    return false;
}

Topmost ourWindowTopmost(const std::vector<ListedWindow>& list, Point p, const Facts& facts,
                         bool overlayReportedIdle) {
    Topmost out;
    out.overlayReportedIdle = overlayReportedIdle;
    const long x = whole(p.x), y = whole(p.y);
    for (const ListedWindow& w : list) {
        if (!usable(w, p)) continue;
        const std::string owner = w.owner.value_or("?");
        const bool frontmost = facts.frontmostPid && *facts.frontmostPid == w.pid;
        // A window with no level is treated as an ordinary one, and the first of these ends the
        // walk for us or for its owner.
        if (!w.layer || *w.layer < 1) {
            if (w.pid == facts.myPid) {
                out.ours = true;
                return out;
            }
            out.decider = fmt::format("{} (pid {}, level {})", owner, w.pid, w.layer.value_or(0));
            out.deciderIsOverlay = false;
            return out;
        }
        const int64_t layer = *w.layer;
        const bool covering = coversScreen(p, w.bounds->w, w.bounds->h, facts.screens);
        if (!inBand(layer, facts)) {
            // Above the band, only another process's covering window can take the press, and only
            // while it is frontmost or a capture is live. Others leave a note keyed by owner and
            // level, so the same owner at a second level gets its own.
            if (w.pid != facts.myPid && covering && (frontmost || facts.captureLive)) {
                out.decider = fmt::format("{} live full-screen overlay (level {})", owner, layer);
                out.deciderIsOverlay = true;
                out.handoffs.push_back(fmt::format("bar tap: press at {},{} handed to {} — its level-{} full-screen "
                                                   "overlay is LIVE (owner frontmost): it owns the pointer",
                                                   x, y, owner, layer));
                return out;
            }
            out.onceNotes.emplace_back(fmt::format("{}@{}", owner, layer),
                                       fmt::format("bar tap: {} has a click-through overlay at level {} — ignoring "
                                                   "it, chrome clicks still ours",
                                                   owner, layer));
            continue;
        }
        // A small window in the band is a menu or panel: the walk stops with ours false and no
        // decider named.
        if (!covering) return out;
        if (!OverlayClick::isBackdrop(owner)) {
            if (frontmost || facts.captureLive) {
                int onScreen = 0;
                // Counts the owner's windows anywhere in the list, not just at the point; the
                // number serves the note alone.
                for (const ListedWindow& o : list)
                    if (o.pid == w.pid) ++onScreen;
                out.decider = fmt::format("{} full-screen overlay (level {})", owner, layer);
                out.deciderIsOverlay = true;
                out.handoffs.push_back(fmt::format(
                    "bar tap: press at {},{} handed to {} — its FULL-SCREEN window at level {} is a capture overlay "
                    "that owns the pointer [diag: frontmost={} ({}) ownerWindowsOnScreen={} win=#{}]",
                    x, y, owner, layer, facts.frontmostName.value_or("?"), frontmost ? "IS owner" : "not owner",
                    onScreen, w.number.value_or(0)));
                return out;
            }
            // The flag is set with the first note, so further idle overlays in this walk stay
            // quiet, as do later walks that are given it.
            if (!out.overlayReportedIdle) {
                out.overlayReportedIdle = true;
                out.handoffs.push_back(fmt::format("bar tap: {} overlay #{} is idle (no capture chord, not frontmost) "
                                                   "— clicks stay with Vorn",
                                                   owner, w.number.value_or(0)));
            }
            continue;
        }
        auto island = facts.island ? facts.island(owner, p) : std::pair<bool, std::string>{false, ""};
        // The detail is stored even when no island was found, so it does not by itself mean a
        // banner was hit.
        if (owner == "Notification Center") out.islandDetail = island.second;
        if (island.first) {
            out.decider = fmt::format("{} island (a banner) on its level-{} sheet", owner, layer);
            out.deciderIsOverlay = true;
            out.handoffs.push_back(fmt::format("bar tap: press at {},{} handed to {} — an island on its level-{} "
                                               "sheet ({})",
                                               x, y, owner, layer, island.second));
            return out;
        }
        // This records the Dock's sheet without ending the walk, so the flag can be set whoever
        // wins the press behind it.
        if (owner == "Dock" && layer == facts.dockLevel) out.dockRevealed = true;
        out.onceNotes.emplace_back(fmt::format("backdrop:{}@{}", owner, layer),
                                   fmt::format("bar tap: {} has a FULL-SCREEN window at level {} — a backdrop, not a "
                                               "menu; chrome clicks stay ours",
                                               owner, layer));
    }
    // No window settled the press: ours stays false and decider empty, though notes gathered on
    // the way are still returned.
    return out;
}

}  // namespace vorn::BarTapRules
