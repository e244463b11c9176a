/*
 * Keeps one lane to a holder process and turns that lane's stream of items into single replies.
 * Both ways in, warm and whenReady, try a running session first and spawn a holder only when none
 * can be attached; pollStart then looks again until the holder serves, dies or runs out of looks,
 * and settle answers the queued callers. With a lane in place, send marks where the turn begins,
 * and changed, hooked to the lane's onChange, handles closing, permission requests and the end of
 * the turn in that order. Timers and the lane hold the agent weakly, so a late one does nothing.
 */
#include "Vorn/ask/AskAgent.h"

#include <algorithm>
#include <chrono>
#include <random>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/system/Environment.h"
#include "VornCore/ask/AskAgentPermit.h"
#include "VornCore/text/UnicodeText.h"
#include "Vorn/agents/HolderPrograms.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/desk/KespDoor.h"
#include "Vorn/agents/AgentHelper.h"
#include "Vorn/base/Log.h"

namespace vorn {

using Json = nlohmann::json;
namespace U = UnicodeText;

namespace {

// An unset and an empty setting both give "sonnet". It is read at each spawn, so a new choice
// reaches the next session and not the one already running.
std::string model() {
    auto m = UserDefaults::standard().string("ask.model");
    return m && !m->empty() ? *m : "sonnet";
}

std::string socketOf(const std::string& id) { return Paths::join(LaneLink::sessionsFolder(), id + ".sock"); }

// Shortens text for the log only; onPermit gets the request whole.
std::string cut(const std::string& text, size_t n) { return std::string(U::characterPrefix(text, n)); }

}  // namespace

// The names have the form mcp__server__tool, and the server part must match the keys written by
// mcpConfig. kesp_run is not among them, so its calls come back as permission requests and changed
// decides on them; a name added here runs without that step.
const std::vector<std::string>& AskAgent::readOnlyTools() {
    static const std::vector<std::string> tools = {
        "mcp__kesp__kesp_find",      "mcp__kesp__kesp_describe",    "mcp__kesp__kesp_orient",  "mcp__kesp__kesp_owners",
        "mcp__kesp__kesp_traps",     "mcp__kesp__kesp_permissions", "mcp__kesp__kesp_vocab",   "mcp__kesp__kesp_inventory",
        "mcp__kesp__kesp_coverage",  "mcp__vorn__desk_windows",     "mcp__vorn__desk_status",  "mcp__vorn__desk_layout",
        "mcp__vorn__desk_doctor"};
    return tools;
}

// The promise that state reads are allowed automatically is kept by changed, which looks for
// records starting with "state."; alter the two together. The SAY line is not cut off here:
// changed passes the reply on with it.
const std::string& AskAgent::systemPrompt() {
    static const std::string prompt =
        "You are the ship's computer on this Mac, answering its owner through Vorn's COMPUTER panel. Be brief: at most "
        "three short sentences, plain text, no markdown headings. Read the Mac with the kesp tools (kesp_find, then "
        "kesp_describe; state reads are safe) and the desk with the vorn tools. For live numbers (temperatures, per-app "
        "CPU and memory, battery, disk, network) call kesp_run on the matching system.state record (e.g. "
        "state.resources): state reads are safe and are allowed automatically. Call kesp_run on anything else only when "
        "the person asked you to change something; say what you changed. If a thing can't be done from here, say so "
        "plainly and name the Settings page. End every reply with one line: SAY: <one short sentence to speak aloud>.";
    return prompt;
}

// Also the working directory of the session, so it has to exist before the holder starts.
std::string AskAgent::dir() {
    std::string folder = Paths::join(Paths::appSupport(), "ask");
    Paths::makeDirectories(folder);
    return folder;
}

std::string AskAgent::mcpConfig() {
    // kesp-mcp is expected in the same folder as KespDoor's path.
    const std::string kespFolder = Paths::parent(KespDoor::path());
    Json config = {{"mcpServers",
                    {{"kesp",
                      {{"command", Paths::join(kespFolder, "kesp-mcp")},
                       {"env", {{"KESP_INDEX", KespDoor::index()}, {"KESP_CALLER", "vorn-ask-agent"}}}}},
                     {"vorn", {{"command", AgentHelper::defaultPath()}, {"args", Json::array({"mcp"})}}}}}};
    const std::string path = Paths::join(dir(), "mcp.json");
    (void)writeFileAtomically(path, config.dump(2) + "\n");
    return path;
}

std::optional<std::string> AskAgent::existingHolder() {
    // The folder's own listing order is arbitrary here; sorted names make the choice repeatable.
    auto names = FileSystem::list(LaneLink::sessionsFolder());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        // A bare ".json" has no id and is skipped; "0a1b2c3d.json" gives the id "0a1b2c3d".
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        const std::string id = name.substr(0, name.size() - 5);
        auto record = LaneLink::record(id);
        if (!record || !record->is_object()) continue;
        auto lane = record->find("lane");
        auto crew = record->find("crew");
        if (lane == record->end() || !lane->is_string() || *lane != "agent") continue;
        if (crew == record->end() || !crew->is_string() || *crew != "ASK") continue;
        // A holder killed outright leaves its socket file: only a live holder is worth attaching to.
        auto holder = record->find("holder_pid");
        // A record without an integer holder_pid is not rejected here; its socket file alone then
        // decides.
        if (holder != record->end() && holder->is_number_integer() && !Pid::alive(holder->get<int64_t>())) continue;
        if (Paths::exists(socketOf(id))) return id;
    }
    return std::nullopt;
}

// What stands before the lone "--" is for the holder, what follows it is for claude. The allowed
// tools go as one argument, joined by commas.
std::vector<std::string> AskAgent::holderArguments(const std::string& id, const std::string& model, const std::string& mcpPath) {
    std::string allowed;
    for (const auto& t : readOnlyTools()) allowed += (allowed.empty() ? "" : ",") + t;
    return {"--id",         id,         "--crew",       "ASK",    "--cwd",         dir(),
            "--agent",      "claude",   "--",           "--model", model,          "--restricted",
            "--tools",      "",         "--mcp-config", mcpPath,  "--strict-mcp-config", "--allowedTools",
            allowed,        "--append-system-prompt",   systemPrompt()};
}

std::map<std::string, std::string> AskAgent::scrubbedEnvironment(std::map<std::string, std::string> env) {
    // erase returns the next entry, so only the branch that keeps an entry steps forward.
    for (auto it = env.begin(); it != env.end();) {
        const std::string& k = it->first;
        if (k == "CLAUDECODE" || k == "CLAUDE_PID" || k == "CLAUDE_EFFORT" || k == "AI_AGENT" || U::startsWith(k, "CLAUDE_CODE_"))
            it = env.erase(it);
        else
            ++it;
    }
    // The holder writes its socket where this application looks for it.
    env["VORN_SESSIONS_DIR"] = LaneLink::sessionsFolder();
    return env;
}

// Returns once the process is launched, not once it serves: `starting` is set and the caller must
// go on with pollStart. On a refusal `starting` stays as it was.
Result<std::string, std::string> AskAgent::spawn() {
    auto holder = holderProgram ? holderProgram() : HolderPrograms::laneHolderPath();
    if (!holder) return tl::unexpected(std::string("needs Vorn's quon holder"));
    if (auto why = LaneStart::knownMissing("claude")) return tl::unexpected(*why);
    std::random_device rd;
    char id[9];
    // Eight hex digits and the terminator fill the nine bytes: 255 becomes "000000ff".
    std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(rd()));
    const std::string m = model();
    std::vector<std::string> argv = {*holder};
    // Building the arguments also writes the MCP file, so it is in place before the launch.
    for (auto& a : holderArguments(id, m, mcpConfig())) argv.push_back(a);
    Paths::makeDirectories(LaneLink::sessionsFolder());
    auto launched = LaneStart::launch(argv, scrubbedEnvironment(Environment::all()), id, "claude");
    if (!launched) {
        Log::warn("ask-agent: could not start: " + launched.error());
        return tl::unexpected("could not start the session holder: " + launched.error());
    }
    starting = *launched;
    Log::info("ask-agent: + ASK [" + std::string(id) + "] CLAUDE \u00B7 " + U::upper(m) + ", restricted, MCP kesp + vorn");
    return std::string(id);
}

void AskAgent::take(std::shared_ptr<LaneLink> link, const std::string& id) {
    std::weak_ptr<AskAgent> weak = weak_from_this();
    // The agent owns the lane and the lane owns this callback; a strong pointer here would keep
    // both alive for good.
    link->onChange = [weak] {
        if (auto self = weak.lock()) self->changed();
    };
    lane = std::move(link);
    holderID = id;
}

// A failed connect leaves lane and holderID untouched, so the callers can go on to spawn a holder
// or look again later.
bool AskAgent::attach(const std::string& id) {
    auto link = LaneLink::make(id);
    if (!link->connect()) return false;
    take(std::move(link), id);
    return true;
}

void AskAgent::warm() {
    if (lane || starting) return;
    if (auto id = existingHolder(); id && attach(*id)) return;
    // Nobody asked for this session yet, so a refusal is dropped; whenReady tries again and
    // reports its own.
    if (auto id = spawn()) pollStart(*id, 0);
}

void AskAgent::whenReady(Ready done) {
    if (lane) return done(lane, "");
    // Queued before the search, so that settle reaches this caller too. While a holder is
    // starting, joining the queue is enough: the running pollStart answers it.
    ready_.push_back(std::move(done));
    if (starting) return;
    if (auto id = existingHolder(); id && attach(*id)) return settle("");
    auto id = spawn();
    if (!id) return settle(id.error());
    pollStart(*id, 0);
}

void AskAgent::settle(const std::string& why) {
    // The queue is emptied before the first call, so a callback that calls whenReady again adds to
    // a fresh list and not to the one being walked.
    auto waiting = std::move(ready_);
    ready_.clear();
    for (auto& done : waiting) done(lane, lane ? std::string() : why);
}

void AskAgent::pollStart(const std::string& id, int tries) {
    // Ends a leftover chain of looks: the start was given up, another id is starting, or a lane
    // has arrived.
    if (!starting || starting->id() != id || lane) return;
    // A holder that ended before it served leaves its reason; one that serves is taken.
    const LaneStart::Fate fate = starting->fate();
    if (fate == LaneStart::Fate::died) {
        const std::string why = starting->reason();
        starting.reset();
        return settle(why);
    }
    // A holder that serves but refuses the connection falls through and gets another look.
    if (fate == LaneStart::Fate::serving && attach(id)) {
        starting.reset();
        return settle("");
    }
    // With startLooks at 60 and 0.1 s between looks, this gives up after about 6 s.
    if (tries >= startLooks) {
        starting.reset();
        Log::warn("ask-agent: ASK [" + id + "] did not come up");
        return settle("its session did not come up");
    }
    std::weak_ptr<AskAgent> weak = weak_from_this();
    RunLoop::main().after(0.1, [weak, id, tries] {
        if (auto self = weak.lock()) self->pollStart(id, tries + 1);
    });
}

// Without a lane nothing is sent and `reply` is not called, so go through whenReady first.
void AskAgent::send(const std::string& question, std::function<void(const std::string&)> reply) {
    if (!lane) return;
    waiting = std::move(reply);
    // Taken before the question is sent, so whatever the question adds to the stream counts as
    // part of this turn.
    sentAt = lane->stream.items().size();
    const uint64_t turn = ++turn_;
    lane->say(question);
    std::weak_ptr<AskAgent> weak = weak_from_this();
    RunLoop::main().after(turnLimit, [weak, turn] {
        auto self = weak.lock();
        // The timer is not cancelled when a turn ends. Its number tells it apart: the timer of
        // turn 1 finds turn_ at 2 and leaves the newer question alone.
        if (!self || self->turn_ != turn || !self->waiting) return;
        // The callback is taken out and cleared before it runs, so it may send the next question
        // without having its new `waiting` wiped.
        auto report = std::move(self->waiting);
        self->waiting = nullptr;
        report("\u2298 The ASK agent did not answer.");
    });
}

void AskAgent::changed() {
    if (!lane) return;
    if (lane->closed) {
        // The holder went: the next question finds or starts another session.
        Log::info("ask-agent: lane " + holderID.value_or("?") + " closed");
        lane->onChange = nullptr;
        lane.reset();
        holderID.reset();
        // Request ids of the closed session must not hide a request of the next one.
        permitShown.reset();
        if (waiting) {
            auto report = std::move(waiting);
            waiting = nullptr;
            report("\u2298 The ASK agent did not answer.");
        }
        return;
    }
    // A copy, because onPermit runs before the turn check below and may change or drop the lane
    // while items are still being read.
    const LaneStream stream = lane->stream;
    const auto& items = stream.items();
    // The same request stays pending over several changes; its id is remembered so that it is
    // handled once.
    if (auto pending = stream.pending(); pending && pending->requestId && pending->requestId != permitShown) {
        const std::string requestID = *pending->requestId;
        permitShown = requestID;
        const std::vector<std::string> answers =
            pending->tag == "PERMIT" && !pending->answers.empty() ? pending->answers : pending->options;
        // The latest tool item is looked up for the log line alone and has no part in the
        // decision.
        const AgentStream::Item* tool = nullptr;
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (it->kind == AgentStream::Kind::tool) {
                tool = &*it;
                break;
            }
        std::string list;
        for (const auto& a : answers) list += (list.empty() ? "\"" : ", \"") + a + "\"";
        Log::info("ask-agent: permit " + pending->tag + " text=" + cut(pending->text, 200) +
                  " detail=" + cut(pending->detail.value_or(""), 200) + " answers=[" + list + "] \u00B7 tool=" +
                  (tool ? tool->tag : std::string("-")) + " " + (tool ? cut(tool->text, 200) : "") + " \u00B7 " +
                  (tool ? cut(tool->detail.value_or(""), 120) : ""));
        // Only the request's own text counts: a detail or another tool naming a state record is
        // no reason to allow anything.
        std::optional<std::string_view> detail;
        if (pending->detail) detail = *pending->detail;
        if (auto record = AskAgentPermit::kespRunRecord(pending->text, detail); record && U::startsWith(*record, "state.")) {
            // The first answer starting with "allow" in either case is sent back as it was
            // offered: of "Allow once" and "Deny", "Allow once". With no such answer the request
            // goes to onPermit like the others.
            for (const auto& a : answers)
                if (U::startsWith(U::lower(a), "allow")) {
                    Log::info("ask-agent: auto-allowed read " + *record);
                    lane->answer(requestID, a);
                    return;
                }
        }
        if (onPermit) {
            // Bound to the lane that asked: a choice made after it closed is dropped and does not
            // reach a later session.
            std::weak_ptr<LaneLink> weakLane = lane;
            onPermit(pending->text, answers, [weakLane, requestID](const std::string& chosen) {
                if (auto l = weakLane.lock()) l->answer(requestID, chosen);
            });
        }
    }
    // Idle alone is not enough, since the lane may still be idle from before the question;
    // something new must have arrived as well.
    if (waiting && stream.state() == "idle" && sentAt < items.size()) {
        const AgentStream::Item *says = nullptr, *fault = nullptr;
        // The last match wins: with sentAt 4 and spoken items at 5 and 7, item 7 is the reply. A
        // fault is reported only when nothing was said.
        for (size_t i = sentAt; i < items.size(); ++i) {
            if (items[i].kind == AgentStream::Kind::says) says = &items[i];
            if (items[i].kind == AgentStream::Kind::fault) fault = &items[i];
        }
        if (!says && !fault) return;
        const std::string reply = says ? says->text : "\u2298 " + fault->text;
        auto report = std::move(waiting);
        waiting = nullptr;
        report(reply);
    }
}

}  // namespace vorn
