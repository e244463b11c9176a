#pragma once
// The verbs of the desk's reports, arrange and undo, looks, panels, tuning and media: `sessions`,
// `arrange`, `shape`, `undo`, `feedback-review`, `show`, `panel`, `powerup`, `theme`, `plain`,
// `cassette`, `skin`, `profile`, `messages`, `setup`, `ask`, `ring`, `files`, `gestures` and
// `thought`. Each runs on the desk's window manager (`panel` and the conversation verbs on its own
// tiles, DeskTiles), reached through `WindowManagerControl`; a desk without one answers code 3.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Vorn/base/CommandResult.h"
#include "VornCore/control/ShowArguments.h"

namespace vorn {
class DeskCore;
class DeskTiles;
}

namespace vorn::DeskVerbs {

using Words = std::vector<std::string>;

// The families, each in the file named after it.
CommandResult theme(const Words& words, DeskCore& wm);
CommandResult plain(const Words& words, DeskCore& wm);
CommandResult cassette(const Words& words, DeskCore& wm);
CommandResult skin(const Words& words, DeskCore& wm);
CommandResult profile(const Words& words, DeskCore& wm);
CommandResult messages(const Words& words, DeskTiles& tiles);
CommandResult setup(const Words& words, DeskTiles& tiles);
CommandResult ask(const Words& words, DeskTiles& tiles);
CommandResult ring(const Words& words, DeskCore& wm);
CommandResult files(const Words& words, DeskCore& wm);
CommandResult gestures(const Words& words, DeskCore& wm);

// The desk's reports, arrange and undo, panels and the document viewer, on the window manager.
nlohmann::json cliSessions(DeskCore& wm);
CommandResult cliArrange(DeskCore& wm, const Words& words);
CommandResult cliShape(DeskCore& wm, const Words& words);
CommandResult cliUndo(DeskCore& wm);
// The undo snapshot of `arrange`: the whole desk saved as "BEFORE-AGENT" (a failed save removes an
// older one, so that `undo` cannot recall a stale desk), and its recall.
void snapshotBeforeAgent(DeskCore& wm);
enum class UndoOutcome { recalled, nothing, failed };
UndoOutcome recallBeforeAgent(DeskCore& wm);
CommandResult cliFeedbackReview(DeskCore& wm, const Words& words);
CommandResult cliShow(DeskCore& wm, const Words& words);
// Opens a file in the document viewer tile beside the window of one of `anchors` (process ids).
CommandResult showDocument(DeskCore& wm, const std::string& path, const std::vector<int32_t>& anchors,
                           DocPlacement placement);
CommandResult cliPanel(DeskTiles& tiles, const Words& words);
CommandResult cliPowerUp(DeskCore& wm);

}  // namespace vorn::DeskVerbs
