#pragma once
// The `tv` verb (the video tile's status, and its play, toggle, next, pause and mute over the desk) and
// the diagnostics verbs that run on the window manager. Main thread.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Vorn/base/CommandResult.h"
#include "Vorn/control/DeskControl.h"

namespace vorn {
class AIUsageService;
class DeskCore;
class DeskNavigation;
}

namespace vorn::ServiceVerbs {

CommandResult tv(const std::vector<std::string>& words, DeskControl& desk);

// The doctor's report (`socketPath`: where the control socket listens, empty for the usual place),
// the AI usage meters, the learned minimum sizes and the find panel's ranking.
nlohmann::json cliDoctor(DeskCore& wm, const std::string& socketPath);
CommandResult cliAI(AIUsageService* usage, const std::vector<std::string>& words);
CommandResult cliMinimums(DeskCore& wm, const std::vector<std::string>& words);
CommandResult cliFind(DeskNavigation& navigation, const std::vector<std::string>& words);

}  // namespace vorn::ServiceVerbs
