// Sessions of other Macs as tabs: adding a listed session (a structured lane attached through the
// lobby's transport, any other session read-only), following the lobby's listing, polling it while
// the tile is on screen, and fetching a read-only tab's transcript every third tick. A remote tab's
// pid is the other Mac's: nothing local is ever done with it.
#include "Vorn/agenttile/RemoteTabs.h"

#include "Vorn/agenttile/LinkTile.h"

#include "Platform/core/RunLoop.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/RemoteLobby.h"
#include "Vorn/base/Log.h"
#include "VornCore/transcripts/AgentFeed.h"
#include "VornCore/transcripts/AgentPipeline.h"
#include "VornCore/transcripts/ContextGauge.h"
#include "VornCore/transcripts/TranscriptRows.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

// The tile must already be held by a shared_ptr: before that weak_from_this gives an empty pointer
// and listing changes would reach nobody. The callback finds this object through the tile, so it
// does not outlive it.
RemoteTabs::RemoteTabs(LinkTile& tile) : tile_(tile), lobby_(RemoteLobby::make()) {
    std::weak_ptr<LinkTile> weak = tile.weak_from_this();
    lobby_->onChange = [weak] {
        if (auto t = weak.lock()) t->remoteTabs().reconcileLobby();
    };
}

void RemoteTabs::addRemote(const RemoteLobbyRules::Listed& r) {
    // Host and id together identify a session, as ids of two machines could be equal. Adding one
    // that is already open just switches to it.
    for (size_t i = 0; i < tile_.sessions.size(); ++i)
        if (tile_.sessions[i].remote == r.host && tile_.sessions[i].remoteID == r.id) return tile_.switchTo(int(i));
    LinkTile::Session s;
    s.pid = r.pid;
    s.name = RemoteLobbyRules::shortLabel(r.host) + "\u00B7" + UnicodeText::upper(r.crew);
    const bool structured = r.lane == "agent";
    s.host = AgentHost::other(structured ? r.machine : r.machine + " (read-only)");
    s.cwd = r.cwd;
    if (structured) {
        s.lane = LaneLink::make(r.id, r.host);
        // ssh stands until the lobby has noted another transport for this host.
        s.lane->remoteTransport = RemoteLobbyRules::Transport::ssh;
        if (lobby_)
            if (auto t = lobby_->transport.find(r.host); t != lobby_->transport.end()) s.lane->remoteTransport = t->second;
    }
    s.remote = r.host;
    s.remoteID = r.id;
    // Lower case, because the tile compares states with words such as "waiting" and "exited";
    // reconcileLobby does the same.
    s.listedState = UnicodeText::lower(r.state);
    tile_.sessions.push_back(std::move(s));
    tile_.switchTo(int(tile_.sessions.size()) - 1);
}

bool RemoteTabs::lobbyWanted() const {
    // The visibility callback may be unset, which counts as not on screen.
    if (!tile_.visibleOnDesk || !tile_.visibleOnDesk()) return false;
    return std::any_of(tile_.sessions.begin(), tile_.sessions.end(), [](const LinkTile::Session& s) { return s.remote.has_value(); });
}

// Called from each refresh of the tile. It polls on ticks 1, 11, 21 and so on, and lobbyActive_
// remembers that polling was wanted, so the masters are closed once, on the change, and not on
// every idle tick.
void RemoteTabs::pollLobby() {
    if (!lobby_) return;
    if (lobbyWanted()) {
        if (tile_.tick % 10 == 1) lobby_->poll();
        lobbyActive_ = true;
    } else if (lobbyActive_) {
        lobbyActive_ = false;
        RemoteLobby::closeMasters();
        Log::info("lobby: idle \u2014 closed the ssh master(s)");
    }
}

// Matches each remote tab to the listing by host and id, then refreshes the tile so the pills show
// the change at once.
void RemoteTabs::reconcileLobby() {
    if (!lobby_) return;
    const auto listed = lobby_->all();
    for (auto& tab : tile_.sessions) {
        if (!tab.remote) continue;
        auto it = std::find_if(listed.begin(), listed.end(),
                               [&](const RemoteLobbyRules::Listed& r) { return r.host == *tab.remote && r.id == tab.remoteID; });
        if (it != listed.end()) {
            tab.listedState = UnicodeText::lower(it->state);
            tab.remoteAlive = true;
            tab.cwd = it->cwd;
        } else if (!lobby_->errors.count(*tab.remote)) {
            tab.remoteAlive = false;
        }
    }
    tile_.refresh();
}

// Fetches a transcript for a remote tab without a lane; refreshCurrent calls it for the shown tab
// alone.
void RemoteTabs::refreshRemoteTranscript(LinkTile::Session& tab) {
    // loading_ covers all remote tabs together, so a slow host has one request open at a time.
    // Scrolling holds a fetch back as it does for local transcripts.
    if (tile_.tick % 3 != 0 || loading_ || tile_.liveScrolling || RunLoop::main().now() - tile_.scrollSettled < 0.3) return;
    if (!tile_.visibleOnDesk || !tile_.visibleOnDesk()) return;
    loading_ = true;
    const std::string host = *tab.remote;
    // Taken now and compared when the answer comes, since another tab may be shown by then.
    const std::string key = tile_.pillKey(tab);
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    auto poster = RunLoop::main().poster();
    RemoteLobby::transcript(host, tab.pid, 786'432, [weak, poster, host, key](Result<RemoteLobbyRules::Transcript, std::string> got) {
        auto shared = std::make_shared<Result<RemoteLobbyRules::Transcript, std::string>>(std::move(got));
        // The answer is handed to the main loop, where the tile's views may be changed.
        poster.post([weak, host, key, shared] {
            auto t = weak.lock();
            if (!t) return;
            // Cleared before any return below; an answer for a tab no longer shown would otherwise
            // stop all later fetches.
            t->remoteTabs().loading_ = false;
            auto* cur = t->currentTab();
            if (!cur || t->pillKey(*cur) != key) return;
            if (!*shared) {
                // An error takes the header only while nothing is shown. Once rows are there, a
                // failed fetch leaves them and their title in place.
                if (t->stream->items.empty()) t->frameView->setCommand(UnicodeText::upper(host) + " \u00B7 " + shared->error());
                return;
            }
            const auto& tr = **shared;
            // An unchanged size means there is nothing new, so rows and chips are not rebuilt.
            if (tr.size == t->lastSize) return;
            t->lastSize = tr.size;
            const auto rows = AgentStream::shownRows(tr.text);
            t->showItems(AgentStream::itemsFromRows(rows, 160), false);
            // The transcript's title, or the project name from the session's folder when it has
            // none, followed by the host.
            const std::string head = AgentFeed::title(rows).value_or(AgentRecord::projectName(tr.record.cwd)) + " \u00B7 " +
                                     UnicodeText::upper(host);
            t->frameView->setCommand(head);
            t->frameView->subtitle = head;
            t->chips->cwd = tr.record.cwd;
            t->chips->lastMeta = AgentStream::metaFromRows(rows);
            t->chips->lastCtx = ContextGauge::fromTranscriptTail(tr.text);
            t->chips->rebuildChips();
            t->chips->setPipeline(AgentPipeline::runs(rows));
            if (auto g = t->chips->lastCtx) {
                t->frameView->setCtx("CTX " + ContextGauge::compact(g->used) + " / " + ContextGauge::compact(g->window));
                // The same rule as for local transcripts: at most 1, and 0 for a window below 1.
                t->frameView->setCtxFraction(g->window < 1 ? 0.0 : std::min(1.0, double(g->used) / double(g->window)));
            }
        });
    });
}

}  // namespace vorn
