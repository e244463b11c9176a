/*
 * Maps an editing command and the field's state to one action through ordered tests. The open
 * slash menu is asked first, so Escape hides it before it can cancel a capture.
 */
#include "VornCore/agenttile/HailKeys.h"

namespace vorn::HailKeys {

Action decide(const Facts& f) {
    const std::string& c = f.command;
    if (f.slashVisible) {
        if (c == "moveUp") return Action::slashUp;
        if (c == "moveDown") return Action::slashDown;
        if (c == "insertTab") return f.slashSelectionValid ? Action::slashComplete : Action::slashHide;
        if (c == "cancelOperation") return Action::slashHide;
        // With "clear" selected, Return on "/cl" completes it; on "/clear" nothing is left to
        // complete, so the rules below decide.
        if (c == "insertNewline" && f.slashSelectionValid && f.trimmedText != "/" + f.slashSelected)
            return Action::slashComplete;
        // Any other Return hides the menu and goes on down the table.
    }
    // Must precede the submit rule, which does not look at Shift.
    if (c == "insertNewline" && f.shift) return Action::lineBreak;
    if (c == "insertTab" && f.fieldEmpty && f.hasGhost) return Action::takeGhost;
    if (c == "cancelOperation" && f.listening) return Action::cancelVoice;
    if (c == "cancelOperation") return Action::escape;
    if (c == "moveUp" && f.fieldEmpty && f.recallable) return Action::recall;
    if (c == "insertNewline" && f.currentValid) return Action::submit;
    return Action::pass;
}

int up(int sel, int count) {
    if (count <= 0) return 0;
    // With five rows, 0 goes to 4; a negative selection also lands on the last row.
    return sel <= 0 ? count - 1 : sel - 1;
}

int down(int sel, int count) {
    if (count <= 0) return 0;
    return sel >= count - 1 ? 0 : sel + 1;
}

}  // namespace vorn::HailKeys
