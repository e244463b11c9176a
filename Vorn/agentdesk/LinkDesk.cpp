/*
 * Runs the agent tile and the bridge board for the agent side. The tile is made on demand, wired
 * with callbacks into the holders, the windows and the idea store, and dropped again on close;
 * `link` being null is what closed means throughout. Toggling gathers the live agents and lanes
 * and opens a tab for each, while most other calls pass straight to the tile and do nothing or
 * refuse without one. Callbacks reach the agent side through a weak pointer and the desk through a
 * plain one.
 */
#include "Vorn/agentdesk/LinkDesk.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Window.h"
#include "Vorn/agentdesk/BridgeBoard.h"
#include "Vorn/agents/HolderPrograms.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/bridge/BridgeTile.h"
#include "VornCore/agents/NewSession.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/ask/AskDesk.h"
#include "Vorn/agents/AgentHosts.h"
#include "Vorn/agents/ControlCaller.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/base/Log.h"
#include "Vorn/thoughts/Thoughts.h"
#include "Vorn/agents/LiveAgents.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/agents/SessionIds.h"
#include "VornCore/desk/MoveBlocker.h"
#include "VornCore/agenttile/GhostPrompt.h"
#include "VornCore/agenttile/TabCommands.h"
#include "VornCore/agenttile/TabRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

const std::string kName = "VORN\u00B7DERODADODE";

}  // namespace

// The board gets a copy of `side` before the member takes it by move. Members are initialised in
// the order the class declares them, not the order written here, so `board` has to stay declared
// ahead of `side_`, or it would be handed an emptied pointer.
LinkDesk::LinkDesk(std::weak_ptr<DeskAgents> side)
    : board(std::make_unique<BridgeBoard>(*this, side)), side_(std::move(side)) {}

LinkDesk::~LinkDesk() = default;

bool LinkDesk::bridgeOpen() { return board->open(); }

void LinkDesk::toggleBridge() { board->toggle(); }

std::pair<std::string, std::string> LinkDesk::bridgeViews() { return board->views(); }

void LinkDesk::showBridgeView(const std::optional<std::string>& left, const std::optional<std::string>& right) {
    board->showView(left, right);
}

// Tells whether the text found somewhere to go: false for a malformed id, a terminal session
// without a tile, or a lane that could not be reached.
bool LinkDesk::hailHolder(const std::string& id, const std::string& text) {
    auto side = side_.lock();
    if (!side || !SessionIds::isHolderId(id)) return false;
    if (LaneLink::isLane(id)) {
        auto body = [&](LaneLink& lane) {
            // A lane takes no typed exit command, so "/exit" is sent as the kill operation; other
            // text is said as it stands.
            if (text == "/exit") lane.send(nlohmann::json{{"op", "kill"}});
            else lane.say(text);
        };
        // The tile's own connection is used while it is up; a lane still connecting or already
        // closed goes by a one-shot connection instead.
        if (link)
            if (auto open = link->lane(id); open && open->connected && !open->closed) {
                body(*open);
                return true;
            }
        return LaneLink::oneShot(id, body);
    }
    auto tile = side->holders->holderTile(id);
    if (!tile) return false;
    tile->hail(text);
    return true;
}

// Called once for each new tile, before it is put on the desk. The callbacks are stored in the
// tile, so what they capture must last as long as it does: the desk by plain pointer, the agent
// side weakly.
void LinkDesk::wire(LinkTile& tile) {
    std::weak_ptr<DeskAgents> weakSide = side_;
    // The ideas drawer works the agent side's idea store (made here when it is not yet).
    if (auto side = weakSide.lock()) {
        // This call comes first because it makes the store that the next line hands over.
        side->thoughts();
        tile.thoughts = side->thoughtsStore;
    }
    LinkDesk* self = this;  // the desk outlives its tile: it owns it
    tile.roster = [self] { return self->bridgeAgents(); };
    tile.lostInRestart = [self] { return self->recovery().restart; };
    tile.onResumeLost = [self](const std::vector<std::string>& ids) { self->resumeAllRecovered(ids); };
    tile.onHailHolder = [self](const std::string& id, const std::string& text) { return self->hailHolder(id, text); };
    // Raw keys only make sense for a terminal, so lanes are refused, and false tells the tile
    // nothing was typed.
    tile.onKeysHolder = [weakSide](const std::string& id, const Bytes& bytes) {
        auto side = weakSide.lock();
        if (!side || LaneLink::isLane(id)) return false;
        auto t = side->holders->holderTile(id);
        if (!t) return false;
        t->keys(bytes);
        return true;
    };
    // Only sessions already in `terms` are read, and nothing is returned for others.
    tile.onScreenHolder = [weakSide](const std::string& id) -> std::optional<std::string> {
        auto side = weakSide.lock();
        if (!side) return std::nullopt;
        auto it = side->holders->terms.find(id);
        if (it == side->holders->terms.end()) return std::nullopt;
        return it->second->screenText();
    };
    // The suggestion is worked out from the prompt's text runs, passed as JSON to the parser that
    // also reads probe output.
    tile.onGhostHolder = [weakSide](const std::string& id) -> std::optional<std::string> {
        auto side = weakSide.lock();
        if (!side) return std::nullopt;
        auto it = side->holders->terms.find(id);
        if (it == side->holders->terms.end()) return std::nullopt;
        return GhostPrompt::suggestion(GhostPrompt::runsFromProbeJSON(it->second->promptRuns().dump()));
    };
    tile.onEndHolder = [weakSide](const std::string& id) {
        auto side = weakSide.lock();
        if (!side) return;
        // A lane is ended through its holder, a terminal session through its tile; an id that is
        // neither a lane nor in `terms` is left alone.
        if (LaneLink::isLane(id)) {
            (void)side->holders->endHolderCLI(id);
            return;
        }
        if (auto it = side->holders->terms.find(id); it != side->holders->terms.end()) side->holders->endTerm(*it->second, "ended");
    };
    tile.onEmpty = [self] { self->closeLink(); };
    tile.onEnded = [self](int64_t pid) { self->ledgerEnded(pid); };
    tile.onSessionsChanged = [weakSide] {
        if (auto side = weakSide.lock()) side->holders->saveMulti();
    };
    tile.onNewSession = [self](NewSession kind, const std::string& cwd) { (void)self->newSession(kind, cwd); };
    // Set only when the lane holder program is found, so without it the callback stays empty.
    if (HolderPrograms::laneHolderPath())
        tile.onNewStructured = [self](const std::string& cwd) { self->newStructured(cwd); };
    tile.laneHolder = HolderPrograms::laneHolderPath().has_value();
    // A lane's old tab is forgotten before its successor starts in the same folder, and the new
    // lane does not resume the old one. Other sessions hand over their resume value and old pid to
    // `newLinked`.
    tile.onRestart = [self, weakSide](const LinkTile::RestartRequest& r) {
        if (r.lane) {
            if (self->link) self->link->forget(r.lane->first);
            self->newStructured(r.folder);
            return;
        }
        if (auto side = weakSide.lock()) side->holders->newLinked(r.folder, r.resume, r.pid, std::nullopt);
    };
    tile.onNew = [weakSide](const std::string& folder) {
        if (auto side = weakSide.lock()) side->holders->newLinked(folder, std::nullopt, std::nullopt, std::nullopt);
    };
    tile.onOpenFile = [weakSide](const std::string& path) {
        if (auto side = weakSide.lock())
            side->windows->showDocument(path);
    };
    // The callback holds the window itself, so it can be asked about visibility without going back
    // through the tile.
    auto window = tile.window;
    tile.visibleOnDesk = [window] { return window && window->occlusionVisible(); };
}

// Gives the open tile or makes one; the window and the hiding of terminal tiles are dealt with
// only when it is made. It does not move the desk to the tile, which callers do themselves.
LinkTile& LinkDesk::ensureLink() {
    if (link) return *link;
    link = LinkTile::make();
    wire(*link);
    if (auto side = side_.lock()) {
        side->windows->addTile(link->window, kName);
        // A claude session in a terminal holder shows as a tab here: its terminal tile leaves the desk.
        std::vector<std::string> hide;
        for (const auto& [id, tile] : side->holders->terms) {
            auto record = LaneLink::record(id);
            // Holders recorded as agent lanes are skipped, so they are never hidden here.
            if (record && record->contains("lane") && (*record)["lane"] == "agent") continue;
            // What the session runs, as its tile heard it from the holder, or from the record on disk
            // when the tile has not heard yet. A holder that has not said (its program waits for the
            // tile's size) leaves the tile where it is: taken for a claude session, a shell's tile
            // opened a moment before would leave the desk, and stay off it after a restart.
            const auto& own = tile->record();
            // The tile's own record wins over the one on disk, and either counts only if it names
            // a command. If neither does, `known` is null and the tile stays.
            const nlohmann::json* known = own.is_object() && own.contains("command") ? &own
                                          : record && record->contains("command") ? &*record
                                                                                   : nullptr;
            if (!known || !(*known)["command"].is_array()) continue;
            std::vector<std::string> command;
            for (const auto& w : (*known)["command"])
                if (w.is_string()) command.push_back(w.get<std::string>());
            if (NewSessions::hasDerodadodeTab(command)) hide.push_back(id);
        }
        // The ids are gathered first and hidden after the loop, so whatever `hideTerm` does to
        // `terms` cannot upset the walk over it.
        for (const auto& id : hide) side->holders->hideTerm(id);
    }
    return *link;
}

// `link` is emptied before the tile is closed, so a callback fired by `close()` that asks to close
// again returns at once. The local variable keeps the tile alive until its window is off the desk.
// The stored flag is cleared last, recording the tile as closed.
void LinkDesk::closeLink() {
    if (!link) return;
    auto tile = std::move(link);
    link.reset();
    tile->close();
    if (auto side = side_.lock()) side->windows->removeTile(tile->window->windowNumber());
    tile->window->orderOut();
    UserDefaults::standard().setBool("multi.open", false);
}

// Adds the agent to the tile, making the tile if need be. Without `focus` the desk stays where it
// is, which lets `toggleLink` add many tabs and move only once.
void LinkDesk::openLink(const BridgeAgent& agent, bool focus) {
    LinkTile& tile = ensureLink();
    tile.link(agent, focus);
    if (focus)
        if (auto side = side_.lock()) side->windows->goTo(tile.window->windowNumber());
    Log::info("link: " + agent.label() + " (pid " + std::to_string(agent.record.pid) + ") via " +
              TabRules::hostWord(hostOf(agent)));
}

// Closes an open tile, or opens one with the live agents and lanes. `focus` names the agent to end
// on; when given, the tile opens even if the roster is empty.
void LinkDesk::toggleLink(const std::optional<BridgeAgent>& focus) {
    auto side = side_.lock();
    if (!side) return;
    if (link) {
        closeLink();
        return board->refresh();
    }
    const double t0 = RunLoop::main().now();
    const auto agents = bridgeAgents();
    const double t1 = RunLoop::main().now();
    const auto lanes = side->holders->laneHolders();
    if (agents.empty() && lanes.empty() && !focus) {
        const size_t lost = recovery().restart.size();
        // With nothing alive here, configured remote hosts still justify an empty tile, since
        // sessions can be started for them from it.
        auto hosts = UserDefaults::standard().stringArray("remote.hosts").value_or(std::vector<std::string>{});
        if (!hosts.empty()) {
            ensureLink();
            side->windows->goTo(link->window->windowNumber());
            // The same hosts are joined twice: "a" and "b" become "A / B" for the flash and "a, b"
            // for the log.
            std::string upper, stored;
            for (const auto& h : hosts) {
                upper += (upper.empty() ? "" : " / ") + UnicodeText::upper(h);
                stored += (stored.empty() ? "" : ", ") + h;
            }
            side->windows->flash("NO LIVE AGENTS HERE" + (lost ? " \u00B7 " + std::to_string(lost) + " LOST IN RESTART" : "") +
                              " \u00B7 + FOR " + upper);
            Log::info("link: DERODADODE opened empty \u2014 no live agents here (" + std::to_string(lost) +
                      " lost in restart), lobby " + stored);
            board->refresh();
            return;
        }
        side->windows->flash(lost ? "NO LIVE AGENTS \u00B7 " + std::to_string(lost) + " LOST IN RESTART \u00B7 RESUME ALL ON THE BRIDGE"
                               : "NO LIVE AGENTS");
        // Lost sessions are resumed from the bridge, so the desk goes there if the board has a
        // tile.
        if (board->bridge) side->windows->goTo(board->bridge->window->windowNumber());
        Log::info("link: DERODADODE not opened \u2014 no live agents (" + std::to_string(lost) + " lost in restart)");
        return;
    }
    // The first agent opens the tile; with only lanes or a `focus`, the tile is made empty so the
    // steps below have something to add to.
    if (!agents.empty()) openLink(agents.front(), false);
    else ensureLink();
    // Lanes are linked after the first agent and before the rest, none of them taking the focus.
    for (const auto& [id, crew] : lanes)
        if (link) link->linkLane(id, crew, false);
    // Starts at 1 because the front agent was linked above.
    for (size_t i = 1; i < agents.size(); ++i) openLink(agents[i], false);
    const double t2 = RunLoop::main().now();
    // The focus is settled last, once the tabs are in: the requested agent, else the front agent,
    // else the first tab when there are only lanes.
    if (focus) openLink(*focus, true);
    else if (!agents.empty()) openLink(agents.front(), true);
    else if (link && !link->sessions.empty()) {
        link->switchTo(0);
        side->windows->goTo(link->window->windowNumber());
    }
    board->refresh();
    const double t3 = RunLoop::main().now();
    // The clock counts seconds, hence the factor: 0.012 is logged as 12 ms. The middle figure
    // includes listing the lanes as well as linking the tabs.
    Log::info(fmt::format("link: launch timing \u2014 roster {:.0f} ms, link {} tabs {:.0f} ms, focus+bridge {:.0f} ms",
                          (t1 - t0) * 1000, agents.size(), (t2 - t1) * 1000, (t3 - t2) * 1000));
}

// Gives the reason the agent cannot be moved. Nothing is also the answer once the agent side has
// gone, so it does not by itself prove that a move would work.
std::optional<std::string> LinkDesk::moveBlocker(const BridgeAgent& agent) {
    if (side_.expired()) return std::nullopt;
    // Where the agent runs, read from the real process table, and what it is doing.
    const AgentHost host = AgentHosts::find(int32_t(agent.record.pid), agent.holderID);
    return MoveBlocker::reason(host, agent.record.status, agent.backgroundWork());
}

std::vector<BridgeAgent> LinkDesk::bridgeAgents() {
    auto side = side_.lock();
    return side ? side->live->bridgeAgents() : std::vector<BridgeAgent>{};
}

nlohmann::json LinkDesk::linksFor(const std::optional<std::string>& agent) {
    auto side = side_.lock();
    nlohmann::json out = nlohmann::json::array();
    if (!side) return out;
    for (const auto& l : side->live->linksFor(agent)) out.push_back({{"url", l.url.absolute()}, {"context", l.context}});
    return out;
}

// The processes behind one tab: the lane tab named, or the current tab when no name is given. The
// list is empty when the tile is closed or no tab matches.
std::vector<int64_t> LinkDesk::tabProcesses(const std::optional<std::string>& laneTab) {
    if (!link) return {};
    const LinkTile::Session* tab = nullptr;
    if (laneTab) {
        // Built in the order of `sessions`, so the index `laneTarget` returns can be used on
        // `sessions` directly.
        std::vector<TabCommands::Named> named;
        for (const auto& s : link->sessions) named.push_back({s.name, s.pid, s.lane != nullptr});
        if (auto j = TabCommands::laneTarget(named, *laneTab)) tab = &link->sessions[*j];
    } else {
        tab = link->currentTab();
    }
    // A remote tab's pid belongs to another machine and could match an unrelated process here.
    if (!tab || tab->remote) return {};
    std::vector<int64_t> out;
    // Pids of 0 and 1 are left out: neither can be an agent's own process.
    if (tab->pid > 1) out.push_back(tab->pid);
    // For a holder session the processes found from the holder's id are added to the tab's own.
    if (tab->host.kind == AgentHost::Kind::holder)
        for (int64_t p : ControlCaller::holderProcesses(tab->host.text)) out.push_back(p);
    return out;
}

std::vector<std::string> LinkDesk::linkTabs() { return link ? link->tabNames() : std::vector<std::string>{}; }
bool LinkDesk::filesOpen() { return link && link->filesOpen; }
void LinkDesk::setFiles(bool open) {
    if (link) link->setFiles(open);
}
void LinkDesk::answer(int option) {
    if (link) link->answer(option);
}

// The tab commands from here on answer with a refusal when the tile is closed, so the caller gets
// a reason and not silence.
AgentDesk::TabAnswer LinkDesk::drillOp(const std::string& tab, const std::string& id) {
    if (!link) return {false, "DERODADODE is not open"};
    auto [ok, text] = link->drillOp(tab, id);
    return {ok, text};
}

AgentDesk::TabAnswer LinkDesk::endTab(const std::string& tab) {
    if (!link) return {false, "DERODADODE is not open"};
    auto [ok, text] = link->endTab(tab);
    return {ok, text};
}

AgentDesk::TabAnswer LinkDesk::restartTab(const std::string& tab, bool fresh) {
    if (!link) return {false, "DERODADODE is not open"};
    auto [ok, text] = link->restartTab(tab, fresh);
    return {ok, text};
}

AgentDesk::TabAnswer LinkDesk::laneOp(const std::string& tab, const std::string& op, const std::string& value) {
    if (!link) return {false, "DERODADODE is not open"};
    auto [ok, text, fields] = link->laneOp(tab, op, value);
    TabAnswer a{ok, text};
    // Parsing is told not to throw: malformed text gives a discarded value, which the next line
    // turns into an empty object. A reply cut off as {"a": therefore still yields fields that can
    // be read, beside the unchanged `ok` and text.
    if (!fields.empty()) a.fields = nlohmann::json::parse(fields, nullptr, false);
    if (a.fields.is_discarded()) a.fields = nlohmann::json::object();
    return a;
}

void LinkDesk::find(const std::string& text) {
    if (link) link->find(text);
}

void LinkDesk::linkHolder(const std::string& id, int64_t pid, const std::string& crew,
                          const std::optional<std::string>& cwd) {
    if (link) link->linkHolder(id, pid, crew, cwd);
}

// Does not open the tile: with none open, the lane is not linked.
void LinkDesk::linkLane(const std::string& holderID, const std::string& crew, bool focus) {
    if (link) link->linkLane(holderID, crew, focus);
}

CommandResult LinkDesk::reviewCLI(const std::string& sub) {
    if (!link) return CommandResult::refusal(ReplyCode::failed, "DERODADODE is not open");
    return link->reviewCLI(sub);
}

// A closed tile gives a default value, not the tabs it had when it was last open.
AgentDesk::SavedTabs LinkDesk::savedTabs() {
    if (!link) return {};
    auto s = link->savedTabs();
    return {s.pids, s.lanes, s.current};
}

void LinkDesk::sendHail(const std::string& text) {
    if (link) link->sendHail(text);
}
void LinkDesk::setMode(const std::string& mode) {
    if (link) link->setMode(mode);
}
void LinkDesk::setModel(const std::string& alias) {
    if (link) link->setModel(alias);
}
void LinkDesk::setEffort(const std::string& effort) {
    if (link) link->setEffort(effort);
}

// The tile's window number, or nothing while it is closed; a reopened tile has a new window, so
// the number should not be kept.
std::optional<uint32_t> LinkDesk::linkWindow() {
    if (!link) return std::nullopt;
    return link->window->windowNumber();
}

}  // namespace vorn
