// Every desk action, whatever triggered it (hot key, leader key, window manager, status menu), ends
// here and runs its window-manager operation.
#include "Vorn/shell/AppDelegate.h"
#include "Vorn/base/Log.h"

namespace vorn {

using Action = Hotkeys::Action;

// Menu entries carry the action's raw value as their tag. Negative tags are dropped before the
// cast, which would turn -1 into 4294967295, and a tag that matches no action does nothing.
void AppDelegate::menuAction(MenuItem& sender) {
    if (sender.tag < 0) return;
    if (auto action = fromRaw<Action>(static_cast<std::uint32_t>(sender.tag))) perform(*action);
}

// Runs one action against the desk. Workspace actions are handled by number range first, the rest
// by the switch; cases that set the rebuild flag have the menu rebuilt once at the end.
void AppDelegate::perform(Action action) {
    Log::info("\u2328 " + std::string(Hotkeys::caseName(action)));
    // Quit needs no desk: before the Accessibility grant it is the only way out besides a signal.
    if (action == Action::quit) {
        if (services_.terminate) services_.terminate();
        return;
    }
    // Without a desk, everything except quit is dropped here, after it has been logged.
    if (!wm) return;
    ShellDesk& d = *wm;
    // Read once, before the operation can move the focus. It may be empty, so the cases that use
    // it check first.
    auto focused = d.focused();
    bool rebuild = false;
    auto raw = static_cast<std::uint32_t>(action);
    // Raw values 101 to 109 map to workspace indexes 0 to 8, so 103 switches to index 2. The
    // enum's numbering must stay contiguous for this to hold.
    if (raw >= 101 && raw <= 109) {
        d.switchWorkspace(static_cast<int>(raw - 101));
        return;
    }
    // The same mapping for moving the focused window: 111 is index 0 and 119 is index 8. With no
    // focused window the action still ends here.
    if (raw >= 111 && raw <= 119) {
        if (focused) d.moveWindow(*focused, static_cast<int>(raw - 111));
        return;
    }
    switch (action) {
        case Action::toggleLayout: d.toggleLayout(); break;
        case Action::retile:
            // The window list is reconciled before the layout is applied, so that the layout works
            // on the current windows.
            d.reconcile();
            d.applyLayout(true);
            break;
        case Action::toggleGaps: d.toggleGaps(); break;
        case Action::toggleChrome: d.toggleChrome(); break;
        case Action::focusNext: d.focus(1); break;
        case Action::focusPrev: d.focus(-1); break;
        case Action::swapNext: d.swap(1); break;
        case Action::swapPrev: d.swap(-1); break;
        case Action::grow: d.resize(0.1); break;
        case Action::shrink: d.resize(-0.1); break;
        case Action::toggleSplit: d.toggleSplit(); break;
        case Action::toggleMouseFocus:
            d.setMouseFocusOn(!d.mouseFocusOn());
            // The state is read back from the desk, so the log shows what took effect rather than
            // what was asked for.
            Log::info(std::string("focus follows mouse: ") + (d.mouseFocusOn() ? "true" : "false"));
            break;
        case Action::nextTheme:
            d.nextTheme();
            rebuild = true;
            break;
        case Action::toggleAlert: d.setAlert(!d.alertOn()); break;
        case Action::toggleExempt: d.toggleExemptFocused(); break;
        case Action::summonFloats: d.summonFloats(); break;
        // Unlike the other video actions, this one is passed on even when no video is present.
        case Action::videoToggle: d.tvKey(); break;
        case Action::videoMute:
            if (d.hasVideo()) d.videoToggleMute();
            break;
        case Action::videoUp:
            if (d.hasVideo()) d.videoAdjustVolume(10);
            break;
        case Action::videoDown:
            if (d.hasVideo()) d.videoAdjustVolume(-10);
            break;
        case Action::videoNext:
            if (d.hasVideo()) d.videoNext();
            break;
        case Action::toggleCentre:
            if (focused) d.setCentre(*focused);
            break;
        case Action::panel1:
            // The panel is taken by its position in the catalogue, so the size is checked first;
            // panel2 needs at least two entries. The menu is rebuilt even if there was nothing to
            // toggle.
            if (!webPanelCatalog.empty()) d.toggleWebPanel(webPanelCatalog[0].name);
            rebuild = true;
            break;
        case Action::panel2:
            if (webPanelCatalog.size() >= 2) d.toggleWebPanel(webPanelCatalog[1].name);
            rebuild = true;
            break;
        case Action::closePanel:
            if (focused) d.closePanel(*focused);
            break;
        case Action::wsNext: d.cycleWorkspace(1); break;
        case Action::wsPrev: d.cycleWorkspace(-1); break;
        case Action::quit: break;  // handled above
        case Action::cycleWallpaper: d.cycleWallpaper(); break;
        case Action::quickSave:
            // quickRecall looks the profile up under this same name, so the two strings must stay
            // equal.
            d.saveTileProfile("QUICK");
            rebuild = true;
            break;
        case Action::quickRecall: d.recallTileProfile("QUICK"); break;
        case Action::leader:
            if (services_.leader) services_.leader();
            break;
        case Action::cheatSheet:
            if (services_.toggleCheatSheet) services_.toggleCheatSheet();
            break;
        case Action::moveLeft:
        // The directions are plain numbers: 0 up, 1 down, 2 left, 3 right. Both actions of each
        // pair run the same move.
        case Action::moveLeft2: d.moveFocused(2); break;
        case Action::moveRight:
        case Action::moveRight2: d.moveFocused(3); break;
        case Action::moveUp:
        case Action::moveUp2: d.moveFocused(0); break;
        case Action::moveDown:
        case Action::moveDown2: d.moveFocused(1); break;
        case Action::find: d.showFind(); break;
        case Action::bridge:
            d.toggleBridge();
            rebuild = true;
            break;
        case Action::multiTerm:
            d.toggleLink();
            rebuild = true;
            break;
        case Action::layoutPicker: d.openLayoutPicker(); break;
        case Action::messages:
            d.toggleMessages();
            rebuild = true;
            break;
        case Action::ring: d.ringPress(); break;
        default: break;  // ws and mv handled above
    }
    // Comes after the operation so that the menu is built from the new state.
    if (rebuild) rebuildMenu();
}

}  // namespace vorn
