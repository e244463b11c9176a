#pragma once
// A structured agent session: a lane holder started for an agent kind and tabbed in the agent tile
// once it serves. A component of the terminal sessions (Vorn/agents/TermSessions.h). Main thread only.
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class TermSessions;

class StructuredStart {
public:
    explicit StructuredStart(TermSessions& sessions) : sessions(sessions) {}
    StructuredStart(const StructuredStart&) = delete;
    StructuredStart& operator=(const StructuredStart&) = delete;

    // Starts the holder under a crew name no session uses yet (the project's, or `crew`) and watches
    // for its socket; the new session's id, none when it could not start (flashed).
    std::optional<std::string> start(const std::string& cwd, const std::string& agent,
                                     const std::optional<std::string>& crew,
                                     const std::vector<std::string>& claudeArgs,
                                     const std::optional<std::string>& greet);

private:
    TermSessions& sessions;
};

}  // namespace vorn
