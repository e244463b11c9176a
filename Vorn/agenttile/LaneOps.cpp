// The command line's operations on a structured tab: say, answer, model, mode and interrupt over its
// lane, answered with the lane's state, its pending question and whether this op was refused.
#include "Vorn/agenttile/LaneOps.h"

#include "Vorn/agenttile/LinkTile.h"

#include <nlohmann/json.hpp>

#include "Vorn/agents/LaneLink.h"
#include "VornCore/agenttile/AnswerRoute.h"
#include "VornCore/agenttile/TabCommands.h"

namespace vorn {

std::tuple<bool, std::string, std::string> LaneOps::laneOp(const std::string& tab, const std::string& op,
                                                          const std::string& value) {
    std::vector<TabCommands::Named> tabs;
    for (const auto& s : tile_.sessions) tabs.push_back({s.name, s.pid, s.lane != nullptr});
    auto j = TabCommands::laneTarget(tabs, tab);
    if (!j) return {false, "no structured tab " + tab, ""};
    tile_.switchTo(int(*j));
    auto laneLink = tile_.sessions[*j].lane;
    // The refusal reported is this op's own, never an earlier one's.
    laneLink->lastRefusal.reset();
    if (op == "say") {
        laneLink->say(value);
    } else if (op == "interrupt") {
        laneLink->send(nlohmann::json{{"op", "interrupt"}});
    } else if (op == "model") {
        laneLink->send(nlohmann::json{{"op", "set_model"}, {"model", value}});
    } else if (op == "mode") {
        laneLink->send(nlohmann::json{{"op", "set_mode"}, {"mode", value}});
    } else if (op == "answer") {
        auto pending = laneLink->stream.pending();
        if (!pending) return {false, tab + " has nothing pending", ""};
        laneLink->answer(pending->requestId.value_or(""), TabCommands::laneAnswer(AnswerRoute::answerList(*pending), value));
    } else {
        return {false, TabCommands::kLaneOps, ""};
    }
    const auto& st = laneLink->stream;
    auto fields = TabCommands::laneFields(tab, st.state(), st.lastSeq(), st.pending(), laneLink->lastRefusal);
    const bool refused = laneLink->lastRefusal.has_value();
    return {!refused, refused ? *laneLink->lastRefusal : "sent", fields.dump()};
}

}  // namespace vorn
