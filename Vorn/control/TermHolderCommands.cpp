// `term` on holder sessions: start them, list their records, attach, kill, tab, read and type into
// them. A session id is checked before any path or connection is made from it.
#include <set>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/system/ProcessTable.h"
#include "Vorn/agents/HolderPrograms.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agents/ControlCaller.h"
#include "Vorn/control/TermCommand.h"
#include "VornCore/agents/ProcessTree.h"
#include "VornCore/agents/SessionIds.h"
#include "VornCore/control/TermWords.h"
#include "VornCore/text/RawValue.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::TermCommand {

namespace {

using json = nlohmann::json;
using namespace TermWords;


// Only a JSON integer counts: 412 is taken, while "412" and 412.0 give none, as does a record
// without the key.
std::optional<int64_t> integerPid(const json& record) {
    auto pid = record.find("pid");
    if (pid == record.end() || !pid->is_number_integer()) return std::nullopt;
    return pid->get<int64_t>();
}

// A value of another type is treated as absent, so the caller's fallback applies; get<std::string>
// on it would throw.
std::optional<std::string> textField(const json& record, const char* key) {
    auto v = record.find(key);
    if (v == record.end() || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// The first word when it is a holder session id; ids of any other shape name no session.
std::optional<std::string> sessionWord(const Words& words) {
    // A missing word and a malformed id both come back empty, and the callers answer both with
    // their usage line.
    if (words.empty() || !SessionIds::isHolderId(words[0])) return std::nullopt;
    return words[0];
}

// Two separate ways: with `--agent` the agent side starts the session, and neither `--crew` nor
// the split-off command is used; without it the holder side starts a term with both.
CommandResult newSession(DeskAgents& side, const Words& words) {
    const NewWords split = splitNew(words);
    const std::string home = Paths::home();
    // Without `--cwd` the session starts in the home folder, whereas `structured` without a word
    // takes the current directory.
    const std::string cwd = expandHome(option(split.options, "--cwd").value_or(home), home);
    if (hasFlag(split.options, "--agent")) {
        const std::string kindWord = UnicodeText::lower(option(split.options, "--agent").value_or(""));
        auto kind = fromRaw<NewSession>(kindWord);
        if (!kind) {
            // Built from the enum's own cases, so a kind added there shows up in the usage line.
            // The bar goes before each kind but the first, as in "a|b|c".
            std::string kinds;
            for (auto k : allCases<NewSession>()) kinds += (kinds.empty() ? "" : "|") + std::string(rawValue(k));
            return usage("usage: vorn term new --agent <" + kinds + "> [--cwd DIR]");
        }
        auto started = side.holders->agentSide().newSession(*kind, cwd);
        if (!started) return failed("term: could not start " + kindWord);
        // The pair holds the shape first and the id second.
        return CommandResult::success({{"id", started->second}, {"agent", kindWord}, {"shape", started->first}});
    }
    std::string crew;
    // A given crew name is used as it stands, with no test for one already taken.
    if (auto named = option(split.options, "--crew")) {
        crew = *named;
    } else {
        // Only crews of tiles now in `terms` count as taken; a session with no tile open does not
        // hold its name here.
        std::set<std::string> taken;
        for (const auto& [id, tile] : side.holders->terms) taken.insert(tile->crew);
        crew = TermSessions::nextNumbered(AgentRecord::projectName(cwd), taken);
    }
    auto id = side.holders->newTerm(crew, cwd, split.command, true);
    if (!id) return failed("term: could not start a session");
    return CommandResult::success({{"id", *id}, {"crew", crew}});
}

// The holder program is looked for before the tile is touched, so a refusal leaves the desk
// unchanged. The reply says "starting" and carries no id, because newStructured's outcome is not
// known here.
CommandResult structured(DeskAgents& side, const Words& words) {
    const std::string dir = words.empty() ? Paths::currentDirectory() : expandHome(words[0], Paths::home());
    if (!HolderPrograms::laneHolderPath()) return failed("no quon-hold (VORN_LANE_HOLDER or the quon build)");
    AgentDesk& agents = side.holders->agentSide();
    if (!agents.linkOpen()) agents.toggleLink(std::nullopt);
    agents.newStructured(dir);
    return CommandResult::success({{"starting", "structured claude"}, {"cwd", dir}});
}

}  // namespace

// A file that can't be read, is not JSON or holds no object is passed over, so one bad record
// doesn't cost the caller the rest of the list.
json listRecords(const std::function<bool(const std::string& id)>& attached) {
    const std::string folder = LaneLink::sessionsFolder();
    json out = json::array();
    std::optional<std::vector<ProcessTree::Node>> processes;  // read once, when a record needs it
    for (const auto& name : FileSystem::list(folder)) {
        // The length test comes first because size() - 5 would wrap round on a shorter name; it
        // also drops a file called just ".json", whose id would be empty. For "ab12.json", 9
        // characters, the compare starts at 4 and the id is "ab12".
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        auto text = readWholeFile(folder + "/" + name, kRecordCap);
        if (!text) continue;
        // With false as the third argument a parse error gives a discarded value instead of an
        // exception.
        json record = json::parse(*text, nullptr, false);
        if (record.is_discarded() || !record.is_object()) continue;
        // The id is the file name without its ending, not a field of the record, and an `attached`
        // already in the file is overwritten.
        record["attached"] = attached(name.substr(0, name.size() - 5));
        if (auto pid = integerPid(record)) {
            if (!processes) processes = ProcessTable::snapshot();
            // Bytes to MiB: 52428800 becomes 50.
            record["rss_mb"] = ProcessTree::residentBytes(*processes, *pid) / 1048576;
        }
        out.push_back(std::move(record));
    }
    return out;
}

namespace {

CommandResult list(DeskAgents& side) {
    return CommandResult::success(listRecords([&](const std::string& id) { return side.holders->terms.count(id) > 0; }));
}

// A missing record does not end the command: the crew becomes "CREW" and attachTerm decides
// whether there is a session.
CommandResult attach(DeskAgents& side, const Words& words) {
    auto id = sessionWord(words);
    if (!id) return usage("usage: vorn term attach <id>");
    auto record = LaneLink::record(*id);
    const std::string crew = record ? textField(*record, "crew").value_or("CREW") : "CREW";
    if (!side.holders->attachTerm(*id, crew, true)) return failed("no session " + *id);
    return CommandResult::success("attached " + *id);
}

// The ledger hears of the end 3 s after a kill op went out, so that the session is not offered for
// recovery; a session nothing was sent to stays recoverable.
void noteEnded(DeskAgents& side, const std::optional<int64_t>& pid) {
    if (!pid) return;
    // The timer holds the desk side weakly, so a side gone within the 3 s is skipped. The pid is
    // copied into the closure because the reference parameter will not outlive this call.
    side.loop.after(3.0, [weak = side.weak_from_this(), pid = *pid] {
        if (auto m = weak.lock()) m->holders->agentSide().ledgerEnded(pid);
    });
}

// An open tile is tried first, then a lane, which can be ended without one; any other session is
// refused until it is attached.
CommandResult kill(DeskAgents& side, const Words& words) {
    auto id = sessionWord(words);
    if (!id) return usage("usage: vorn term kill <id>");
    // Taken before anything is sent, so the later note to the ledger doesn't depend on the record
    // outlasting the session.
    auto record = LaneLink::record(*id);
    const std::optional<int64_t> pid = record ? integerPid(*record) : std::nullopt;
    if (auto tile = side.holders->terms.find(*id); tile != side.holders->terms.end()) {
        tile->second->kill();
        noteEnded(side, pid);
        return CommandResult::success("killing " + *id);
    }
    if (LaneLink::isLane(*id)) {
        CommandResult result = side.holders->endHolderCLI(*id);
        // A refused end leaves the ledger alone, so the session can still be recovered.
        if (result.ok) noteEnded(side, pid);
        return result;
    }
    return failed("attach " + *id + " first \u2014 the holder takes orders from its viewer");
}

// A bad id, a lane and a record without an integer pid all get the same usage line, before the
// tile is opened.
CommandResult linkHolder(DeskAgents& side, const Words& words) {
    const std::string_view text = "usage: vorn term link-holder <holder-id> (a raw Vorn-held session)";
    auto id = sessionWord(words);
    if (!id || LaneLink::isLane(*id)) return usage(text);
    auto record = LaneLink::record(*id);
    auto pid = record ? integerPid(*record) : std::nullopt;
    if (!pid) return usage(text);
    AgentDesk& agents = side.holders->agentSide();
    if (!agents.linkOpen()) agents.toggleLink(std::nullopt);
    side.holders->holderTile(*id);
    // The toggle may not have opened the tile, so it is asked again. A record without a crew is
    // shown as "SESSION", while a missing cwd is passed on as missing.
    if (agents.linkOpen())
        agents.linkHolder(*id, *pid, textField(*record, "crew").value_or("SESSION"), textField(*record, "cwd"));
    return CommandResult::success("tabbed " + *id + " (pid " + std::to_string(*pid) + ")");
}

CommandResult screen(DeskAgents& side, const Words& words) {
    auto id = sessionWord(words);
    if (!id) return usage("usage: vorn term screen <holder-id>");
    // Tested before a tile is asked for, so a lane gets its own reason rather than "no Vorn-held
    // session".
    if (LaneLink::isLane(*id)) return failed(*id + " is a structured lane \u2014 it has no screen");
    auto tile = side.holders->holderTile(*id);
    if (!tile) return failed("no Vorn-held session " + *id);
    return CommandResult::success(tile->screenText());
}

// A bad id and a session without a tile get the same usage line here, where `screen` tells them
// apart.
CommandResult ghost(DeskAgents& side, const Words& words) {
    auto id = sessionWord(words);
    auto tile = id ? side.holders->holderTile(*id) : nullptr;
    if (!tile) return usage("usage: vorn term ghost <holder-id>");
    return CommandResult::success(tile->promptRuns());
}

// Exactly two words are needed, and the hex is decoded whole before anything is typed, so a
// malformed string sends no part of itself.
CommandResult keys(DeskAgents& side, const Words& words) {
    auto bytes = words.size() == 2 ? hexBytes(words[1]) : std::nullopt;
    auto id = sessionWord(words);
    if (!bytes || !id) return usage("usage: vorn term keys <holder-id> <hex>");
    // A text from this check is the reason for refusing; it comes back with code 1 before the tile
    // is fetched or a byte goes out.
    if (auto refused = ControlCaller::refuseInside(ControlCaller::holderProcesses(*id), "term keys")) return failed(*refused);
    auto tile = side.holders->holderTile(*id);
    if (!tile) return failed("no attached holder " + *id);
    tile->keys(*bytes);
    // Counts bytes, not hex digits: "6c730a" reports 3.
    return CommandResult::success({{"sent", bytes->size()}});
}

}  // namespace

// `run` passes only its holder verbs, so `keys` is what remains; a verb added to that list needs a
// test here too, or it would be handled as `keys`.
CommandResult holder(DeskAgents& side, std::string_view sub, const Words& words) {
    if (sub == "new") return newSession(side, words);
    if (sub == "structured") return structured(side, words);
    if (sub == "list") return list(side);
    if (sub == "attach") return attach(side, words);
    if (sub == "kill") return kill(side, words);
    if (sub == "link-holder") return linkHolder(side, words);
    if (sub == "screen") return screen(side, words);
    if (sub == "ghost") return ghost(side, words);
    return keys(side, words);
}

}  // namespace vorn::TermCommand
