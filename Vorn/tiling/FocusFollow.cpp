// Following focus: a tile of a hidden workspace that the user brought forward (from the Dock, the
// application switcher, a notification) pulls its display's view to that workspace, unless the
// view just changed, the status menu is open, another application came forward meanwhile or the
// application's focus has moved to another of its windows.
#include <fmt/format.h>

#include "Platform/desk/NSWorkspace.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/FocusFollow.h"

namespace vorn {
namespace {

constexpr double kFollowDelay = 0.15;

}  // namespace

std::optional<FocusFollow::Followable> FocusFollow::followable(WindowID id) {
    if (desk.restoring || desk.dormant) return std::nullopt;
    auto it = desk.windows.find(id);
    // An exempt window is on every workspace of its display: bringing it forward never switches.
    if (it == desk.windows.end() || it->second.away || it->second.exempt) return std::nullopt;
    Managed& window = it->second;
    auto d = desk.displays.find(window.display);
    if (d == desk.displays.end()) return std::nullopt;
    DisplayState* display = d->second.get();
    if (desk.activeDisplay() != display) return std::nullopt;
    if (window.workspace == display->current || window.workspace < 0 || window.workspace >= int(display->spaces.size()))
        return std::nullopt;
    if (menuOpen) {
        Log::info(fmt::format("follow: {} #{} came forward under the VORN menu — staying on workspace {}",
                              window.appName, id, display->current + 1));
        return std::nullopt;
    }
    if (desk.loop().now() <= quietUntil) return std::nullopt;
    return Followable{&window, display};
}

void FocusFollow::follow(WindowID id) {
    if (!followable(id)) return;
    std::weak_ptr<DeskCore> weak = desk.weakCore();
    desk.loop().after(kFollowDelay, [weak, id] {
        auto self = weak.lock();
        if (!self) return;
        auto followed = self->workspaces->follow.followable(id);
        if (!followed) return;
        auto front = NSWorkspace::shared().frontmostApplication();
        if (!front || front->processIdentifier != followed->window->pid) return;
        // The window noted when the application came forward may be the one it focused last, not
        // the one the user clicked or the one it just opened: follow only the window the
        // application says has the focus now.
        self->readFocusedWindow(followed->window->pid, [weak, id](std::optional<WindowID> now) {
            auto self = weak.lock();
            if (!self || now != id) return;
            auto followed = self->workspaces->follow.followable(id);
            if (!followed) return;
            auto front = NSWorkspace::shared().frontmostApplication();
            if (!front || front->processIdentifier != followed->window->pid) return;
            const int workspace = followed->window->workspace;
            Log::info(fmt::format("follow: {} #{} came forward → workspace {}", followed->window->appName, id, workspace + 1));
            self->workspaces->switcher.show(workspace);
            self->focusWindow(id, true);
        });
    });
}

}  // namespace vorn
