#pragma once
// The verbs of the desk's reports, arrange and undo, looks, panels, tuning and media: `sessions`,
// `arrange`, `shape`, `undo`, `feedback-review`, `show`, `panel`, `powerup`, `theme`, `plain`,
// `cassette`, `skin`, `profile`, `messages`, `setup`, `ask`, `ring`, `files` and `gestures`. Each runs
// on the desk's window manager; a desk without one answers code 3. Main thread only.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Vorn/base/CommandResult.h"
#include "Vorn/control/DeskControl.h"

namespace vorn::DeskVerbs {

using Words = std::vector<std::string>;
using Handler = std::function<CommandResult(const Words&, WindowManager&)>;

// The handler of one of these verbs; none for any other verb.
const Handler* find(std::string_view verb);
CommandResult run(const Handler& handler, const Words& words, DeskControl& desk);

// The families, each in the file named after it.
CommandResult theme(const Words& words, WindowManager& wm);
CommandResult plain(const Words& words, WindowManager& wm);
CommandResult cassette(const Words& words, WindowManager& wm);
CommandResult skin(const Words& words, WindowManager& wm);
CommandResult profile(const Words& words, WindowManager& wm);
CommandResult messages(const Words& words, WindowManager& wm);
CommandResult setup(const Words& words, WindowManager& wm);
CommandResult ask(const Words& words, WindowManager& wm);
CommandResult ring(const Words& words, WindowManager& wm);
CommandResult files(const Words& words, WindowManager& wm);
CommandResult gestures(const Words& words, WindowManager& wm);

}  // namespace vorn::DeskVerbs
