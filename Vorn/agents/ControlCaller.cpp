/*
 * Keeps one process-wide caller id, which nested scopes set and put back, and refuses a verb whose
 * caller runs inside the session it targets. holderProcesses reads a session's pids from its
 * record in the form refuseInside takes. The id has no lock, so scopes and reads belong on one
 * thread.
 */
#include "Vorn/agents/ControlCaller.h"

#include <nlohmann/json.hpp>

#include "Platform/system/ProcessTable.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/base/Log.h"
#include "VornCore/agenttile/CallerGuard.h"

namespace vorn::ControlCaller {

namespace {

std::optional<int64_t>& current() {
    static std::optional<int64_t> value;
    return value;
}

}  // namespace

std::optional<int64_t> pid() { return current(); }

// previous_ is filled before the body overwrites the id, so a scope for 20 opened inside one for
// 10 gives 10 back.
Scope::Scope(std::optional<int64_t> pid) : previous_(current()) { current() = pid; }

Scope::~Scope() { current() = previous_; }

std::optional<std::string> refuseInside(const std::vector<int64_t>& processes, const std::string& verb) {
    auto caller = pid();
    if (!caller || processes.empty()) return std::nullopt;
    if (!CallerGuard::insideTab(*caller, processes, ProcessTable::snapshot())) return std::nullopt;
    Log::warn("socket: " + verb + " from pid " + std::to_string(*caller) + " refused \u2014 it runs inside the session it targets");
    return CallerGuard::refusal(verb);
}

std::vector<int64_t> holderProcesses(const std::string& id) {
    std::vector<int64_t> out;
    auto record = LaneLink::record(id);
    if (!record) return out;
    for (const char* key : {"pid", "agent_pid"})
        if (auto v = record->find(key); v != record->end() && v->is_number_integer() && v->get<int64_t>() > 1)
            out.push_back(v->get<int64_t>());
    return out;
}

}  // namespace vorn::ControlCaller
