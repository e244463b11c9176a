/*
 * Filters the saved tabs down to those still alive, then picks the opening agent and the front
 * tab. The filtering comes first because both picks read the filtered lists.
 */
#include "VornCore/control/TabsRestore.h"

#include <algorithm>
#include <charconv>

namespace vorn::TabsRestore {

std::optional<Plan> plan(const Saved& saved, const std::vector<std::pair<std::string, std::string>>& liveLanes,
                         const std::vector<int64_t>& board, const std::set<int64_t>& laneAgents) {
    Plan out;
    for (const auto& id : saved.lanes)
        for (const auto& lane : liveLanes)
            if (lane.first == id) {
                out.lanes.push_back(lane);
                break;
            }
    for (int64_t pid : saved.pids)
        if (std::find(board.begin(), board.end(), pid) != board.end()) out.restored.push_back(pid);
    // Without a live agent the plan is dropped even if lanes were found; past this point
    // board.front() is valid.
    if (board.empty()) return std::nullopt;
    const int64_t first = out.restored.empty() ? board.front() : out.restored.front();
    auto notLane = [&](int64_t pid) { return !laneAgents.count(pid); };
    // Prefers a restored agent outside laneAgents, then such an agent from the board, then first.
    // With 7 and 9 restored and 7 in laneAgents, opening is 9 while frontPid starts as 7.
    if (auto r = std::find_if(out.restored.begin(), out.restored.end(), notLane); r != out.restored.end())
        out.opening = *r;
    else if (auto b = std::find_if(board.begin(), board.end(), notLane); b != board.end())
        out.opening = *b;
    else
        out.opening = first;
    out.frontPid = first;
    const std::string& current = saved.current;
    if (current.rfind("lane:", 0) == 0) {
        const std::string id = current.substr(5);
        // If the saved lane is gone, frontLane stays empty and frontPid still names a live agent.
        for (const auto& lane : out.lanes)
            if (lane.first == id) out.frontLane = lane;
    } else if (current.rfind("pid:", 0) == 0) {
        int64_t pid = 0;
        const char* b = current.data() + 4;
        const char* e = current.data() + current.size();
        auto [p, ec] = std::from_chars(b, e, pid);
        // The whole rest must be a number naming a restored agent; "pid:12x" or an ended pid
        // leaves frontPid at first.
        if (ec == std::errc() && p == e && b != e &&
            std::find(out.restored.begin(), out.restored.end(), pid) != out.restored.end())
            out.frontPid = pid;
    }
    return out;
}

}  // namespace vorn::TabsRestore
