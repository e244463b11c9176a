/*
 * Converts a screen's AppKit frames once, keeps the results, and derives the tiling area, the Dock
 * strip and the arrangement from them at each call. The constructor depends on its order: frames
 * first, then workspaces and chrome, and the layout kind last, since that needs the tiling area.
 * After refreshGeometry replaces the frames, the next layout call works from the new ones, with no
 * derived value to clear. Laying out again is left to the caller.
 */
#include "Vorn/windows/DisplayState.h"

#include "Platform/desk/DefaultsSuite.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/HandlesWindow.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/FrameConversion.h"
#include "VornCore/windows/DisplayArea.h"

namespace vorn {

DisplayState::DisplayState(const NSScreen& s, std::string k, double primaryHeight,
                           std::shared_ptr<ConsoleWindows> consoles)
    : key(std::move(k)),
      screen(s),
      bounds(deskRectFromAppKit(s.frame, primaryHeight)),
      visible(deskRectFromAppKit(s.visibleFrame, primaryHeight)),
      consoles_(std::move(consoles)) {
    for (auto& space : spaces) space = std::make_shared<WorkspaceState>();
    rails_ = std::make_unique<RailsWindow>(screen, CGPoint{bounds.minX(), bounds.minY()});
    handles_ = std::make_unique<HandlesWindow>(screen, CGPoint{bounds.minX(), bounds.minY()}, key);
    // The console factory receives this display before its construction ends: frames, workspaces,
    // rails and handles exist, but the layout kinds are not chosen yet.
    if (consoles_) console_ = consoles_->make(*this);
    LayoutKind kind = DisplayArea::initialLayoutKind(tilingArea());
    for (auto& space : spaces) space->layoutKind = kind;
}

// Defined here because the header only forward-declares the chrome classes, and unique_ptr needs
// the complete types to delete them.
DisplayState::~DisplayState() = default;

Rect DisplayState::tilingArea() const {
    // Plain wins when both flags are set.
    ThemeLook look = Theme::plain ? ThemeLook::plain : Theme::cassette ? ThemeLook::cassette : ThemeLook::st;
    return DisplayArea::tilingArea(FrameConversion::rect(visible),
                                   DisplayArea::chromeInsets(look, Theme::sideRailWidth, Theme::barHeight));
}

std::optional<Rect> DisplayState::dockPass() const {
    // Orientation and autohide are replaced only by a value of the expected type; a missing suite
    // or key leaves the defaults.
    DisplayArea::DockPrefs prefs;
    if (auto suite = copyDefaultsSuite("com.apple.dock")) {
        if (auto it = suite->find("orientation"); it != suite->end() && it->second.string())
            prefs.orientation = *it->second.string();
        if (auto it = suite->find("autohide"); it != suite->end() && it->second.boolean())
            prefs.autohide = *it->second.boolean();
        if (auto it = suite->find("tilesize"); it != suite->end()) prefs.tileSize = it->second.number();
    }
    return DisplayArea::dockPass(FrameConversion::rect(bounds), FrameConversion::rect(visible), prefs);
}

Arrangement DisplayState::arrange(const Gaps& gaps) {
    WorkspaceState& space = currentSpace();
    // Both kinds take their windows from the tree; masterCenter uses just its ids, so a window
    // must be in the tree to be placed.
    if (space.layoutKind == LayoutKind::masterCenter) return space.master.arrange(space.tree.ids(), tilingArea(), gaps);
    return space.tree.arrange(tilingArea(), gaps);
}

std::set<int> DisplayState::occupied() const {
    std::set<int> out;
    for (int i = 0; i < workspaceCount; ++i)
        if (!spaces[size_t(i)]->tree.isEmpty()) out.insert(i);
    return out;
}

bool DisplayState::refreshGeometry(const NSScreen& now, double primaryHeight) {
    CGRect newBounds = deskRectFromAppKit(now.frame, primaryHeight);
    CGRect newVisible = deskRectFromAppKit(now.visibleFrame, primaryHeight);
    screen = now;
    if (newBounds == bounds && newVisible == visible) return false;
    // Must be computed before bounds is overwritten. A change of the visible frame alone, say its
    // height going from 875 to 805, returns true without placing the chrome again.
    bool moved = newBounds != bounds;
    bounds = newBounds;
    visible = newVisible;
    if (moved) {
        rails_->place(screen, CGPoint{bounds.minX(), bounds.minY()});
        handles_->place(screen, CGPoint{bounds.minX(), bounds.minY()});
    }
    return true;
}

void DisplayState::retire() {
    if (console_) consoles_->retire(*console_);
    rails_->orderOut();
    handles_->orderOut();
    chromeVisible = false;
    handles_->close();
    rails_->close();
}

}  // namespace vorn
