#pragma once
// A linked agent session: claude started in a terminal holder off the desk and tabbed in the agent
// tile once its record appears (or, failing that, from the holder itself). A component of the
// terminal sessions (Vorn/agents/TermSessions.h). Main thread only.
#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

class TermSessions;

class LinkedStart {
public:
    explicit LinkedStart(TermSessions& sessions) : sessions(sessions) {}
    LinkedStart(const LinkedStart&) = delete;
    LinkedStart& operator=(const LinkedStart&) = delete;

    // Starts claude (resuming `resume` when given) in a hidden terminal; a session replacing the tab
    // of the agent `replacing` keeps its crew and its place. False when its holder did not start
    // (nothing will be tabbed).
    bool start(const std::string& cwd, const std::optional<std::string>& resume, std::optional<int64_t> replacing,
               const std::optional<std::string>& greet);

private:
    TermSessions& sessions;
};

}  // namespace vorn
