// Looking into one subagent of the current tab: its transcript replaces the session's in the view and
// the prompt field rests until the drill_ closes (Esc, "back", or a tab switch). The meta file is
// optional: the agent tool's current releases write only the transcript, so a missing meta gives
// the defaults rather than no drill_.
#include "Vorn/agenttile/SubagentDrill.h"

#include "Vorn/agenttile/LinkTile.h"

#include "Platform/core/Background.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/agenttile/SwipeScrollView.h"
#include "Vorn/agents/TranscriptTailFile.h"
#include "Vorn/base/Log.h"
#include "VornCore/agenttile/SubagentFiles.h"
#include "VornCore/agenttile/TabCommands.h"
#include "VornCore/agenttile/TabRules.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/TranscriptRows.h"

namespace vorn {

namespace {

// Gives nullopt both when the pid has no record and when the record yields no transcript path;
// openSubagent then returns without a message.
std::optional<std::string> subagentsFolder(int64_t pid) {
    auto rec = LinkTile::record(pid);
    if (!rec) return std::nullopt;
    auto path = rec->transcriptPath(Paths::home());
    return path ? SubagentFiles::folder(*path) : std::nullopt;
}

}  // namespace

// Every check comes before the first change of state, so an attempt that fails leaves the stream,
// the prompt field and any open drill as they were.
void SubagentDrill::openSubagent(const std::string& id) {
    auto* tab = tile_.currentTab();
    if (!tab || tab->remote) return;
    // The id becomes part of two file names below, so it is checked before either path is built.
    if (!SubagentFiles::plainId(id)) return tile_.flash("NO TRANSCRIPT FOR SUBAGENT " + id);
    auto folder = subagentsFolder(tab->pid);
    if (!folder) return;
    const std::string transcript = *folder + "/agent-" + id + ".jsonl";
    std::optional<Subagents::Meta> meta;
    if (auto text = readWholeFile(*folder + "/agent-" + id + ".meta.json", 1u << 20)) meta = Subagents::meta(id, *text);
    // Without a meta file, what the session's transcript told the runs, else the defaults.
    if (!meta && FileSystem::size(transcript)) {
        // This lookup has to come before the runs are cleared further down; the meta is copied
        // out, so it outlives the map entry.
        if (auto it = tile_.stream->subagents.find(id); it != tile_.stream->subagents.end()) meta = it->second.meta;
        else meta = Subagents::meta(id, "{}");
    }
    if (!meta) return tile_.flash("NO TRANSCRIPT FOR SUBAGENT " + id);
    // The key ties the drill to its tab, and refreshDrill compares it before showing a finished
    // load.
    drill_ = Drill{id, tile_.pillKey(*tab), transcript, *meta};
    // Zero makes the next refreshDrill see a non-empty transcript as changed and load it.
    size_ = 0;
    if (!tile_.stream->subagents.empty()) tile_.stream->subagents.clear();
    tile_.stream->items.clear();
    tile_.stream->setPrompt(std::nullopt);
    tile_.stream->relayout();
    tile_.stream->canAnswer = false;
    tile_.hailField->setEnabled(false);
    const std::string head = "SUBAGENT \u00B7 " + UnicodeText::upper(meta->model.value_or(meta->type)) + " \u00B7 " +
                             UnicodeText::upper(meta->description);
    tile_.frameView->setCommand(head);
    tile_.frameView->subtitle = head;
    tile_.layoutHail();
    Log::info("link: drill into subagent " + id + " (" + meta->type + ") of " + tab->name);
    tile_.refresh();
}

void SubagentDrill::closeDrill() {
    if (!drill_) return;
    drill_.reset();
    size_ = 0;
    tile_.lastSize = 0;
    tile_.stream->items.clear();
    tile_.stream->relayout();
    auto* tab = tile_.currentTab();
    // The field comes back only if there is a current tab and the rules let it be driven.
    tile_.hailField->setEnabled(tab && TabRules::canDrive(tile_.facts(*tab)));
    tile_.refresh();
}

// Polls the transcript's size and reloads its tail in the background when that differs from the
// last size taken. A missing file counts as size 0.
void SubagentDrill::refreshDrill() {
    if (!drill_) return;
    const uint64_t size = FileSystem::size(drill_->path).value_or(0);
    // Returning here leaves size_ alone, so a skipped change isn't lost: with size_ at 4000 and
    // the file at 5200 during a scroll, a later call still sees the difference and loads.
    if (size == size_ || tile_.liveScrolling || RunLoop::main().now() - tile_.scrollSettled < 0.3 || loading_) return;
    // Taken before the read, so bytes appended while the load runs make a later call load again.
    size_ = size;
    loading_ = true;
    // The worker gets a weak pointer and its own copy of the drill, since the tile may go away or
    // the drill may change before it finishes.
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    const Drill d = *drill_;
    auto poster = RunLoop::main().poster();
    Background::run("vorn.link.drill", [weak, poster, d] {
        const std::string tail = TranscriptTailFile::read(d.path, 300, 6'000'000, 524'288).value_or("");
        auto items = std::make_shared<std::vector<AgentStream::Item>>(AgentStream::itemsFromRows(AgentStream::shownRows(tail), 160));
        // Built from the same tail as the items, so the header line and the rows describe one
        // state of the file.
        auto run = std::make_shared<Subagents::Run>(Subagents::run(d.meta, tail));
        poster.post([weak, d, items, run] {
            auto t = weak.lock();
            if (!t) return;
            // Cleared before the stale check; otherwise a discarded result would leave loading_
            // set and block all later loads.
            t->subagentDrill().loading_ = false;
            if (!t->subagentDrill().drill_ || t->subagentDrill().drill_->id != d.id || t->subagentDrill().drill_->key != d.key) return;
            t->showItems(*items, false);
            t->frameView->setCommand("SUBAGENT \u00B7 " + Subagents::branchLine(*run));
            t->frameView->subtitle = t->frameView->command();
        });
    });
}

std::pair<bool, std::string> SubagentDrill::drillOp(const std::string& tab, const std::string& id) {
    std::vector<TabCommands::Named> tabs;
    // Built in session order, so the index drillTarget returns also addresses tile_.sessions.
    for (const auto& s : tile_.sessions) tabs.push_back({s.name, s.pid, s.lane != nullptr});
    auto j = TabCommands::drillTarget(tabs, tab);
    if (!j) return {false, "no tab " + tab};
    tile_.switchTo(int(*j));
    const std::string name = tile_.sessions[*j].name;
    if (id == "back") {
        closeDrill();
        return {true, "back to " + name};
    }
    openSubagent(id);
    if (drill_) return {true, "drilled into " + id};
    return {false, "no subagent " + id + " in " + name};
}

// Only forgets the drill; unlike closeDrill it leaves the stream, the prompt field and the refresh
// to the caller. A load still running finds drill_ empty and is discarded.
void SubagentDrill::drop() {
    drill_.reset();
    size_ = 0;
}

}  // namespace vorn
