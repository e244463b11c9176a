#pragma once
// The prompt field's command table: which of the field's editing commands the agent tile takes and
// what it does with them, the first rule that applies deciding. The caller gathers the facts; the
// table only decides.
#include <optional>
#include <string>

namespace vorn::HailKeys {

enum class Action {
    slashUp,       // menu selection one row up, wrapping
    slashDown,     // one row down, wrapping
    slashComplete, // complete the selected command
    slashHide,     // hide the menu (consumed)
    lineBreak,     // insert a line break
    takeGhost,     // the field becomes the ghost
    cancelVoice,   // cancel the running capture
    escape,        // hailEscape()
    recall,        // the recalled text (consumed)
    submit,        // submitHail()
    pass,          // the field's standard behaviour
};

struct Facts {
    std::string command;               // "insertNewline", "cancelOperation", "moveUp", "moveDown", "insertTab", …
    bool slashVisible = false;
    bool slashSelectionValid = false;
    // The selected command's name (without "/") and the field's text trimmed of spaces and tabs.
    std::string slashSelected;
    std::string trimmedText;
    bool shift = false;
    bool fieldEmpty = false;
    bool hasGhost = false;
    bool listening = false;
    bool recallable = false;  // recallHail() would find text
    bool currentValid = false;
};

Action decide(const Facts& facts);
inline bool consumed(Action a) { return a != Action::pass; }

// Wrapping selection moves of the slash menu.
int up(int sel, int count);
int down(int sel, int count);

}  // namespace vorn::HailKeys
