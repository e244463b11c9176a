// Following focus: a tile of a hidden workspace that the user brought forward (from the Dock, the
// application switcher, a notification) pulls its display's view to that workspace, unless the
// view just changed, the status menu is open, another application came forward meanwhile or the
// application's focus has moved to another of its windows.
#include <fmt/format.h>

#include "Platform/desk/NSWorkspace.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {
namespace {

constexpr double kFollowDelay = 0.15;

}  // namespace

std::optional<DeskWorkspaces::Followable> DeskWorkspaces::followable(WindowID id) {
    if (wm.restoring || wm.dormant) return std::nullopt;
    auto it = wm.windows.find(id);
    // An exempt window is on every workspace of its display: bringing it forward never switches.
    if (it == wm.windows.end() || it->second.away || it->second.exempt) return std::nullopt;
    Managed& window = it->second;
    auto d = wm.displays.find(window.display);
    if (d == wm.displays.end()) return std::nullopt;
    DisplayState* display = d->second.get();
    if (wm.activeDisplay() != display) return std::nullopt;
    if (window.workspace == display->current || window.workspace < 0 || window.workspace >= int(display->spaces.size()))
        return std::nullopt;
    if (vornMenuOpen) {
        Log::info(fmt::format("follow: {} #{} came forward under the VORN menu — staying on workspace {}",
                              window.appName, id, display->current + 1));
        return std::nullopt;
    }
    if (wm.loop().now() <= followQuietUntil) return std::nullopt;
    return Followable{&window, display};
}

void DeskWorkspaces::followToWorkspace(WindowID id) {
    if (!followable(id)) return;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    wm.loop().after(kFollowDelay, [weak, id] {
        auto self = weak.lock();
        if (!self) return;
        auto follow = self->workspaces->followable(id);
        if (!follow) return;
        auto front = NSWorkspace::shared().frontmostApplication();
        if (!front || front->processIdentifier != follow->window->pid) return;
        // The window noted when the application came forward may be the one it focused last, not
        // the one the user clicked or the one it just opened: follow only the window the
        // application says has the focus now.
        self->readFocusedWindow(follow->window->pid, [weak, id](std::optional<WindowID> now) {
            auto self = weak.lock();
            if (!self || now != id) return;
            auto follow = self->workspaces->followable(id);
            if (!follow) return;
            auto front = NSWorkspace::shared().frontmostApplication();
            if (!front || front->processIdentifier != follow->window->pid) return;
            const int workspace = follow->window->workspace;
            Log::info(fmt::format("follow: {} #{} came forward → workspace {}", follow->window->appName, id, workspace + 1));
            self->workspaces->switchWorkspace(workspace);
            self->focusWindow(id, true);
        });
    });
}

}  // namespace vorn
