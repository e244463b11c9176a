// Terminal sessions in holders: starting a holder for a command, attaching a terminal tile to a
// holder's socket, the tile's end when the holder goes or the session is ended, closing its window,
// reattaching at start-up with the rest of the agent side, crew numbering and the live structured
// sessions.
#include <chrono>
#include <random>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/system/Environment.h"
#include "Platform/ui/Window.h"
#include "Vorn/agentdesk/AgentTabsRestore.h"
#include "Vorn/agentdesk/LinkedStart.h"
#include "Vorn/agentdesk/NewSessionStart.h"
#include "Vorn/agentdesk/StructuredStart.h"
#include "Vorn/agents/HolderPrograms.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/agentdesk/LinkDesk.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agents/VornTerminalView.h"
#include "Vorn/base/CommandResult.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/LiveAgents.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/agents/HolderEnvironment.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/agents/NewSession.h"
#include "VornCore/agents/SessionIds.h"
#include "VornCore/control/TermWords.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

using nlohmann::json;

namespace {

// The user defaults key of the ids whose tiles are kept off the desk. It outlives the program, so
// reattachTerms can leave the same sessions hidden at the next start.
const std::string kHidden = "term.hidden";

// One engine, seeded once, serves the whole run. The 32-bit draw is padded to eight lower-case hex
// digits, so 255 becomes "000000ff". Nothing here rules out a repeat; drawSessionId checks for
// that.
std::string randomId() {
    static std::mt19937 rng{std::random_device{}()};
    return fmt::format("{:08x}", uint32_t(rng()));
}

void editHidden(const std::string& id, bool add) {
    auto& defaults = UserDefaults::standard();
    auto list = defaults.stringArray(kHidden).value_or(std::vector<std::string>{});
    auto it = std::find(list.begin(), list.end(), id);
    // Returns when the list is already as wanted: adding an id that is present, or removing one
    // that is absent. This keeps duplicates out and means the erase below has a valid iterator.
    if (add == (it != list.end())) return;
    if (add) list.push_back(id);
    else list.erase(it);
    defaults.setStringArray(kHidden, list);
}

bool isHidden(const std::string& id) {
    auto list = UserDefaults::standard().stringArray(kHidden).value_or(std::vector<std::string>{});
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The holder of a record is gone when its own pid no longer runs; a record without one counts as
// gone once nothing accepts on its socket (the caller has just tried).
bool holderGone(const json& record) {
    auto pid = record.find("holder_pid");
    if (pid == record.end() || !pid->is_number_integer()) return true;
    return !Pid::alive(pid->get<int64_t>());
}

// A missing or non-string crew falls back to "CREW"; laneHolders uses "AGENT" for the same gap.
std::string crewOf(const json& record) {
    auto c = record.find("crew");
    return c != record.end() && c->is_string() ? c->get<std::string>() : "CREW";
}

}  // namespace

TermSessions::TermSessions(DeskAgents& side)
    : side(side),
      tabs(std::make_unique<AgentTabsRestore>(*this)),
      structured(std::make_unique<StructuredStart>(*this)),
      linked(std::make_unique<LinkedStart>(*this)),
      starts(std::make_unique<NewSessionStart>(*this)) {}

// Defined here, where the headers of the four component types are included, because destroying a
// unique_ptr needs the complete type.
TermSessions::~TermSessions() = default;

std::string TermSessions::holderPath() const { return HolderPrograms::termHolderPath(); }

void TermSessions::saveMulti() { tabs->save(); }

void TermSessions::restoreMulti() { tabs->restore(); }

std::optional<std::string> TermSessions::newStructured(const std::string& cwd, const std::string& agent,
                                                        const std::optional<std::string>& crew,
                                                        const std::vector<std::string>& claudeArgs,
                                                        const std::optional<std::string>& greet) {
    return structured->start(cwd, agent, crew, claudeArgs, greet);
}

bool TermSessions::newLinked(const std::string& cwd, const std::optional<std::string>& resume,
                             std::optional<int64_t> replacing, const std::optional<std::string>& greet) {
    return linked->start(cwd, resume, replacing, greet);
}

std::optional<std::pair<std::string, std::string>> TermSessions::newSession(NewSession kind, const std::string& cwd) {
    return starts->session(kind, cwd);
}

void TermSessions::newCrew(const std::optional<BridgeAgent>& near) { starts->crew(near); }

// Looks without building: null while agentSide() has not yet made the desk, when the desk is some
// other AgentDesk, or when it has no tile. Callers must test the result.
LinkTile* TermSessions::linkTile() {
    auto* desk = dynamic_cast<LinkDesk*>(agentDesk.get());
    return desk ? desk->link.get() : nullptr;
}

// Built on first use and then kept. The desk is handed a weak reference to the agent side, which
// is empty unless a shared_ptr already owns that side.
AgentDesk& TermSessions::agentSide() {
    if (!agentDesk) agentDesk = std::make_shared<LinkDesk>(side.weak_from_this());
    return *agentDesk;
}

std::string TermSessions::drawSessionId() {
    // A record or socket left under a drawn id (a stale socket would attach to the wrong session)
    // sends the draw round again.
    const std::string folder = LaneLink::sessionsFolder();
    std::string id = randomId();
    // Either file is enough to reject an id. The counter bounds the loop at 64 further draws.
    for (int i = 0; i < 64 && (Paths::exists(folder + "/" + id + ".json") || Paths::exists(folder + "/" + id + ".sock")); ++i)
        id = randomId();
    return id;
}

// Gives the lowest free number, counting from 2: with ORCA and ORCA·2 taken the answer is ORCA·3,
// and with ORCA and ORCA·3 taken it is ORCA·2. The loop ends because the set is finite.
std::string TermSessions::nextNumbered(const std::string& name, const std::set<std::string>& taken) {
    if (!taken.count(name)) return name;
    for (int n = 2;; ++n) {
        std::string candidate = name + "\u00B7" + std::to_string(n);
        if (!taken.count(candidate)) return candidate;
    }
}

// Launches the holder as a detached process, then blocks the calling thread for about a second at
// most until a tile attaches to its socket. The id is returned only once the tile is registered in
// terms.
std::optional<std::string> TermSessions::newTerm(const std::string& crew, const std::string& cwd,
                                                  const std::vector<std::string>& command, bool shown) {
    const std::string folder = LaneLink::sessionsFolder();
    const std::string id = drawSessionId();
    const std::string holder = holderPath();
    // The command's words follow "--" as separate arguments, which keeps them apart from the
    // holder's own options.
    std::vector<std::string> argv{holder, "--id", id, "--crew", crew, "--cwd", cwd, "--"};
    argv.insert(argv.end(), command.begin(), command.end());
    auto launched = ChildProcess::launchDetached(argv, HolderEnvironment::terminalSet(Environment::all()));
    if (!launched) {
        Log::warn("term: cannot start holder at " + holder + ": " + launched.error());
        return std::nullopt;
    }
    // The socket file exists a moment before the holder listens on it: connecting is retried until
    // the one-second deadline rather than failing on the first refusal.
    const std::string sock = folder + "/" + id + ".sock";
    // The steady clock keeps the wait at one second even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::shared_ptr<TermTile> tile;
    while (!tile) {
        if (Paths::exists(sock)) {
            // Each attempt gets a new tile and only one that attached is kept, so a refused
            // attempt leaves no state behind for the next.
            auto candidate = TermTile::make(id, crew);
            if (candidate->attach()) tile = candidate;
        }
        // Tested after the attempt, so at least one look at the socket is made and a success does
        // not wait out the 25 ms pause.
        if (tile || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!tile) {
        Log::warn("term: [" + id + "] no holder listening");
        return std::nullopt;
    }
    adoptTerm(tile, shown);
    Log::info(fmt::format("term: + {} [{}] {} in {}{}", crew, id, TermWords::joined(command, 0), cwd,
                          shown ? "" : " (hidden)"));
    return id;
}

// An id that already has a tile counts as success and its tile is left as it is: `shown` has no
// effect then. Use showTerm or hideTerm to change it.
bool TermSessions::attachTerm(const std::string& id, const std::string& crew, bool shown) {
    if (terms.count(id)) return true;
    auto tile = TermTile::make(id, crew);
    if (!tile->attach()) {
        Log::warn("term: [" + id + "] no holder listening");
        return false;
    }
    adoptTerm(tile, shown);
    return true;
}

// The one place where an attached tile enters terms; newTerm and attachTerm both end here. The
// callbacks hold the agent side weakly, so a tile neither keeps it alive nor reaches it after it
// is gone.
void TermSessions::adoptTerm(const std::shared_ptr<TermTile>& tile, bool shown) {
    std::weak_ptr<DeskAgents> weak = side.weak_from_this();
    tile->onGone = [weak](TermTile& t) {
        if (auto side = weak.lock()) side->holders->termGone(t);
    };
    tile->onExited = [weak](TermTile& t) {
        // A tile that does not end with its window stays registered when its program exits; it
        // leaves through termGone once the holder goes.
        if (!t.endsWithWindow()) return;
        if (auto side = weak.lock()) side->holders->endTerm(t, "exited");
    };
    terms[tile->id] = tile;
    if (shown) {
        side.windows->addTile(tile->window, "VORN·TERM · " + tile->crew);
        // A tile on the desk is laid out at once: its holder learns the size before the program
        // draws (a new session's program waits for it).
        tile->fitWindow();
    } else {
        // Saved as well as applied, so a session started or attached off the desk is still hidden
        // after a restart.
        editHidden(tile->id, true);
        tile->setOnDesk(false);
    }
}

void TermSessions::termGone(TermTile& tile) {
    auto it = terms.find(tile.id);
    // Comparing the pointer as well as the id makes a late call from a tile that was already
    // detached, ended or replaced do nothing, rather than remove another tile under the same id.
    if (it == terms.end() || it->second.get() != &tile) return;
    auto keep = it->second;  // the tile lives to the end of this call
    terms.erase(it);
    editHidden(tile.id, false);
    side.windows->removeTile(tile.window->windowNumber());
    tile.window->orderOut();
    Log::info(fmt::format("term: - {} [{}] holder gone", tile.crew, tile.id));
}

// The kill goes out first, even for a tile no longer in terms. The entry is then dropped at once
// without waiting for the holder, so a later onGone from this tile finds nothing to remove.
void TermSessions::endTerm(TermTile& tile, const std::string& why) {
    tile.kill();
    auto it = terms.find(tile.id);
    if (it == terms.end() || it->second.get() != &tile) return;
    // The map may hold the last reference, and the tile is still used below after the erase.
    auto keep = it->second;
    terms.erase(it);
    editHidden(tile.id, false);
    side.windows->removeTile(tile.window->windowNumber());
    tile.window->orderOut();
    Log::info(fmt::format("term: - {} [{}] ended ({})", tile.crew, tile.id, why));
}

// Closing a window either ends the session or only lets go of it, as the tile's endsWithWindow
// says. False means that the window belongs to no terminal here, so the caller can try other
// owners.
bool TermSessions::detachTerm(WindowID window) {
    for (auto it = terms.begin(); it != terms.end(); ++it) {
        // A copy of the pointer, since both branches erase the entry. The iterator is invalid
        // after that, which is why the loop returns instead of going on.
        auto tile = it->second;
        if (tile->window->windowNumber() != window) continue;
        const std::string crew = UnicodeText::upper(tile->crew);
        if (tile->endsWithWindow()) {
            endTerm(*tile, "window closed");
            side.windows->flash(crew + " · ENDED");
        } else {
            // The entry goes before the tile is closed, so an onGone raised by the close finds
            // nothing. The hidden list is left alone: reattachTerms can bring the session back at
            // the next start.
            terms.erase(it);
            side.windows->removeTile(window);
            tile->close();
            tile->window->orderOut();
            side.windows->flash(crew + " · DETACHED — STILL RUNNING");
        }
        return true;
    }
    return false;
}

// Only the window leaves the desk: the tile stays attached and in terms, so showTerm can bring it
// back without a new connection. An unknown or already hidden id is ignored.
void TermSessions::hideTerm(const std::string& id) {
    auto it = terms.find(id);
    if (it == terms.end() || isHidden(id)) return;
    auto tile = it->second;
    editHidden(id, true);
    tile->setOnDesk(false);
    side.windows->removeTile(tile->window->windowNumber());
    tile->window->orderOut();
    side.windows->scheduleLayout();
}

void TermSessions::showTerm(const std::string& id) {
    auto it = terms.find(id);
    if (it == terms.end() || !isHidden(id)) return;
    auto tile = it->second;
    editHidden(id, false);
    tile->setOnDesk(true);
    side.windows->addTile(tile->window, "VORN·TERM · " + tile->crew);
}

// Lists id and crew of the agent lanes that still count as live. A record without an integer
// holder_pid passes the process test here, whereas holderGone treats it as gone.
std::vector<std::pair<std::string, std::string>> TermSessions::laneHolders() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [id, record] : LaneLink::records()) {
        auto lane = record.find("lane");
        if (lane == record.end() || !lane->is_string() || *lane != "agent") continue;
        if (!SessionIds::isHolderId(id) || !Paths::exists(LaneLink::sessionsFolder() + "/" + id + ".sock")) continue;
        // A holder killed outright leaves its socket file behind: one known to be dead holds no name.
        if (auto holder = record.find("holder_pid");
            holder != record.end() && holder->is_number_integer() && !Pid::alive(holder->get<int64_t>()))
            continue;
        // A holder can outlast its agent, so a lane marked EXITED is left out even with its socket
        // present. A record without a state is kept.
        auto state = record.find("agent_state");
        if (state != record.end() && state->is_string() && *state == "EXITED") continue;
        auto crew = record.find("crew");
        out.emplace_back(id, crew != record.end() && crew->is_string() ? crew->get<std::string>() : "AGENT");
    }
    return out;
}

// Finds the tile or attaches one on demand, off the desk, so that asking for a session does not
// open a window. Null for a malformed id, for a lane and when no holder answers.
std::shared_ptr<TermTile> TermSessions::holderTile(const std::string& id) {
    if (auto it = terms.find(id); it != terms.end()) return it->second;
    if (!SessionIds::isHolderId(id) || LaneLink::isLane(id)) return nullptr;
    auto record = LaneLink::record(id);
    if (!attachTerm(id, record ? crewOf(*record) : "CREW", false)) return nullptr;
    // Cannot throw: attachTerm returns true only with the id in terms.
    return terms.at(id);
}

void TermSessions::applyTermFont(const VornConfig& config) {
    const Font font = TermTile::font(config);
    for (auto& [id, tile] : terms) {
        // The font is set only where it differs, while the history limit is set on every tile each
        // time.
        if (!(tile->term->font() == font)) tile->term->setFont(font);
        tile->term->terminal().setHistoryLimit(size_t(config.termScrollback));
    }
}

// Success means that the kill was sent, not that the holder has ended.
CommandResult TermSessions::endHolderCLI(const std::string& id) {
    bool sent = false;
    if (LinkTile* tile = SessionIds::isHolderId(id) ? linkTile() : nullptr)
        if (auto open = tile->lane(id); open && open->connected && !open->closed) {
            open->send(json{{"op", "kill"}});
            sent = true;
        }
    if (!sent)
        sent = SessionIds::isHolderId(id) && LaneLink::oneShot(id, [](LaneLink& lane) { lane.send(json{{"op", "kill"}}); });
    if (!sent) return CommandResult::refusal(ReplyCode::failed, "no holder listening at " + id);
    return CommandResult::success("ending structured " + id);
}

// Works in two passes, and the order matters: the first may delete records, and the second then
// removes the signal logs those records leave behind.
void TermSessions::reattachTerms() {
    const std::string folder = LaneLink::sessionsFolder();
    const bool tabsShown = agentSide().linkOpen() || UserDefaults::standard().boolFor("multi.open", false);
    for (const auto& name : FileSystem::list(folder)) {
        // The length test also skips a file named just ".json", whose id would be empty.
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        const std::string id = name.substr(0, name.size() - 5);
        if (!SessionIds::isHolderId(id)) continue;
        auto record = LaneLink::record(id);
        if (!record) continue;
        if (auto lane = record->find("lane"); lane != record->end() && lane->is_string() && *lane == "agent") continue;
        std::vector<std::string> command;
        if (auto c = record->find("command"); c != record->end() && c->is_array())
            for (const auto& w : *c)
                if (w.is_string()) command.push_back(w.get<std::string>());
        // A command that has a tab in the agent tile stays off the desk while that tile is open or
        // was saved as open, so it is not shown twice. The hidden list can only turn `shown` off,
        // never on.
        bool shown = !tabsShown || !NewSessions::hasDerodadodeTab(command);
        if (isHidden(id)) shown = false;
        if (attachTerm(id, crewOf(*record), shown)) {
            // Text for the log line: "?" for a missing member, a string without quotes, and
            // anything else as JSON, so a numeric pid reads 4321.
            auto field = [&](const char* key) {
                auto v = record->find(key);
                return v == record->end() ? std::string("?") : v->is_string() ? v->get<std::string>() : v->dump();
            };
            Log::info(fmt::format("term: reattached {} [{}] pid {}", field("crew"), id, field("pid")));
        } else if (holderGone(*record)) {
            // Reached only after a failed attach. With both files and the hidden mark gone the id
            // is free again, and a later session that draws it does not start out hidden.
            FileSystem::remove(folder + "/" + id + ".json");
            FileSystem::remove(folder + "/" + id + ".sock");
            editHidden(id, false);
        } else {
            // A refusal while the holder lives (busy, a path too long for a socket): its record is
            // the session's recovery witness and stays.
            Log::warn("term: [" + id + "] holder alive but not answering — its files are kept");
        }
    }
    static const std::string tail = ".signals.log";
    for (const auto& name : FileSystem::list(folder)) {
        if (name.size() <= tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) continue;
        const std::string stem = name.substr(0, name.size() - tail.size());
        // A log lives as long as its record: 0a1b2c3d.signals.log is kept while 0a1b2c3d.json
        // exists.
        if (!Paths::exists(folder + "/" + stem + ".json")) FileSystem::remove(folder + "/" + name);
    }
    // The tiles are back: the watch of agents waiting on the user can name their crews.
    side.live->watchBlocked();
}

}  // namespace vorn
