#pragma once
// Where a prompt, an interrupt, a Control-C or raw key bytes go for a tab: over its lane, typed into
// its holder's terminal, through an AppleScript to Terminal or iTerm2, or nowhere (read-only). A lane
// that is read-only here or not connected takes nothing, and nothing is reported as sent to it.
#include "VornCore/agenttile/TabFacts.h"

namespace vorn::SendRoute {

enum class Route {
    lane,        // the lane client (say / answer / op)
    holder,      // the window manager types into the holder's terminal
    script,      // an AppleScript to Terminal or iTerm2
    readOnly,    // nothing is sent: the tab may not be driven here
    unconnected, // nothing is sent: the lane is not open
    tellUser,    // nothing is sent: the user is told how (interrupting a Terminal tab)
};

// A prompt (sendHail).
Route hail(const TabFacts& tab);
// The second Esc's interrupt.
Route interrupt(const TabFacts& tab);
// Control-C: the same as the interrupt, except that a Terminal or iTerm2 tab gets Esc typed.
Route ctrlC(const TabFacts& tab);
// Raw bytes (sendKeys): a holder (with or without a lane) through its terminal tile, Terminal and
// iTerm2 through a script, anything else nowhere.
Route keys(const TabFacts& tab);

}  // namespace vorn::SendRoute
