#pragma once
// Which tabs the agent tile reopens with after a restart: the saved agent tabs whose agents still
// run, the saved structured lanes whose holders still live, the agent the tile opens with, and the
// tab brought to the front.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn::TabsRestore {

struct Saved {
    std::vector<int64_t> pids;       // tabs without a lane, in tab order
    std::vector<std::string> lanes;  // lane holder ids, in tab order
    std::string current;             // "lane:<id>", "pid:<pid>" or ""
};

struct Plan {
    int64_t opening = 0;                                     // the agent the tile opens with
    std::vector<std::pair<std::string, std::string>> lanes;  // live saved lanes (id, crew), saved order
    std::vector<int64_t> restored;                           // live saved agents, saved order
    // The tab in front: a lane (id and crew) or an agent's pid.
    std::optional<std::pair<std::string, std::string>> frontLane;
    int64_t frontPid = 0;
};

// None when there is no live agent at all: nothing is restored. `liveLanes` are (id, crew);
// `board` the live agents' pids in board order; `laneAgents` the agent pids of the live saved lanes.
std::optional<Plan> plan(const Saved& saved, const std::vector<std::pair<std::string, std::string>>& liveLanes,
                         const std::vector<int64_t>& board, const std::set<int64_t>& laneAgents);

}  // namespace vorn::TabsRestore
