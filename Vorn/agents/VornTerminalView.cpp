/*
 * Answers three Command chords on the terminal's own selection and session while the view is first
 * responder, and hands the rest to the base class.
 */
#include "Vorn/agents/VornTerminalView.h"

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/ui/SystemBeep.h"
#include "Platform/ui/Window.h"

namespace vorn {

bool VornTerminalView::performKeyEquivalent(const Event& e) {
    if (!window() || window()->firstResponder() != this) return TerminalView::performKeyEquivalent(e);
    // Caps Lock, the numeric pad and the function key say nothing about the chord.
    const uint64_t flags = e.modifierFlags & NSEventModifierFlagDeviceIndependentFlagsMask &
                           ~(NSEventModifierFlagCapsLock | NSEventModifierFlagNumericPad | NSEventModifierFlagFunction);
    // An exact match: Command with Shift, Option or Control is a different chord and goes to the
    // base class.
    if (flags != NSEventModifierFlagCommand) return TerminalView::performKeyEquivalent(e);
    const std::string& key = e.charactersIgnoringModifiers;
    if (key == "c") {
        // The chord counts as handled even without a selection, so it travels no further after the
        // beep.
        if (selectionActive()) copy();
        else SystemBeep::play();
        return true;
    }
    if (key == "v") {
        paste();
        return true;
    }
    if (key == "a") {
        selectAll();
        return true;
    }
    return TerminalView::performKeyEquivalent(e);
}

}  // namespace vorn
