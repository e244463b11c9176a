// Whether a sheet or dialog of the frontmost application holds mouse focus back. The frontmost
// application is read on its actor (a hung one must not stall the main thread at every activation
// and every reconcile pass); the answer is applied on the main thread, the newest request winning.
#include <unistd.h>

#include "Platform/desk/NSWorkspace.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

namespace {


// On the actor: whether the application's focused window is modal; none when it has no focused
// window or the read fails.
std::optional<bool> focusedWindowIsModal(pid_t pid) {
    AXUIElementRef app = AXUIElementCreateApplication(pid);
    AXUIElementSetMessagingTimeout(app, AX::kMessagingTimeout);
    auto window = AX::element(app, "AXFocusedWindow");
    if (!window) return std::nullopt;
    if (!AX::elements(*window, "AXSheets").empty()) return true;
    auto subrole = AX::string(*window, "AXSubrole");
    if (subrole == std::optional<std::string>("AXDialog") || subrole == std::optional<std::string>("AXSystemDialog"))
        return true;
    return AX::boolean(*window, "AXModal").value_or(false);
}

}  // namespace

void MouseFocus::refreshModalState() {
    const uint64_t request = ++modalRequest;
    auto apply = [this, request](std::optional<bool> answer) {
        if (request != modalRequest) return;
        if (!answer) {
            modalPresent = false;  // no focused window: not modal, nothing logged
            return;
        }
        bool modal = *answer;
        if (modal == modalPresent) return;
        modalPresent = modal;
        Log::info(modal ? "focus: modal on screen — mouse focus held" : "focus: modal gone — mouse focus resumed");
    };
    auto front = NSWorkspace::shared().frontmostApplication();
    if (!front || front->processIdentifier == ::getpid()) {
        // No application, or this one: nothing modal, and nothing logged.
        modalPresent = false;
        return;
    }
    pid_t pid = front->processIdentifier;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    wm.actor(pid, front->localizedName.value_or("app"))
        ->read<std::optional<bool>>([pid] { return focusedWindowIsModal(pid); },
                     [weak, apply](std::optional<bool> modal) {
                         if (auto self = weak.lock()) apply(modal);
                     });
}

}  // namespace vorn
