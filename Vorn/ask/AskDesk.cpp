/*
 * Connects an ask engine to the desk through three callbacks that look up agents and links and
 * send hails at the moment they are called. They hold the desk core weakly, so an engine that
 * outlives it gets empty lists or a plain message.
 */
#include "Vorn/agents/TermSessions.h"
#include "Vorn/ask/AskDesk.h"

#include <nlohmann/json.hpp>

#include "VornCore/bridge/BridgeAgent.h"
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/agents/AgentPrompts.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/ask/AskEngine.h"
#include "Vorn/agents/LiveAgents.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn::AskDesk {

using Json = nlohmann::json;

std::shared_ptr<AskEngine> makeEngine(DeskCore& wm) {
    auto engine = AskEngine::make(wm.weakCore());
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    engine->agents = [weak] {
        std::vector<std::string> names;
        if (auto w = weak.lock())
            for (const auto& a : deskAgents(*w).holders->agentSide().bridgeAgents()) names.push_back(a.label());
        return names;
    };
    engine->links = [weak](const std::optional<std::string>& agent) {
        auto w = weak.lock();
        return w ? deskAgents(*w).live->linksFor(agent) : std::vector<LinkFinder::Harvested>{};
    };
    engine->dispatch = [weak](const std::string& agent, const std::string& text) {
        auto w = weak.lock();
        if (!w) return std::string("No window manager.");
        CommandResult r = AgentPrompts::prompt(deskAgents(*w).holders->agentSide(), "hail", {agent, text});
        if (r.ok) return "Hailed " + agent + ": \u201c" + text + "\u201d";
        // Parsing without exceptions: a JSON string is shown without its quotes, while other data,
        // valid JSON or not, is shown as it came.
        Json data = Json::parse(r.data, nullptr, false);
        return "Couldn't hail " + agent + ": " + (data.is_string() ? data.get<std::string>() : r.data);
    };
    return engine;
}

}  // namespace vorn::AskDesk
