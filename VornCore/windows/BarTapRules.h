#pragma once
// The bar event tap's decisions over one press: whether its modifiers make it a hyper press, whether
// a menu, popover or panel owns the point, and whether the front-most window at the point is one of
// ours or who else won it (with the notes the tap logs about overlays). Pure: the window list, the
// screens and the Accessibility answers come in as values and callbacks.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "VornCore/geometry/Rect.h"
#include "VornCore/windows/ListedWindow.h"

namespace vorn::BarTapRules {

// Modifier flag bits of an event (Core Graphics' values).
inline constexpr uint64_t shiftFlag = 0x00020000;
inline constexpr uint64_t controlFlag = 0x00040000;
inline constexpr uint64_t optionFlag = 0x00080000;
inline constexpr uint64_t commandFlag = 0x00100000;
// Control, option and command: the hyper set while no hot-key registry gives another.
inline constexpr uint64_t defaultHyper = controlFlag | optionFlag | commandFlag;

// The press's shift, control, option and command flags equal the hyper set exactly; caps lock,
// function and numeric-pad flags do not count.
bool isHyperPress(uint64_t flags, uint64_t hyper = defaultHyper);

// Whether a window of `w` × `h` covers at least 95 % of the screen holding `p` (the first of
// `screens` that holds it, else the first); false with no screen. Screens in desk coordinates.
bool coversScreen(Point p, double w, double h, const std::vector<Rect>& screens);

struct Facts {
    int64_t myPid = 0;
    std::optional<int64_t> frontmostPid;
    std::optional<std::string> frontmostName;
    bool captureLive = false;
    int64_t menuBandTop = 101;  // the pop-up menu level: the band is 1 … this
    int64_t dockLevel = 20;
    std::vector<Rect> screens;  // desk coordinates, screen-list order
    // A banner (island) of a backdrop owner at the point, with its detail text; asked only for
    // backdrop owners.
    std::function<std::pair<bool, std::string>(const std::string& owner, Point p)> island;
};

// A menu, popover or panel (or a live full-screen overlay) owns the point: asked for a press that
// hit a bar. An ordinary window in front answers false.
bool menuOwns(const std::vector<ListedWindow>& list, Point p, const Facts& facts);

// A window that is not a tile lies in front at the point (a float, a dialog, a window the manager
// does not tile): the press is that window's, not the resize bar's behind it. The front-most
// ordinary (layer 0) window holding the point decides; this process's windows other than its
// tiles (the chrome, which lets presses through) are looked past. No window there: false.
bool windowOverBar(const std::vector<ListedWindow>& list, Point p, int64_t myPid, const std::set<uint32_t>& tiles);

struct Topmost {
    bool ours = false;
    std::optional<std::string> decider;  // set when another window won the press
    bool deciderIsOverlay = false;
    // Hand-off notes, in order (the caller throttles them).
    std::vector<std::string> handoffs;
    // Notes logged once per key for the life of the process: (key, text).
    std::vector<std::pair<std::string, std::string>> onceNotes;
    bool overlayReportedIdle = false;  // the idle-overlay state after the walk
    bool dockRevealed = false;
    std::optional<std::string> islandDetail;
};

// Whether the front-most window holding the point is ours, judged window by window front to back.
// `overlayReportedIdle`: the idle-overlay note was already given since the last screenshot chord.
Topmost ourWindowTopmost(const std::vector<ListedWindow>& list, Point p, const Facts& facts,
                         bool overlayReportedIdle);

}  // namespace vorn::BarTapRules
