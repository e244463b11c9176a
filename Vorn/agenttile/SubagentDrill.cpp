// Looking into one subagent of the current tab: its transcript replaces the session's in the view and
// the prompt field rests until the drill closes (Esc, "back", or a tab switch). The meta file is
// optional: the agent tool's current releases write only the transcript, so a missing meta gives
// the defaults rather than no drill.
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

std::optional<std::string> subagentsFolder(int64_t pid) {
    auto rec = LinkTile::record(pid);
    if (!rec) return std::nullopt;
    auto path = rec->transcriptPath(Paths::home());
    return path ? SubagentFiles::folder(*path) : std::nullopt;
}

}  // namespace

void LinkTile::openSubagent(const std::string& id) {
    auto* tab = currentTab();
    if (!tab || tab->remote) return;
    if (!SubagentFiles::plainId(id)) return flash("NO TRANSCRIPT FOR SUBAGENT " + id);
    auto folder = subagentsFolder(tab->pid);
    if (!folder) return;
    const std::string transcript = *folder + "/agent-" + id + ".jsonl";
    std::optional<Subagents::Meta> meta;
    if (auto text = readWholeFile(*folder + "/agent-" + id + ".meta.json", 1u << 20)) meta = Subagents::meta(id, *text);
    // Without a meta file, what the session's transcript told the runs, else the defaults.
    if (!meta && FileSystem::size(transcript)) {
        if (auto it = stream->subagents.find(id); it != stream->subagents.end()) meta = it->second.meta;
        else meta = Subagents::meta(id, "{}");
    }
    if (!meta) return flash("NO TRANSCRIPT FOR SUBAGENT " + id);
    drill = Drill{id, pillKey(*tab), transcript, *meta};
    drillSize = 0;
    if (!stream->subagents.empty()) stream->subagents.clear();
    stream->items.clear();
    stream->setPrompt(std::nullopt);
    stream->relayout();
    stream->canAnswer = false;
    hailField->setEnabled(false);
    const std::string head = "SUBAGENT \u00B7 " + UnicodeText::upper(meta->model.value_or(meta->type)) + " \u00B7 " +
                             UnicodeText::upper(meta->description);
    frameView->setCommand(head);
    frameView->subtitle = head;
    layoutHail();
    Log::info("link: drill into subagent " + id + " (" + meta->type + ") of " + tab->name);
    refresh();
}

void LinkTile::closeDrill() {
    if (!drill) return;
    drill.reset();
    drillSize = 0;
    lastSize = 0;
    stream->items.clear();
    stream->relayout();
    auto* tab = currentTab();
    hailField->setEnabled(tab && TabRules::canDrive(facts(*tab)));
    refresh();
}

void LinkTile::refreshDrill() {
    if (!drill) return;
    const uint64_t size = FileSystem::size(drill->path).value_or(0);
    if (size == drillSize || liveScrolling || RunLoop::main().now() - scrollSettled < 0.3 || drillLoading) return;
    drillSize = size;
    drillLoading = true;
    std::weak_ptr<LinkTile> weak = weak_from_this();
    const Drill d = *drill;
    auto poster = RunLoop::main().poster();
    Background::run("vorn.link.drill", [weak, poster, d] {
        const std::string tail = TranscriptTailFile::read(d.path, 300, 6'000'000, 524'288).value_or("");
        auto items = std::make_shared<std::vector<AgentStream::Item>>(AgentStream::itemsFromRows(AgentStream::shownRows(tail), 160));
        auto run = std::make_shared<Subagents::Run>(Subagents::run(d.meta, tail));
        poster.post([weak, d, items, run] {
            auto t = weak.lock();
            if (!t) return;
            t->drillLoading = false;
            if (!t->drill || t->drill->id != d.id || t->drill->key != d.key) return;
            t->showItems(*items, false);
            t->frameView->setCommand("SUBAGENT \u00B7 " + Subagents::branchLine(*run));
            t->frameView->subtitle = t->frameView->command();
        });
    });
}

std::pair<bool, std::string> LinkTile::drillOp(const std::string& tab, const std::string& id) {
    std::vector<TabCommands::Named> tabs;
    for (const auto& s : sessions) tabs.push_back({s.name, s.pid, s.lane != nullptr});
    auto j = TabCommands::drillTarget(tabs, tab);
    if (!j) return {false, "no tab " + tab};
    switchTo(int(*j));
    const std::string name = sessions[*j].name;
    if (id == "back") {
        closeDrill();
        return {true, "back to " + name};
    }
    openSubagent(id);
    if (drill) return {true, "drilled into " + id};
    return {false, "no subagent " + id + " in " + name};
}

}  // namespace vorn
