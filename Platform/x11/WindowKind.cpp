/*
 * Maps EWMH atom names to what the manager does with a window, and state names to flags and back.
 * Both work on plain strings, so the caller turns atoms into names first and back again after.
 * Classification starts from a managed, tiled standard window and changes only what the first
 * recognised type calls for; the transient flag matters only for a normal type or when no type is
 * recognised.
 */
#include "Platform/x11/WindowKind.h"

namespace vorn::x11 {

// Each recognised type returns at once, while an unknown name falls through to the next one: an
// unknown type followed by DOCK and NORMAL gives a dock.
WindowKind WindowKind::classify(const std::vector<std::string>& types, bool transient) {
    WindowKind k;
    for (const std::string& t : types) {
        if (t == "_NET_WM_WINDOW_TYPE_NORMAL") {
            // A transient window becomes a dialog even if it calls itself normal, so it floats.
            if (transient) {
                k.subrole = "AXDialog";
                k.floats = true;
            }
            return k;
        }
        if (t == "_NET_WM_WINDOW_TYPE_DIALOG") {
            k.subrole = "AXDialog";
            k.floats = true;
            return k;
        }
        // Pop-ups that a client maps without overriding the manager (menus, tooltips, a combo box's list,
        // a drag's picture) float where they ask, as palettes and toolbars do.
        if (t == "_NET_WM_WINDOW_TYPE_UTILITY" || t == "_NET_WM_WINDOW_TYPE_TOOLBAR" || t == "_NET_WM_WINDOW_TYPE_MENU" ||
            t == "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU" || t == "_NET_WM_WINDOW_TYPE_POPUP_MENU" ||
            t == "_NET_WM_WINDOW_TYPE_TOOLTIP" || t == "_NET_WM_WINDOW_TYPE_COMBO" || t == "_NET_WM_WINDOW_TYPE_DND") {
            k.subrole = "AXFloatingWindow";
            k.floats = true;
            return k;
        }
        if (t == "_NET_WM_WINDOW_TYPE_NOTIFICATION" || t == "_NET_WM_WINDOW_TYPE_SPLASH") {
            k.subrole = "AXSystemDialog";
            k.floats = true;
            return k;
        }
        if (t == "_NET_WM_WINDOW_TYPE_DOCK") {
            k.managed = false;
            k.dock = true;
            k.subrole.clear();
            return k;
        }
        if (t == "_NET_WM_WINDOW_TYPE_DESKTOP") {
            // Unmanaged like a dock, but `dock` stays false, which is how callers can tell the two
            // apart.
            k.managed = false;
            k.subrole.clear();
            return k;
        }
    }
    // No known type: a transient window is a dialog, any other a normal window (EWMH).
    if (transient) {
        k.subrole = "AXDialog";
        k.floats = true;
    }
    return k;
}

// These names repeat the literals in classify() by hand, so a type added there must be added here
// too. The list is built on the first call and the reference stays valid afterwards.
const std::vector<const char*>& WindowKind::knownTypes() {
    static const std::vector<const char*> types = {
        "_NET_WM_WINDOW_TYPE_NORMAL",   "_NET_WM_WINDOW_TYPE_DIALOG",        "_NET_WM_WINDOW_TYPE_UTILITY",
        "_NET_WM_WINDOW_TYPE_TOOLBAR",  "_NET_WM_WINDOW_TYPE_MENU",          "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
        "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",     "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_WINDOW_TYPE_DND",      "_NET_WM_WINDOW_TYPE_NOTIFICATION",  "_NET_WM_WINDOW_TYPE_SPLASH",
        "_NET_WM_WINDOW_TYPE_DOCK",     "_NET_WM_WINDOW_TYPE_DESKTOP",
    };
    return types;
}

// Each name only sets its own flag, so order and duplicates make no difference, and a name that is
// missing leaves its flag false.
NetWmState NetWmState::fromNames(const std::vector<std::string>& names) {
    NetWmState s;
    for (const std::string& n : names) {
        if (n == "_NET_WM_STATE_FULLSCREEN") s.fullScreen = true;
        else if (n == "_NET_WM_STATE_HIDDEN") s.hidden = true;
        else if (n == "_NET_WM_STATE_MODAL") s.modal = true;
        else if (n == "_NET_WM_STATE_ABOVE") s.above = true;
        else if (n == "_NET_WM_STATE_DEMANDS_ATTENTION") s.demandsAttention = true;
    }
    return s;
}

// Reading this list back with fromNames() gives the same flags except `focused`. State names that
// have no flag here are not remembered, so replacing a client's property with this list drops
// them.
std::vector<std::string> NetWmState::names() const {
    std::vector<std::string> out;
    if (fullScreen) out.push_back("_NET_WM_STATE_FULLSCREEN");
    if (hidden) out.push_back("_NET_WM_STATE_HIDDEN");
    if (modal) out.push_back("_NET_WM_STATE_MODAL");
    if (above) out.push_back("_NET_WM_STATE_ABOVE");
    if (demandsAttention) out.push_back("_NET_WM_STATE_DEMANDS_ATTENTION");
    if (focused) out.push_back("_NET_WM_STATE_FOCUSED");
    return out;
}

}  // namespace vorn::x11
