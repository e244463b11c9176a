#pragma once
// Ends one running agent session the polite way: types "/exit" where the agent lives, watches its
// process for ten seconds (answering the agent's exit menu meanwhile), and forces it to end only when
// a person agrees. Then it tidies up (closes the tab, or ends the holder session) and reports.
// Everything runs on the main loop; `completion` is called exactly once per run.
#include <cstdint>
#include <functional>
#include <string>

#include "VornCore/agents/AgentHost.h"

namespace vorn::SessionEnd {

struct Callbacks {
    std::function<void()> exitMenu;                                     // optional
    std::function<void(const std::string& id, const std::string& text)> hailHolder;
    std::function<void(const std::string& id)> endHolder;
    std::function<void(const std::string& text)> status;
    std::function<void(bool ended)> completion;
};

// The question a person answers before an agent is ended: true to go on ("End Session"). An agent
// whose host cannot be driven gets a question with only "OK", and false. `state` is "working",
// "waiting" or "idle"; the first two add a warning line.
bool confirm(const std::string& name, const AgentHost& host, const std::string& state);

// `state` is the caller's last known state word; the run does not act on it. With `ask` false the
// process is never signalled. The process is known by its id and its start time at the run's start,
// so an id that a new process took over meanwhile is neither watched nor signalled.
void run(const std::string& name, int64_t pid, const AgentHost& host, const std::string& state, bool ask,
         Callbacks callbacks);

}  // namespace vorn::SessionEnd
