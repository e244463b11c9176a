// The small desk toggles: the active workspace's layout kind, the gap scale, the chrome, and
// keyboard focus stepping along the active workspace's tiles; and the chrome's power-up, where every
// display's rails and handles light up from the top-left corner of the visible frame and the desk is
// laid out when the wave has passed.
#include <algorithm>

#include "Platform/desk/NSWorkspace.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/HandlesWindow.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {
namespace {

// The wave starts a moment after the call; the layout pass follows once it has passed.
constexpr double kPowerUpStartIn = 0.05;
constexpr double kPowerUpLayoutAfter = 0.9;

}  // namespace

void DeskCore::toggleLayout() {
    DisplayState* display = activeDisplay();
    if (!display) return;
    WorkspaceState& space = display->currentSpace();
    space.layoutKind = space.layoutKind == LayoutKind::dwindle ? LayoutKind::masterCenter : LayoutKind::dwindle;
    Log::info("layout → " + std::string(rawValue(space.layoutKind)) + " on " + display->key);
    applyLayout(*display, true, true);
}

void DeskCore::toggleGaps() {
    cycle(gapScale);
    Log::info("gaps → " + std::string(rawValue(gapScale)));
    applyLayout(true);
}

void DeskCore::toggleChrome() {
    chromeOn = !chromeOn;
    for (const auto& key : displayOrder) {
        auto it = displays.find(key);
        if (it == displays.end()) continue;
        renderChrome(*it->second, true);
        consoleWindows->refreshList(*it->second);
        consoleWindows->setVisible(*it->second, !Theme::plain && chromeOn);
    }
}

void DeskCore::focus(int offset) {
    mouseFocus->lastKeyboardFocusAt = loop_.now();
    DisplayState* display = activeDisplay();
    if (!display) return;
    std::vector<WindowID> candidates;
    for (WindowID id : display->currentSpace().tree.ids()) {
        auto it = windows.find(id);
        if (it == windows.end() || !it->second.away) candidates.push_back(id);
    }
    const int c = int(candidates.size());
    if (c == 0) return;
    int start = -1;
    if (focused)
        if (auto at = std::find(candidates.begin(), candidates.end(), *focused); at != candidates.end())
            start = int(at - candidates.begin());
    const int target = ((start + offset) % c + c) % c;
    focusWindow(candidates[size_t(target)], true);
}

void DeskCore::powerUp(const std::string& reason) {
    if (Theme::cassette) return;
    const double t = loop_.now() + kPowerUpStartIn;
    for (const auto& key : displayOrder) {
        auto it = displays.find(key);
        if (it == displays.end()) continue;
        const CGPoint origin{it->second->visible.minX(), it->second->visible.minY()};
        it->second->rails().powerUp(origin, t);
        it->second->handles().powerUp(origin, t);
    }
    std::weak_ptr<DeskCore> weak = weakCore();
    loop_.after(kPowerUpLayoutAfter, [weak] {
        if (auto self = weak.lock()) self->applyLayout(true);
    });
    std::string line = "power-up (" + reason + ")";
    if (NSWorkspace::shared().accessibilityDisplayShouldReduceMotion()) line += " — Reduce Motion, lit without the wave";
    Log::info(line);
}

}  // namespace vorn
