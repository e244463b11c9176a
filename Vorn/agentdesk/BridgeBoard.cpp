// The BRIDGE board: opening and closing it, its 2 s refresh (the roster, the selection kept on the
// same agent, the selected agent's feed), and the board's callbacks into the agent side.
#include <algorithm>

#include "Platform/core/RunLoop.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/agentdesk/BridgeBoard.h"
#include "Vorn/agentdesk/LinkDesk.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/bridge/BridgeTile.h"
#include "Vorn/bridge/TrovelRunner.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/agents/LiveAgents.h"
#include "Vorn/agents/DeskAgents.h"

namespace vorn {

namespace {

// In seconds. A pass lists the sessions again, but a transcript is read again only when its size
// or modification time changed.
constexpr double kRefreshEvery = 2.0;

}  // namespace

// With no open board there is nothing to undo, because toggle() already cancelled the timer and
// cleared the hooks on closing. With one open, both still hold a raw pointer to this object and
// must go before it does.
BridgeBoard::~BridgeBoard() {
    if (!bridge) return;
    if (timer) RunLoop::main().cancel(timer);
    if (auto side = side_.lock()) {
        side->sessions->recoveryChanged = nullptr;
        side->sessions->boardTitle = nullptr;
    }
}

// An open board answers from its view. A closed one answers from the defaults, where a name that
// does not parse falls back to status on the left and agent on the right.
std::pair<std::string, std::string> BridgeBoard::views() {
    if (bridge) return {BridgeView::leftName(bridge->view->leftView), BridgeView::rightName(bridge->view->rightView)};
    auto& d = UserDefaults::standard();
    const auto left = BridgeView::leftFromRaw(d.string("bridge.leftView").value_or("")).value_or(BridgeView::LeftView::status);
    const auto right = BridgeView::rightFromRaw(d.string("bridge.rightView").value_or("")).value_or(BridgeView::RightView::agent);
    return {BridgeView::leftName(left), BridgeView::rightName(right)};
}

// Each name is parsed first, and one that does not parse counts as not given: on a closed board it
// leaves the remembered view as it was.
void BridgeBoard::showView(const std::optional<std::string>& left, const std::optional<std::string>& right) {
    auto l = left ? BridgeView::leftFromRaw(*left) : std::nullopt;
    auto r = right ? BridgeView::rightFromRaw(*right) : std::nullopt;
    if (bridge) return bridge->view->show(l, r);
    if (l) UserDefaults::standard().setString("bridge.leftView", *left);
    if (r) UserDefaults::standard().setString("bridge.rightView", *right);
}

void BridgeBoard::toggle() {
    auto side = side_.lock();
    if (!side) return;
    if (bridge) {
        // The timer stops before the tile is torn down, and the window number is read while bridge
        // still holds the window. Zeroing timer keeps the destructor from cancelling it again.
        if (timer) RunLoop::main().cancel(timer);
        timer = 0;
        side->windows->removeTile(bridge->window->windowNumber());
        bridge->window->orderOut();
        bridge.reset();
        side->windows->setBridgeWindow(std::nullopt);
        side->sessions->recoveryChanged = nullptr;
        side->sessions->boardTitle = nullptr;
        UserDefaults::standard().setBool("bridge.open", false);
        return;
    }
    UserDefaults::standard().setBool("bridge.open", true);
    auto tile = std::make_shared<BridgeTile>();
    tile->window = TermTile::TermWindow::make(CGRect(0, 0, 1400, 820), BridgeTile::name);
    tile->view = BridgeView::make(CGRect(0, 0, 1400, 820));
    tile->window->setContentView(tile->view);
    // Set before the first refresh() and before the hooks can run, since they all return early
    // while bridge is empty.
    bridge = tile;
    BridgeView& v = *tile->view;
    v.runTrovel = TrovelRunner::run;
    std::weak_ptr<DeskAgents> weak = side_;
    // The desk owns the board, and the board its view: the callbacks never outlive either.
    LinkDesk* self = &desk;
    BridgeBoard* board = this;
    // Refreshing at once brings the selected agent's feed up without waiting up to 2 s for the
    // timer.
    v.onSelect = [self, board](const BridgeAgent& a) {
        if (self->link) self->link->focus(a.record.pid);
        board->refresh();
    };
    v.onWatch = [weak](const BridgeAgent& a) {
        if (auto w = weak.lock()) w->live->watchAgent(a);
    };
    v.onNew = [weak](const std::optional<BridgeAgent>& a) {
        if (auto w = weak.lock()) w->holders->newCrew(a);
    };
    v.onLink = [self](const std::optional<BridgeAgent>& a) { self->toggleLink(a); };
    v.onEnd = [self](const BridgeAgent& a) { self->endAgent(a, true); };
    v.onEndConfirmed = [self](const std::vector<BridgeAgent>& list) {
        for (const auto& a : list) self->endAgent(a, false);
    };
    v.onMoveIdle = [self] { self->moveToVorn(self->bridgeAgents(), true); };
    v.onMove = [self](const BridgeAgent& a) { self->moveToVorn({a}, true); };
    v.ledgerEntry = [weak](const std::string& id) -> std::optional<SessionLedger::Entry> {
        auto w = weak.lock();
        if (!w) return std::nullopt;
        // The ledger's map is not looked up by session id here, so the entries are walked until
        // one carries it.
        for (const auto& [key, e] : w->sessions->ledger.entries)
            if (e.sessionId == id) return e;
        return std::nullopt;
    };
    v.onSessionControl = [self](const BridgeAgent& a, const std::string& key, const std::string& value) {
        // The agent's tab is opened first, so that the mode or model is set on a link showing this
        // agent. A key other than "mode" is taken as the model.
        self->openLink(a, true);
        if (self->link) {
            if (key == "mode") self->link->setMode(value);
            else self->link->setModel(value);
        }
        Log::info("bridge: " + key + " " + value + " \u2192 " + a.label());
    };
    v.onResume = [weak](const std::string& id, bool fresh) {
        if (auto w = weak.lock()) w->sessions->resumeRecovered(id, fresh, "bridge row");
    };
    v.moveBlocker = [self](const BridgeAgent& a) { return self->moveBlocker(a); };
    v.onDismiss = [weak](const std::string& id) {
        if (auto w = weak.lock()) w->sessions->dismissRecovered(id);
    };
    v.onResumeAll = [weak] {
        // Resumes only the sessions lost in the restart, not the whole recovery list.
        if (auto w = weak.lock()) w->sessions->resumeAllRecovered(w->sessions->restartLossIds());
    };
    v.onDismissOlder = [weak] {
        auto w = weak.lock();
        if (!w) return;
        // Everything recoverable outside the restart losses is dismissed: with A, B and C
        // recoverable and only B lost in the restart, A and C go.
        const auto keep = w->sessions->restartLossIds();
        for (const auto& e : w->sessions->recovery().all)
            if (std::find(keep.begin(), keep.end(), e.sessionId) == keep.end())
                w->sessions->dismissRecovered(e.sessionId);
    };
    v.onHail = [weak, self](const BridgeAgent& a, const std::string& text) {
        auto w = weak.lock();
        if (!w || !a.holderID) return;
        // A hail needs a holder that is either an open terminal tile or a lane; for another agent
        // nothing is sent and nothing flashes.
        if (!w->holders->terms.count(*a.holderID) && !LaneLink::isLane(*a.holderID)) return;
        self->hailHolder(*a.holderID, text);
        w->windows->flash("HAIL \u2192 " + a.label());
    };
    // The recovery list reaches the board whenever it changes.
    side->sessions->recoveryChanged = [board](const SessionRecovery::RecoveryList& list) {
        if (!board->bridge) return;
        BridgeView& b = *board->bridge->view;
        // Both values are compared, as the restart count can change while the list stays equal. An
        // unchanged report costs no rebuild.
        if (b.recoverable == list.all && b.lostInRestart == list.restart.size()) return;
        b.recoverable = list.all;
        b.lostInRestart = list.restart.size();
        b.rebuild();
    };
    // The ledger names a session after the title its board row shows.
    side->sessions->boardTitle = [board](int64_t pid) -> std::optional<std::string> {
        if (!board->bridge) return std::nullopt;
        for (const auto& a : board->bridge->view->agents())
            if (a.record.pid == pid) return a.title;
        return std::nullopt;
    };
    // The hook above reports only later changes, so the list as it stands now is copied in by
    // hand.
    const auto rec = side->sessions->recovery();
    v.recoverable = rec.all;
    v.lostInRestart = rec.restart.size();
    side->windows->addTile(tile->window, BridgeTile::name);
    side->windows->setBridgeWindow(tile->window->windowNumber());
    refresh();
    // refresh() rebuilds only on a changed link state or feed, so the recovery rows set above need
    // this rebuild to be sure of showing.
    v.rebuild();
    timer = RunLoop::main().everyAligned(kRefreshEvery, [weak, board] {
        if (weak.lock()) board->refresh();
    });
}

void BridgeBoard::refresh() {
    auto side = side_.lock();
    if (!side || !bridge) return;
    BridgeView& v = *bridge->view;
    const auto number = bridge->window->windowNumber();
    // Saved on every pass, so a board moved to another workspace is remembered within about 2 s.
    // An unknown workspace leaves the stored one.
    if (auto workspace = side->windows->workspaceOf(number))
        UserDefaults::standard().setInteger("bridge.workspace", *workspace);
    auto agents = side->live->bridgeAgents();
    std::optional<int64_t> keep;
    // The pid is copied out because setAgents() replaces the roster the pointer came from. It also
    // survives reordering: an agent that starts working can move from the third row to the first
    // and stay selected.
    if (const BridgeAgent* s = v.selectedAgent()) keep = s->record.pid;
    const bool linkOpen = desk.link != nullptr;
    if (v.linkOpen != linkOpen) {
        v.linkOpen = linkOpen;
        v.rebuild();
    }
    v.setAgents(std::move(agents));
    if (keep) v.keepSelection(*keep);
    std::vector<AgentFeed::Entry> feed;
    // The selection is asked for again, as the agent may have left the roster. Without a selection
    // or a transcript path the feed stays empty, which clears the previous agent's entries.
    if (const BridgeAgent* s = v.selectedAgent())
        if (auto path = s->record.transcriptPath(Paths::home())) feed = side->live->feedEntries(*path);
    // An equal feed skips the rebuild, so an idle board is not redrawn for it every 2 s.
    if (feed != v.feed) {
        v.feed = std::move(feed);
        v.rebuild();
    }
}

}  // namespace vorn
