/*
 * Filters an environment map by variable name; laneSet starts from terminalSet's result, so a name
 * dropped there is missing from both.
 */
#include "VornCore/agents/HolderEnvironment.h"

namespace vorn::HolderEnvironment {

std::map<std::string, std::string> terminalSet(std::map<std::string, std::string> environment) {
    // erase returns the following iterator, so the loop advances by hand, and `name` must not be
    // read once its entry is erased.
    for (auto it = environment.begin(); it != environment.end();) {
        const std::string& name = it->first;
        // VORN_SESSIONS_DIR would move the holder's files where the application never looks.
        if (name == "CLAUDECODE" || name == "CLAUDE_PID" || name == "CLAUDE_EFFORT" || name.rfind("CLAUDE_CODE_", 0) == 0 ||
            name == "VORN_SESSIONS_DIR")
            it = environment.erase(it);
        else
            ++it;
    }
    return environment;
}

std::map<std::string, std::string> laneSet(std::map<std::string, std::string> environment) {
    auto out = terminalSet(std::move(environment));
    out.erase("AI_AGENT");
    return out;
}

}  // namespace vorn::HolderEnvironment
