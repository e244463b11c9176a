// The refresh cycle: every second each tab's state word and history, the pills, and for the current
// tab the frame lines, host line, prompt availability, chips and transcript. A terminal agent's
// transcript is read off the main thread; a lane's change callbacks are coalesced into one refresh
// per main-loop turn.
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agenttile/RemoteTabs.h"
#include "Vorn/agenttile/TileMotion.h"
#include "Vorn/agenttile/FilesDrawerSlot.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/core/Background.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/system/ProcessTable.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/LiveRow.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agenttile/SwipeScrollView.h"
#include "Vorn/agenttile/SubagentRuns.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/agents/TranscriptTailFile.h"
#include "Vorn/instruments/StatusMeter.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/agents/ProcessTree.h"
#include "VornCore/agenttile/TabRules.h"
#include "VornCore/transcripts/AgentFeed.h"
#include "VornCore/transcripts/AgentPipeline.h"
#include "VornCore/transcripts/ClaudeVersion.h"
#include "VornCore/transcripts/ContextGauge.h"
#include "VornCore/transcripts/TranscriptRows.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// What a background read of a terminal agent's transcript hands back.
}  // namespace

// Holds values alone, so it can be filled on the worker thread without touching the tile;
// localTranscript shares it with the main loop, where landTail applies it.
struct LinkTile::TailRead {
    std::string tail;
    std::vector<AgentStream::Item> items;
    std::optional<SorletRefusal> refusal;
    std::optional<std::string> title;
    AgentStream::Meta meta;
    std::vector<AgentPipeline::Run> runs;
    std::optional<ContextGauge> gauge;
};

namespace {

constexpr uint64_t kTitleHeadBytes = 65'536;

// Runs on the worker thread. The file's end is read once and the items, refusal, run list and
// gauge all come from that one string, so they describe the same moment of a file that may still
// be growing. An unreadable file gives an empty tail rather than an error.
LinkTile::TailRead readTail(const std::string& path) {
    LinkTile::TailRead out;
    out.tail = TranscriptTailFile::read(path, 300, 6'000'000, 524'288).value_or("");
    const std::string& tail = out.tail;
    const auto rows = AgentStream::shownRows(tail);
    out.items = AgentStream::itemsFromRows(rows, 160);
    out.refusal = SorletRefusal::last(tail, 40);
    // A long transcript's summary rows lie at its top, beyond the tail: its first lines are read too.
    out.title = AgentFeed::title(AgentStream::shownRows(TranscriptTailFile::head(path, tail.size(), kTitleHeadBytes)), rows);
    out.meta = AgentStream::metaFromRows(rows);
    out.runs = AgentPipeline::runs(rows);
    out.gauge = ContextGauge::fromTranscriptTail(tail);
    return out;
}

// A lane tab's agent is gone when its lane closed or its holder says the agent exited.
bool laneExited(const LaneLink& lane) {
    // The link's own end is checked before the holder's record is looked up. A lane without a
    // record counts as exited, while a record whose agent_state is absent or not a string counts
    // as running.
    if (lane.closed || lane.connectError) return true;
    auto record = LaneLink::record(lane.id);
    if (!record) return true;
    auto state = record->find("agent_state");
    return state != record->end() && state->is_string() && *state == "EXITED";
}

}  // namespace

// The first call in a turn posts the refresh and later calls find the flag set and return, so ten
// lane callbacks in a row cost one refresh. The posted step holds the tile weakly because the tile
// may be gone by then.
void LinkTile::postRefresh() {
    if (refreshPosted) return;
    refreshPosted = true;
    std::weak_ptr<LinkTile> weak = weak_from_this();
    RunLoop::main().post([weak] {
        if (auto t = weak.lock()) {
            // Cleared before refresh runs, so a change reported during the refresh posts another
            // one instead of being lost.
            t->refreshPosted = false;
            t->refresh();
        }
    });
}

bool LinkTile::atBottom() const {
    // Within 40 points of the end counts as the end: with a stream 1000 high, a view whose lower
    // edge is at 965 is at the bottom, one at 950 is not.
    return scroll->documentVisibleRect().maxY() >= stream->frame().height() - 40;
}

// Takes the answer from before the layout changed. Asked afterwards, atBottom would say no as soon
// as the rows had grown by more than its margin, and the reader would be left behind.
void LinkTile::keepEnd(bool wasAtBottom) {
    if (wasAtBottom)
        scroll->scrollTo({0, StreamRows::endTarget(stream->frame().height(), scroll->bounds().size.height)});
}

void LinkTile::refresh() {
    if (closed_) return;
    // Paces the slower work below and in RemoteTabs by remainders. It counts refreshes, not
    // seconds: those from postRefresh and from a changed lobby listing advance it too.
    ++tick;
    // The ghost suggestion of a holder's terminal, then the clipboard strip.
    std::optional<std::string> newGhost;
    // For any other kind of tab newGhost stays empty, so the comparison below also removes a
    // suggestion left by the tab shown before.
    if (auto* tab = currentTab(); tab && tab->host.kind == AgentHost::Kind::holder && !tab->lane && onGhostHolder)
        newGhost = onGhostHolder(tab->host.text);
    if (newGhost != ghost) {
        ghost = newGhost;
        // The placeholder is replaced only when nothing is typed and no flash is waiting to be
        // reset; otherwise the new ghost is just remembered.
        if (hailText().empty() && !flashReset) restPlaceholder();
    }
    if (clip_) clip_->refreshClip();

    if (remote_) remote_->pollLobby();
    // Every tab is refreshed, not just the shown one, and before the pills are built, since those
    // copy the state set here.
    for (auto& tab : sessions) refreshTab(tab, {});
    ends_->noteClaudeUpdate();

    std::vector<SwitchStrip::Pill> pills;
    for (const auto& tab : sessions) {
        SwitchStrip::Pill p;
        p.key = pillKey(tab);
        p.name = tab.name;
        p.state = tab.state;
        p.bgWork = tab.bgWork;
        p.bgListen = tab.bgListen;
        p.external = tab.host.inTerminalProgram();
        p.structured = tab.lane != nullptr;
        // Only a running local terminal agent gets an update label. Lanes and other machines'
        // sessions are left out, as the comparison is with the version installed here.
        if (!tab.lane && !tab.remote && tab.state != "exited" && ClaudeVersion::isOlder(tab.version, ends_->claudeInstalled))
            p.update = TabRules::updateLabel(tab.version, ends_->claudeInstalled);
        pills.push_back(std::move(p));
    }
    // The strip is given new pills only when something in them differs, so an idle refresh leaves
    // it alone.
    if (pills != strip->pills()) strip->setPills(std::move(pills));
    if (strip->current != current) {
        strip->current = current;
        strip->arrange(true);
    }
    if (auto* tab = currentTab()) refreshCurrent(*tab);
    if (filesOpen && drawerMode == "thoughts") ideas_->refreshThoughts(false);
    // The files drawer: its root follows the session, its tree the disk.
    FilesDrawerSlot::tick(*this);
}

// Picks the state by who knows it: the lobby or an attached lane for a remote tab, the lane's
// stream for a local lane, and the process with its record for a terminal agent. The remote case
// comes first because a remote tab can have a lane too, and its pid must not be looked up here.
void LinkTile::refreshTab(Session& tab, const std::map<int64_t, std::pair<std::vector<std::string>, std::vector<std::string>>>&) {
    std::string state;
    if (tab.remote) {
        // remoteAlive, kept by reconcileLobby, outranks the rest. After it a connected, open lane
        // is fresher than the listing; until the lane connects, or once it closes, the listed
        // state stands in.
        if (!tab.remoteAlive) state = "exited";
        else if (tab.lane && tab.lane->connected && !tab.lane->closed) state = tab.lane->stream.state();
        else state = tab.listedState;
    } else if (tab.lane) {
        state = laneExited(*tab.lane) ? "exited" : tab.lane->stream.state();
        // A stream that has not reported a folder leaves the tab's earlier one in place.
        if (tab.lane->stream.cwd()) tab.cwd = tab.lane->stream.cwd();
    } else {
        auto rec = record(tab.pid);
        // The process decides before the record does: a record left behind by a dead agent could
        // still name a working state.
        if (!Pid::alive(tab.pid)) {
            state = "exited";
        } else {
            // A status of "unknown" goes to shown as an empty string, and a live process without a
            // record counts as idle.
            state = rec ? shown(rec->status == "unknown" ? "" : rec->status) : "idle";
        }
        // Done for an exited agent as well, so its folder, session and version stay known while
        // its record exists.
        if (rec) {
            tab.cwd = rec->cwd;
            tab.sessionId = rec->sessionId;
            tab.version = rec->version;
        }
    }
    tab.state = state;
    // One entry is offered per refresh, whatever the source of the state; refreshCurrent draws the
    // history and the meter from it.
    TabRules::pushHistory(tab.history, state);
}

void LinkTile::refreshCurrent(Session& tab) {
    const TabFacts f = facts(tab);
    frameView->setCrew("DERODADODE");
    frameView->setTitle("DERODADODE \u00B7 " + std::to_string(sessions.size()));
    frameView->setState(tab.state);
    frameView->setHistory(tab.history);
    const auto meter = TabRules::meterRun(tab.history, tab.state);
    frameView->meter().set(tab.state, meter.run, meter.finished);
    chips->setBg({tab.bgWork, tab.bgListen});

    std::optional<std::string> source = tab.lane ? tab.lane->stream.source() : std::nullopt;
    const std::string host = TabRules::hostLine(f, drill_->drill().has_value(), source);
    hostLabel->setStringValue(host);
    hostLabel->textColor = toColor(Theme::palette().text).withAlpha(0.5);
    // The hail area is laid out again only when the host line's text changed, not on each refresh.
    if (host != lastHostText) {
        lastHostText = host;
        layoutHail();
    }
    hailField->setEnabled(TabRules::canDrive(f) && !drill_->drill());

    // An open drill of this tab takes the transcript's place. The lane is tested before remote, so
    // a remote tab with a lane reads its stream like a local one and refreshRemoteTranscript gets
    // only the tabs without a lane.
    if (drill_->drill() && drill_->drill()->key == pillKey(tab)) drill_->refreshDrill();
    else if (tab.lane) laneTranscript(tab);
    else if (!tab.remote) localTranscript(tab);
    else if (remote_) remote_->refreshRemoteTranscript(tab);

    // On ticks 1, 4, 7 and so on, because it lists the machine's processes. Remote tabs are left
    // out, as their pid would name some unrelated process here. 536870912 bytes show as 512 MB.
    if (tick % 3 == 1 && !tab.remote && tab.pid > 0) {
        auto listing = ProcessTable::snapshot();
        frameView->setRam(std::to_string(ProcessTree::residentBytes(listing, tab.pid) / 1048576) + " MB");
    }
    if (tick % 5 == 2 && !tab.lane && !tab.remote) screens_->readMode(nullptr);
    // A tab the tile may only watch, or whose far holder would refuse the answer, takes none.
    const bool canAnswer = tab.state == "waiting" && TabRules::canAnswer(facts(tab));
    if (stream->canAnswer != canAnswer) {
        stream->canAnswer = canAnswer;
        stream->setNeedsDisplay();
    }
    screens_->updateLive(tab);
    screens_->updatePrompt(tab);
}

// The one way in for local, lane and remote transcripts. It settles where the reader should end up
// before touching the rows: at the end when fresh or already there, otherwise at the anchor, so
// that new traffic does not move what is being read.
void LinkTile::showItems(std::vector<AgentStream::Item> items, bool fresh) {
    const bool hadItems = !stream->items.empty();
    const bool bottom = fresh || atBottom();
    std::optional<StreamRows::Anchor> anchor;
    // The anchor has to be taken while the old rows are still laid out; restore puts the view back
    // on it after the change.
    if (!bottom) anchor = stream->anchor(*scroll);
    else if (hadItems && !fresh) TileMotion::fade(*stream, 0.35, "traffic");
    // A stream that only grew lays out its new rows alone; anything else is laid out again.
    const auto& shown = stream->items;
    // Growth means that everything shown is an unchanged start of the new list. With [a, b] shown,
    // [a, b, c] appends c alone; [b, c, d] has lost its first item and is laid out whole.
    const bool grew = hadItems && items.size() > shown.size() && std::equal(shown.begin(), shown.end(), items.begin());
    if (grew) {
        stream->append(std::vector<AgentStream::Item>(items.begin() + std::ptrdiff_t(shown.size()), items.end()));
    } else {
        stream->items = std::move(items);
        stream->relayout();
    }
    refreshLinks();
    // The scroll is animated only when rows were already shown and the tab was not just switched
    // to; a first showing jumps to the end.
    if (bottom) stream->scrollToEnd(*scroll, hadItems && !fresh);
    else if (anchor) stream->restore(*anchor, *scroll);
}

void LinkTile::laneTranscript(Session& tab) {
    // 0 means nothing has been shown yet. The gauge is blanked then, so that it does not keep the
    // reading of the tab shown before.
    if (lastSize == 0) {
        frameView->setCtx("CTX \u2014");
        frameView->setCtxFraction(std::nullopt);
    }
    const auto& laneStream = tab.lane->stream;
    // Item count plus last sequence number: 12 items at sequence 40 give 52. A negative sequence
    // counts as 0, since converted to unsigned it would become a huge number.
    const uint64_t signature = laneStream.items().size() + uint64_t(std::max<int64_t>(0, laneStream.lastSeq()));
    if (signature == lastSize && lastSize != 0) return;
    // Rows are not changed under a moving scroll or within 0.3 seconds of its end. lastSize is not
    // yet stored here, so the next refresh tries again.
    if (liveScrolling || RunLoop::main().now() - scrollSettled < 0.3) return;
    lastSize = signature == 0 ? 1 : signature;
    showItems({laneStream.items().begin(), laneStream.items().end()}, false);
    chips->cwd = laneStream.cwd().value_or("");
    AgentStream::Meta meta;
    meta.model = laneStream.model();
    meta.cwd = laneStream.cwd();
    chips->lastMeta = meta;
    // The gauge and the pipeline are emptied rather than skipped, or those of a terminal tab shown
    // earlier would remain.
    chips->lastCtx.reset();
    chips->rebuildChips();
    chips->setPipeline({});
    frameView->setCommand((laneStream.source() ? UnicodeText::upper(*laneStream.source()) : std::string("AGENT")) +
                    " \u00B7 STRUCTURED");
}

// The main-loop half of a read: it decides whether one is due and starts it. The worker calls
// readTail, and landTail and landRuns bring the results back to the main loop.
void LinkTile::localTranscript(Session& tab) {
    auto rec = record(tab.pid);
    const std::string key = pillKey(tab);
    if (!rec) {
        // Without a record the chips and the gauge are blanked once; setting lastSize to 1 keeps
        // later refreshes from repeating it.
        if (lastSize == 0) {
            chips->cwd = tab.cwd.value_or("");
            chips->lastMeta = {};
            chips->lastCtx.reset();
            chips->rebuildChips();
            chips->setPipeline({});
            frameView->setCtx("CTX \u2014");
            frameView->setCtxFraction(std::nullopt);
            lastSize = 1;
        }
        return;
    }
    auto path = rec->transcriptPath(Paths::home());
    if (!path) return;
    // A growing subagent transcript changes the signature too, so its card keeps up.
    const uint64_t signature = FileSystem::size(*path).value_or(0) + SubagentRuns::signature(*path);
    if (signature == lastSize) return;
    // The first read after a switch does not wait for scrolling to settle, since the rows to be
    // replaced are not the ones that belong to a reader's place.
    const bool fresh = switched && switched->key == key;
    if (!fresh && (liveScrolling || RunLoop::main().now() - scrollSettled < 0.3)) return;
    // One read per tab at a time. Returning before lastSize is stored means that growth during a
    // read is noticed by a refresh after it lands.
    if (tailLoading.count(key)) return;
    lastSize = signature;
    tailLoading.insert(key);
    // The worker gets a weak tile, the key and copies of the strings, not the Session: tabs may be
    // added or closed before the read lands, and the key finds the right one again.
    std::weak_ptr<LinkTile> weak = weak_from_this();
    const std::string project = AgentRecord::projectName(rec->cwd);
    const std::string cwd = rec->cwd;
    auto poster = RunLoop::main().poster();
    Background::run("vorn.link.tail", [weak, poster, key, path = *path, project, cwd] {
        auto read = std::make_shared<TailRead>(readTail(path));
        // Unchanged subagents come with the transcript in one step; otherwise the transcript shows
        // first and the runs follow when they are read.
        auto runs = SubagentRuns::read(path, true, read->tail);
        poster.post([weak, key, read, runs, project, cwd] {
            if (auto t = weak.lock()) t->landTail(key, *read, runs, project, cwd);
        });
        if (runs) return;
        // A failed full read lands as an empty set of runs.
        auto full = std::make_shared<SubagentRuns::Runs>(SubagentRuns::read(path, false, read->tail).value_or(SubagentRuns::Runs{}));
        poster.post([weak, key, full] {
            if (auto t = weak.lock()) t->landRuns(key, *full);
        });
    });
}

void LinkTile::landRuns(const std::string& key, const std::map<std::string, Subagents::Run>& runs) {
    // A tab closed meanwhile is dropped here, as the indexing below would create a cache entry for
    // it again.
    if (!tabByKey(key)) return;
    tabCache[key].crew = runs;
    auto* cur = currentTab();
    // The cache is already updated at this point; the stream is touched only if this tab is shown,
    // no drill is open and the runs differ.
    if (!cur || pillKey(*cur) != key || drill_->drill() || stream->subagents == runs) return;
    // The runs arrive after the transcript was laid out, and make its crew rows taller: a reader at
    // the end stays there.
    const bool bottom = atBottom();
    stream->subagents = runs;
    stream->relayout();
    keepEnd(bottom);
}

void LinkTile::landTail(const std::string& key, const TailRead& read,
                        const std::optional<std::map<std::string, Subagents::Run>>& runs, const std::string& project,
                        const std::string& cwd) {
    // Released before any return below, or this tab would not be read again.
    tailLoading.erase(key);
    if (tabByKey(key)) {
        auto& entry = tabCache[key];
        entry.items = read.items;
        if (runs) entry.crew = *runs;
    }
    // Entries of closed tabs are dropped on each landing, so the cache does not outgrow the open
    // tabs for long.
    for (auto it = tabCache.begin(); it != tabCache.end();)
        it = tabByKey(it->first) ? std::next(it) : tabCache.erase(it);
    auto* cur = currentTab();
    // A read that lands after the user moved to another tab has filled its cache entry and stops
    // here, leaving the shown tab's stream and header alone.
    if (!cur || pillKey(*cur) != key) return;
    bool fresh = false;
    // The first landing after a switch ends the switch: the time is logged, the mark is cleared,
    // and fresh makes showItems go to the end without animation.
    if (switched && switched->key == key) {
        Log::info(fmt::format("link: switch \u2192 {} fresh in {:.0f} ms ({})", cur->name,
                              (RunLoop::main().now() - switched->at) * 1000,
                              switched->cached ? "cached shown at once" : "cold"));
        switched.reset();
        fresh = true;
    }
    // Set before showItems, so that the rows it lays out are measured with these runs.
    if (runs && stream->subagents != *runs) stream->subagents = *runs;
    showItems(read.items, fresh);
    // The newest tail decides: a refusal no longer found in it is forgotten for this tab.
    if (read.refusal) screens_->sorletRefusal[key] = *read.refusal;
    else screens_->sorletRefusal.erase(key);
    const std::string command = read.title.value_or(project);
    frameView->setCommand(command);
    frameView->subtitle = command;
    chips->cwd = cwd;
    chips->lastMeta = read.meta;
    chips->lastCtx = read.gauge;
    chips->rebuildChips();
    chips->setPipeline(read.runs);
    if (read.gauge) {
        frameView->setCtx("CTX " + ContextGauge::compact(read.gauge->used) + " / " + ContextGauge::compact(read.gauge->window));
        // 50,000 used of 200,000 fills a quarter. Use beyond the window is held at 1, and a window
        // below 1 gives 0 instead of a division by zero.
        frameView->setCtxFraction(read.gauge->window < 1 ? 0.0
                                                         : std::min(1.0, double(read.gauge->used) / double(read.gauge->window)));
    }
}

// The text is updated even when the row is already visible, but the stream is laid out again only
// when the row appears or disappears, because only then does the space left for it change.
void LinkTile::setLive(const std::optional<std::pair<std::string, std::string>>& text) {
    if (text) live->set(text->first, text->second);
    if (live->isHidden() == !text.has_value()) return;
    live->setHidden(!text);
    live->setAlphaValue(text ? 1 : 0);
    layoutStream(text.has_value());
}

}  // namespace vorn
