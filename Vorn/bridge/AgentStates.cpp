/*
 * Keeps what agent sessions have declared about their state, one JSON file per session, mirrored
 * in a map that is loaded on first use. declare writes the file before the map, and observe holds
 * the map against the live session records and drops declarations that no longer apply. cli is the
 * command side: it reports pipelines, lists declarations, or finds the caller's own session
 * through its process ancestry and then reads or stores that session's state. The map is used
 * without a lock, so calls must not overlap.
 */
#include "Vorn/bridge/AgentStates.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/system/ProcessTable.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/agents/ControlCaller.h"
#include "Vorn/agents/TranscriptTailFile.h"
#include "Vorn/base/Log.h"
#include "VornCore/agents/SessionIds.h"
#include "VornCore/bridge/AgentArguments.h"
#include "VornCore/bridge/PipelineReport.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/TranscriptRows.h"

namespace vorn {
namespace {

constexpr uint64_t kSessionFileCap = 1 << 20;
constexpr uint64_t kDeclarationCap = 1 << 20;
// Bounds the walk up the parents, so that parent links forming a loop cannot keep it going.
constexpr size_t kAncestryLimit = 64;

// A file called just ".json" does not count: at least one character must come before the ending.
bool endsWithJson(const std::string& name) { return name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0; }

Json asObject(const AgentDeclaration& d) {
    auto text = d.encoded();
    if (!text) return Json::object();
    // Exceptions are off, so text that fails to parse gives a discarded value, which is no object
    // and ends up as {}.
    auto parsed = Json::parse(*text, nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

// An unreadable file and one that holds no JSON object both give nothing, so callers can pass over
// a bad record as if it were absent.
std::optional<AgentRecord> readRecord(const std::string& path) {
    auto text = readWholeFile(path, kSessionFileCap);
    if (!text) return std::nullopt;
    auto json = JsonPick::parseObject(*text);
    if (!json) return std::nullopt;
    return AgentRecord::fromJson(*json);
}

}  // namespace

// Each source left empty gets the real system's answer, so the rest of the class can call them all
// without checking, while tests may replace any one of them.
AgentStates::AgentStates(Sources sources) : sources_(std::move(sources)) {
    if (!sources_.home) sources_.home = [] { return Paths::home(); };
    if (!sources_.alive) sources_.alive = [](int64_t pid) { return Pid::alive(pid); };
    if (!sources_.parent)
        sources_.parent = [](int64_t pid) -> std::optional<int64_t> {
            auto facts = ProcessTable::facts(static_cast<pid_t>(pid));
            if (!facts) return std::nullopt;
            return static_cast<int64_t>(facts->parent);
        };
    if (!sources_.now) sources_.now = [] { return std::chrono::system_clock::now(); };
}

AgentStates& AgentStates::shared() {
    static AgentStates states;
    return states;
}

std::string AgentStates::dir() const { return sources_.home() + "/Library/Application Support/Vorn/agent-state"; }
std::string AgentStates::sessionsDir() const { return sources_.home() + "/.claude/sessions"; }

std::map<std::string, AgentStates::Stored>& AgentStates::cache() {
    // One load per run; a store whose home moved (tests give each its own) loads afresh.
    if (cache_ && loadedFrom_ == dir()) return *cache_;
    // The map exists before the folder is listed, so a folder that cannot be listed counts as
    // loaded and empty and is not tried again until the home changes.
    cache_.emplace();
    loadedFrom_ = dir();
    auto names = FileSystem::listing(dir());
    if (!names) return *cache_;
    for (const auto& name : *names) {
        if (!endsWithJson(name)) continue;
        const std::string path = dir() + "/" + name;
        auto text = readWholeFile(path, kDeclarationCap);
        if (!text) continue;
        auto decoded = AgentDeclaration::decode(*text);
        // The session names the file that a drop removes: a file naming anything but a plain agent
        // session is left alone and unseen.
        if (!decoded || !SessionIds::isAgentSessionId(decoded->session)) continue;
        (*cache_)[decoded->session] = Stored{*decoded, path};
    }
    return *cache_;
}

// The view is rebuilt on every call, so the returned reference shows the state at that call and
// its entries are replaced by the next one.
const std::map<std::string, AgentDeclaration>& AgentStates::all() {
    view_.clear();
    for (const auto& [session, stored] : cache()) view_.emplace(session, stored.declaration);
    return view_;
}

std::optional<AgentDeclaration> AgentStates::get(const std::string& session) {
    auto& c = cache();
    auto it = c.find(session);
    if (it == c.end()) return std::nullopt;
    return it->second.declaration;
}

Result<void, std::string> AgentStates::write(const AgentDeclaration& d) {
    // Checked before the id becomes part of a path: anything else, such as text with slashes,
    // could name a file outside this folder.
    if (!SessionIds::isAgentSessionId(d.session)) return tl::unexpected("not a session id: " + d.session);
    auto text = d.encoded();
    if (!text) return tl::unexpected(std::string("the declaration cannot be written as JSON"));
    Paths::makeDirectories(dir());
    return writeFileAtomically(dir() + "/" + d.session + ".json", *text);
}

Result<void, std::string> AgentStates::declare(const AgentDeclaration& d) {
    // Disk comes first: if the write fails, the map still holds the earlier declaration and the
    // caller gets the error.
    if (auto written = write(d); !written) return written;
    auto& c = cache();
    const std::string file = dir() + "/" + d.session + ".json";
    // A declaration loaded from a file with another name would leave two files for one session,
    // and a later load could bring the old one back.
    if (auto old = c.find(d.session); old != c.end() && old->second.file != file) FileSystem::remove(old->second.file);
    c[d.session] = Stored{d, file};
    std::string line = "agent-state: " + d.session.substr(0, 8) + " \u2192 " + std::string(AgentDeclaration::word(d.state));
    if (d.by) line += " by " + *d.by;
    Log::info(line);
    // Runs after both file and map are updated, so a listener that calls get sees the new
    // declaration.
    if (declared) declared();
    return {};
}

void AgentStates::drop(const std::string& session, const std::string& why) {
    // With the map loaded, the stored path is removed, whatever its name. Without it nothing is
    // loaded just to delete: the path is built from the id, which therefore has to pass the id
    // check.
    if (cache_) {
        auto it = cache_->find(session);
        if (it != cache_->end()) {
            FileSystem::remove(it->second.file);
            cache_->erase(it);
        }
    } else if (SessionIds::isAgentSessionId(session)) {
        FileSystem::remove(dir() + "/" + session + ".json");
    }
    Log::info("agent-state: " + session.substr(0, 8) + " cleared (" + why + ")");
}

void AgentStates::observe(const std::vector<AgentRecord>& live) {
    std::map<std::string, std::string> status;
    // Should two live records carry the same session, the first one's status counts, as emplace
    // does not overwrite.
    for (const auto& r : live) status.emplace(r.sessionId, r.status);
    auto& c = cache();
    // Sessions to drop are gathered first, since drop erases from the very map being walked.
    std::vector<std::pair<std::string, std::string>> drops;
    for (auto& [session, stored] : c) {
        auto it = status.find(session);
        if (it == status.end()) {
            drops.emplace_back(session, "session ended");
            continue;
        }
        // Remembered before observe, which may change the flag. The file is rewritten only when it
        // did change, so a later load knows the session was already seen idle, and polls that
        // change nothing cost no write.
        const bool sawIdle = stored.declaration.sawIdle;
        if (!stored.declaration.observe(it->second)) {
            drops.emplace_back(session, "new turn");
        } else if (stored.declaration.sawIdle != sawIdle) {
            if (auto text = stored.declaration.encoded()) writeFileAtomically(stored.file, *text);
        }
    }
    for (const auto& [session, why] : drops) drop(session, why);
}

std::optional<AgentRecord> AgentStates::session(const std::vector<int32_t>& ancestry) {
    // Order decides: the first pid with a readable record wins, and the remaining ones are not
    // looked at.
    for (int32_t pid : ancestry) {
        if (pid <= 0) continue;
        if (auto r = readRecord(sessionsDir() + "/" + std::to_string(pid) + ".json")) return r;
    }
    return std::nullopt;
}

std::vector<int64_t> AgentStates::ancestry(int64_t pid) {
    std::vector<int64_t> out;
    // The list starts with the process itself and never includes pid 1: with 900 started by 400
    // and 400 by 1, it is 900, 400. An unknown parent, or a process that is its own parent, ends
    // it early.
    while (pid > 1 && out.size() < kAncestryLimit) {
        out.push_back(pid);
        auto parent = sources_.parent(pid);
        if (!parent || *parent == pid) break;
        pid = *parent;
    }
    return out;
}

std::optional<std::vector<AgentRecord>> AgentStates::liveRecords() {
    auto names = FileSystem::listing(sessionsDir());
    // Nothing means that the folder could not be listed; an empty vector means that it was, but no
    // record qualified.
    if (!names) return std::nullopt;
    std::vector<AgentRecord> out;
    for (const auto& name : *names) {
        if (!endsWithJson(name)) continue;
        auto r = readRecord(sessionsDir() + "/" + name);
        // Record files can outlive their process, so the pid must still be alive; desktop sessions
        // are left out as well.
        if (!r || !sources_.alive(r->pid) || r->desktopSession()) continue;
        out.push_back(std::move(*r));
    }
    return out;
}

Json AgentStates::pipelines(std::optional<int64_t> only) {
    auto live = liveRecords();
    if (!live) return Json::array();
    std::vector<PipelineReport::Agent> agents;
    const std::string home = sources_.home();
    for (auto& r : *live) {
        if (only && r.pid != *only) continue;
        std::string text;
        if (auto path = r.transcriptPath(home))
            text = TranscriptTailFile::read(*path, 300, 6'000'000, 524'288).value_or("");
        // A missing or unreadable transcript leaves the text empty, so the agent still appears in
        // the report.
        auto runs = AgentPipeline::runs(AgentStream::shownRows(text));
        // The record is moved away here, so its transcript path has to be asked for earlier.
        agents.push_back({std::move(r), std::move(runs)});
    }
    return PipelineReport::report(agents);
}

AgentStates::Reply AgentStates::cli(const std::vector<std::string>& args, std::optional<int64_t> caller) {
    const auto read = AgentArguments::read(args);
    const Json usage = std::string(AgentArguments::usage);
    switch (read.verb()) {
        case AgentArguments::Verb::usage: return {false, 1, usage};
        case AgentArguments::Verb::pipeline: return {true, 0, pipelines(read.pipelinePid())};
        case AgentArguments::Verb::states: {
            std::vector<AgentDeclaration> list;
            for (const auto& [session, d] : all()) list.push_back(d);
            // Newest first. The input comes from a map ordered by session, and the stable sort
            // keeps that order among equal times.
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.at > b.at; });
            Json out = Json::array();
            for (const auto& d : list) out.push_back(asObject(d));
            return {true, 0, out};
        }
        case AgentArguments::Verb::state: break;
    }
    // Only anchors inside the caller's own ancestry are believed: no process speaks for another agent.
    std::vector<int32_t> anchors;
    if (caller) {
        const auto line = ancestry(*caller);
        // If the caller's line is 900, 400 and the arguments name 400 and 777, only 400 remains.
        // An unknown caller leaves no anchors at all, which ends in the "no session" answer below.
        const std::set<int64_t> mine(line.begin(), line.end());
        for (int32_t a : read.anchors)
            if (mine.count(a)) anchors.push_back(a);
    }
    auto record = session(anchors);
    if (!record) return {false, 4, std::string(AgentArguments::noSession)};
    // Without a second word there is no state to store, so this is a query. A session that has
    // declared nothing is answered with a null state and the status from its own record.
    if (read.positional.size() < 2) {
        if (auto d = get(record->sessionId)) return {true, 0, asObject(*d)};
        return {true, 0, Json{{"session", record->sessionId}, {"state", nullptr}, {"harness", record->status}}};
    }
    auto state = AgentDeclaration::stateFromWord(UnicodeText::lower(read.positional[1]));
    if (!state) return {false, 1, usage};
    const auto summary = read.option("summary"), next = read.option("next"), by = read.option("by"),
               evidence = read.option("evidence"), looked = read.option("looked");
    // The combination of state and options is judged before anything is built or stored, so a
    // refused declaration leaves the earlier one in place.
    if (auto refusal = AgentDeclaration::refusal(*state, summary, next, by, evidence, looked))
        return {false, 1, *refusal};
    AgentDeclaration d(record->sessionId, record->pid, *state, summary, next, by, evidence, looked, sources_.now());
    if (auto stored = declare(d); !stored) return {false, 1, "could not store the declaration: " + stored.error()};
    return {true, 0, asObject(d)};
}

CommandResult AgentStates::command(const std::vector<std::string>& args) {
    const Reply reply = shared().cli(args, ControlCaller::pid());
    if (reply.ok) return CommandResult::success(reply.data);
    return CommandResult::failure(reply.code, reply.data);
}

}  // namespace vorn
