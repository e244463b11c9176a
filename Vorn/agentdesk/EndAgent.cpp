// Ending an agent from the board: where it runs, the name and state word the end procedure shows,
// and the agent side's hooks; once it has gone, its tab leaves the agent tile and its ledger
// entry is marked ended cleanly. The exit menu of background work is answered on the way.
#include "Vorn/agentdesk/BridgeBoard.h"
#include "Vorn/agentdesk/LinkDesk.h"
#include "Vorn/agents/AgentHosts.h"
#include "Vorn/agents/SessionEnd.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agents/TerminalLink.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/agents/ScreenPicker.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

std::string stateWord(const std::string& state) {
    if (UnicodeText::upper(state) == "BLOCKED") return "waiting";
    if (state == "WORKING") return "working";
    return "idle";
}

void answerMenu(const std::weak_ptr<DeskAgents>& weak, const AgentHost& host, const std::optional<std::string>& screen) {
    if (!screen) return;
    auto keys = ScreenPicker::stopTasksKeys(*screen);
    if (!keys) return;
    Log::info("end: background-work menu \u2192 Exit and stop tasks");
    if (host.kind == AgentHost::Kind::holder) {
        if (auto w = weak.lock())
            if (auto tile = w->holders->holderTile(host.text)) tile->keys(*keys);
        return;
    }
    TerminalLink::keys(host, *keys, [](std::string) {});
}

}  // namespace

void LinkDesk::stopTasksIfAsked(const AgentHost& host) {
    auto side = side_.lock();
    if (!side) return;
    std::weak_ptr<DeskAgents> weak = side_;
    if (host.kind == AgentHost::Kind::holder) {
        auto tile = side->holders->holderTile(host.text);
        answerMenu(weak, host, tile ? std::optional<std::string>(tile->screenText()) : std::nullopt);
        return;
    }
    if (!host.inTerminalProgram()) return;
    TerminalLink::screen(host, [weak, host](std::string text) { answerMenu(weak, host, text); });
}

void LinkDesk::endAgent(const BridgeAgent& agent, bool ask) {
    auto side = side_.lock();
    if (!side) return;
    const auto pid = static_cast<int32_t>(agent.record.pid);
    const AgentHost host = AgentHosts::find(pid, agent.holderID);
    const std::string name = agent.label();
    const std::string state = stateWord(agent.state());
    // A person says yes first; without one, an agent that cannot be driven is only reported.
    if (ask && !SessionEnd::confirm(name, host, state)) return;
    if (host.kind == AgentHost::Kind::other) {
        side->windows->flash(name + " CAN'T BE ENDED FROM VORN");
        return board->refresh();
    }
    std::weak_ptr<DeskAgents> weak = side_;
    LinkDesk* self = this;
    SessionEnd::Callbacks hooks;
    hooks.exitMenu = [weak, self, host] {
        if (weak.lock()) self->stopTasksIfAsked(host);
    };
    hooks.hailHolder = [weak, self](const std::string& id, const std::string& text) {
        if (weak.lock()) self->hailHolder(id, text);
    };
    hooks.endHolder = [weak](const std::string& id) {
        if (auto w = weak.lock()) w->holders->endHolder(id);
    };
    hooks.status = [weak](const std::string& text) {
        if (auto w = weak.lock()) w->windows->flash(text);
    };
    hooks.completion = [weak, self, pid](bool ended) {
        auto w = weak.lock();
        if (!w) return;
        if (ended) {
            if (self->link)
                for (size_t i = 0; i < self->link->sessions.size(); ++i)
                    if (self->link->sessions[i].pid == pid) {
                        self->link->unlink(static_cast<int>(i));
                        break;
                    }
            w->sessions->ledgerEnded(pid);
        }
        self->board->refresh();
    };
    SessionEnd::run(name, pid, host, state, ask, std::move(hooks));
}

}  // namespace vorn
