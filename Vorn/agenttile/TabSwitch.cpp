// The agent tile's tabs: their facts for the rules, pill keys, the current-tab switch, flipping to a
// neighbour and the saved-tab summary.
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agenttile/TileMotion.h"

#include "Platform/core/RunLoop.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/agenttile/SwipeScrollView.h"
#include "Vorn/agents/LaneLink.h"
#include "VornCore/agenttile/TabRules.h"

namespace vorn {

TabFacts LinkTile::facts(const Session& s) const {
    TabFacts f;
    f.pid = s.pid;
    f.name = s.name;
    f.host = s.host;
    f.state = s.state;
    f.remote = s.remote;
    f.remoteID = s.remoteID;
    if (s.lane) {
        f.hasLane = true;
        f.laneId = s.lane->id;
        f.laneRemoteHost = s.lane->remoteHost;
        f.laneRole = s.lane->role;
        f.laneConnected = s.lane->connected && !s.lane->closed;
    }
    return f;
}

std::string LinkTile::pillKey(const Session& s) const { return TabRules::pillKey(facts(s)); }

LinkTile::Session* LinkTile::tabByKey(const std::string& key) {
    auto i = indexByKey(key);
    return i ? &sessions[*i] : nullptr;
}

std::optional<size_t> LinkTile::indexByKey(const std::string& key) const {
    for (size_t i = 0; i < sessions.size(); ++i)
        if (pillKey(sessions[i]) == key) return i;
    return std::nullopt;
}

std::string LinkTile::shown(const std::string& status) { return TabRules::shown(status); }

void LinkTile::switchTo(int i) {
    if (i < 0 || i >= int(sessions.size())) return;
    const bool same = i == current;
    if (same && !stream->items.empty()) {
        setFiles(filesOpen);
        review_->closeNote();
        review_->refreshTray();
        return;
    }
    if (!same) TileMotion::slideSwitch(*scroll, *frameView, i > current);
    current = i;
    Session& tab = sessions[size_t(i)];
    if (!same) showOwnChips(tab);
    if (tab.remote && tab.lane && !tab.lane->connected && !tab.lane->connectError) {
        std::weak_ptr<LinkTile> weak = weak_from_this();
        std::weak_ptr<LaneLink> laneWeak = tab.lane;
        tab.lane->onChange = [weak, laneWeak] {
            auto t = weak.lock();
            auto* cur = t ? t->currentTab() : nullptr;
            if (cur && cur->lane == laneWeak.lock()) t->postRefresh();
        };
        tab.lane->connect();
    }
    drill_->drop();
    // A switch ends the voice auto-send and a pending typed answer's binding to another lane.
    if (talk_) talk_->cancelAutoSend();
    auto& typed = sender_->typedAnswer;
    if (typed && (!tab.lane || tab.lane->id != typed->laneId)) typed.reset();
    if (flashReset) RunLoop::main().cancel(flashReset);
    flashReset = 0;
    restPlaceholder();
    if (!same || sessions.size() == 1)
        if (onSwitch) onSwitch(tab.pid);
    lastSize = 0;
    const std::string key = pillKey(tab);
    Cached cached;
    bool found = false;
    if (!tab.lane && !tab.remote)
        if (auto it = tabCache.find(key); it != tabCache.end()) {
            cached = it->second;
            found = true;
        }
    switched = Switched{key, RunLoop::main().now(), found};
    if (stream->subagents != cached.crew) stream->subagents = cached.crew;
    stream->items = cached.items;
    stream->setPrompt(std::nullopt);
    screens_->picker.reset();
    stream->relayout();
    frameView->setHistory(tab.history);
    refresh();
    stream->scrollToEnd(*scroll, false);
    if (onSessionsChanged) onSessionsChanged();
    review_->closeNote();
    review_->refreshTray();
}

// A tab's chips come from its own session only: on a switch the chips of the tab left (its folder,
// model, context, mode and pipeline) go at once, and the tab shown has only the folder it is known
// to be in until its own transcript, lane or screen tells the rest.
void LinkTile::showOwnChips(const Session& tab) {
    std::string cwd = tab.cwd.value_or("");
    if (!tab.lane && !tab.remote)
        if (auto rec = record(tab.pid)) cwd = rec->cwd;
    chips->cwd = cwd;
    chips->lastMeta = {};
    chips->lastCtx.reset();
    chips->liveMode.reset();
    chips->rebuildChips();
    chips->setPipeline({});
    frameView->setCtx("CTX \u2014");
    frameView->setCtxFraction(std::nullopt);
}

void LinkTile::flip(int d) {
    const int target = current + d;
    if (target >= 0 && target < int(sessions.size())) switchTo(target);
    else TileMotion::bounce(*scroll, d);
}

LinkTile::Saved LinkTile::savedTabs() const {
    Saved out;
    for (const auto& s : sessions) {
        if (s.remote) continue;
        if (s.lane) out.lanes.push_back(s.lane->id);
        else out.pids.push_back(s.pid);
    }
    if (current >= 0 && current < int(sessions.size())) {
        const auto& s = sessions[size_t(current)];
        if (s.lane) out.current = "lane:" + s.lane->id;
        else if (!s.remote) out.current = "pid:" + std::to_string(s.pid);
    }
    return out;
}

// A tab leaves the tile: the next one (or the last) is shown, none left tells the window manager.
void LinkTile::unlink(int i) {
    if (i < 0 || i >= int(sessions.size())) return;
    sessions.erase(sessions.begin() + i);
    if (!sessions.empty()) {
        const int target = std::min(int(sessions.size()) - 1, current);
        current = -1;  // the switch is always a real one: the removed tab's transcript goes
        switchTo(target);
    } else {
        current = 0;
        if (onEmpty) onEmpty();
    }
    if (onSessionsChanged) onSessionsChanged();
}

}  // namespace vorn
