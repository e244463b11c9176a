/*
 * Picks the way input reaches a tab from the tab's facts alone, without sending anything. For
 * prompts, interrupts and Control-C a lane decides first, then read-only, then the host kind. Raw
 * keys go by the remote flag and the host kind instead.
 */
#include "VornCore/agenttile/SendRoute.h"

#include "VornCore/agenttile/TabRules.h"

namespace vorn::SendRoute {

namespace {

// Read-only wins over the connection state. A closed lane gives unconnected and does not fall back
// to the holder or a script.
Route laneRoute(const TabFacts& tab) {
    if (TabRules::readOnly(tab)) return Route::readOnly;
    return tab.laneConnected ? Route::lane : Route::unconnected;
}

}  // namespace

Route hail(const TabFacts& tab) {
    if (tab.hasLane) return laneRoute(tab);
    if (TabRules::readOnly(tab)) return Route::readOnly;
    if (tab.host.kind == AgentHost::Kind::holder) return Route::holder;
    return Route::script;
}

Route interrupt(const TabFacts& tab) {
    if (tab.hasLane) return laneRoute(tab);
    if (TabRules::readOnly(tab)) return Route::readOnly;
    if (tab.host.kind == AgentHost::Kind::holder) return Route::holder;
    // The one result that differs from ctrlC, which returns script here.
    return Route::tellUser;
}

Route ctrlC(const TabFacts& tab) {
    if (tab.hasLane) return laneRoute(tab);
    if (TabRules::readOnly(tab)) return Route::readOnly;
    if (tab.host.kind == AgentHost::Kind::holder) return Route::holder;
    return Route::script;
}

// The lane is not looked at, so a holder tab gets its bytes through the terminal even while its
// lane is open.
Route keys(const TabFacts& tab) {
    if (tab.remote) return Route::readOnly;
    switch (tab.host.kind) {
        case AgentHost::Kind::holder: return Route::holder;
        case AgentHost::Kind::terminal:
        case AgentHost::Kind::iterm:
        case AgentHost::Kind::tmux:
        case AgentHost::Kind::kitty:
        case AgentHost::Kind::wezterm: return Route::script;
        case AgentHost::Kind::other: break;
    }
    return Route::readOnly;
}

}  // namespace vorn::SendRoute
