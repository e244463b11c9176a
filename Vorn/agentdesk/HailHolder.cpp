// Typing into a holder session and ending one: a structured lane is spoken to over its socket (the
// agent tile's open lane, else a one-shot connection), a terminal session through its tile.
#include <nlohmann/json.hpp>

#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/agents/SessionIds.h"

namespace vorn {

namespace {

// The body on the agent tile's open lane for the holder, else on a one-shot connection (dropped
// when nothing listens).
void onLane(DeskAgents& side, const std::string& id, const std::function<void(LaneLink&)>& body) {
    if (LinkTile* tile = side.holders->linkTile())
        if (auto open = tile->lane(id); open && open->connected && !open->closed) return body(*open);
    (void)LaneLink::oneShot(id, body);
}

}  // namespace

void TermSessions::hailHolder(const std::string& id, const std::string& text) {
    if (!SessionIds::isHolderId(id)) return;
    if (LaneLink::isLane(id)) {
        return onLane(side, id, [text](LaneLink& lane) {
            if (text == "/exit") lane.send(nlohmann::json{{"op", "kill"}});
            else lane.say(text);
        });
    }
    if (auto tile = holderTile(id)) tile->hail(text);
}

void TermSessions::endHolder(const std::string& id) {
    if (!SessionIds::isHolderId(id)) return;
    if (LaneLink::isLane(id)) return onLane(side, id, [](LaneLink& lane) { lane.send(nlohmann::json{{"op", "kill"}}); });
    if (auto tile = holderTile(id)) tile->kill();
}

}  // namespace vorn
