// A linked agent session: claude started in a terminal holder off the desk, looked for among the
// live agents every second (21 looks) and tabbed in the agent tile once its record appears; on the
// fifth look without one the tab is made from the holder itself.
#include "Vorn/agentdesk/LinkedStart.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// Starting and tabbing are two stages joined by the holder's id. start launches the command and
// returns at once; look then runs on the loop and re-arms itself with a higher attempt number
// until the agent turns up or the looks run out. The pid in the holder's record is the key that
// matches the holder to a live agent. Each timer carries its own copy of the Linking and a weak
// reference to the agent side, so pending looks end quietly once that side is gone.
constexpr double kLook = 1.0;
// Attempts count from 0 and the first comes one second after the start, so attempt 20 is the last,
// about 21 seconds in.
constexpr int kLastLook = 20;
constexpr int kHolderTabLook = 4;
constexpr double kGreetAfter = 4.0;

// What one look hands to the next. replacing is the pid of the agent whose tab is taken over, not
// an index into the tile's tabs.
struct Linking {
    std::string id;
    std::string cwd;
    std::optional<int64_t> replacing;
    std::optional<std::string> greet;
};

// A missing pid and one that is not an integer both read as none, which also keeps get from
// throwing on a record of another shape.
std::optional<int64_t> recordPid(const nlohmann::json& record) {
    auto pid = record.find("pid");
    if (pid == record.end() || !pid->is_number_integer()) return std::nullopt;
    return pid->get<int64_t>();
}

// The tab of a session the agent tool has not recorded yet, made from its holder.
void tabFromHolder(LinkTile& tile, const Linking& l, int64_t pid, const nlohmann::json& record) {
    auto crew = record.find("crew");
    const std::string label = crew != record.end() && crew->is_string() ? crew->get<std::string>() : "SESSION";
    // A tab that already shows this pid is brought forward, so the same process never gets a
    // second one here.
    for (size_t i = 0; i < tile.sessions.size(); ++i)
        if (tile.sessions[i].pid == pid) {
            tile.switchTo(int(i));
            return;
        }
    LinkTile::Session tab;
    tab.pid = pid;
    tab.name = UnicodeText::upper(label);
    tab.host = AgentHost::holder(l.id);
    tab.cwd = l.cwd;
    int at = -1;
    // The slot is looked up by the old agent's pid. If that tab has gone in the meantime, at stays
    // -1 and the new tab is appended instead.
    if (l.replacing)
        for (size_t i = 0; i < tile.sessions.size(); ++i)
            if (tile.sessions[i].pid == *l.replacing) {
                at = int(i);
                break;
            }
    if (at >= 0) {
        tile.sessions[size_t(at)] = std::move(tab);
        tile.lastSize = 0;
    } else {
        tile.sessions.push_back(std::move(tab));
        at = int(tile.sessions.size()) - 1;
    }
    tile.switchTo(at);
    if (tile.onSessionsChanged) tile.onSessionsChanged();
}

void look(std::weak_ptr<DeskAgents> weak, Linking l, int attempt) {
    auto side = weak.lock();
    if (!side) return;
    const auto record = LaneLink::record(l.id);
    const auto pid = record ? recordPid(*record) : std::nullopt;
    if (pid) {
        // A pid in the holder's record is not enough: the agent must also be listed, and until it
        // is the loop falls through to the next look.
        for (const auto& agent : side->holders->agentSide().bridgeAgents()) {
            if (agent.record.pid != *pid) continue;
            LinkTile* tile = side->holders->linkTile();
            if (l.replacing && tile) tile->replace(*l.replacing, agent);
            else side->holders->agentSide().openLink(agent, true);
            // The greeting is sent only after a match, by holder id rather than by tab.
            if (l.greet)
                side->loop.after(kGreetAfter, [weak, id = l.id, greet = *l.greet] {
                    if (auto m = weak.lock()) m->holders->hailHolder(id, greet);
                });
            return;
        }
    }
    // There is no return after this tab is made: the looks go on, so an agent listed later is
    // still opened properly and greeted.
    if (attempt == kHolderTabLook && pid)
        if (LinkTile* tile = side->holders->linkTile()) {
            tabFromHolder(*tile, l, *pid, *record);
            Log::info("link: " + l.id + " has no Claude record yet \u2014 tabbed from its holder (startup menu?)");
        }
    if (attempt >= kLastLook) return Log::warn("link: new session " + l.id + " never appeared in Claude's records");
    side->loop.after(kLook, [weak, l, attempt] { look(weak, l, attempt + 1); });
}

}  // namespace

bool LinkedStart::start(const std::string& cwd, const std::optional<std::string>& resume,
                        std::optional<int64_t> replacing, const std::optional<std::string>& greet) {
    DeskAgents& side = sessions.side;
    std::vector<std::string> command{"claude"};
    if (resume) command.insert(command.end(), {"--resume", *resume});
    std::shared_ptr<TermTile> found;
    // The replaced agent's tile is found through the pid in its record. Its crew name is then
    // reused as it is; without such a tile a new numbered name is drawn against those in use.
    if (replacing)
        for (const auto& [id, tile] : sessions.terms)
            if (auto pid = recordPid(tile->record()); pid && *pid == *replacing) {
                found = tile;
                break;
            }
    std::string crew;
    if (found) {
        crew = found->crew;
    } else {
        std::set<std::string> taken;
        for (const auto& [id, tile] : sessions.terms) taken.insert(tile->crew);
        crew = TermSessions::nextNumbered(AgentRecord::projectName(cwd), taken);
    }
    auto id = sessions.newTerm(crew, cwd, command, false);
    if (!id) {
        side.windows->flash("NEW · COULD NOT START");
        return false;
    }
    std::weak_ptr<DeskAgents> weak = side.weak_from_this();
    side.loop.after(kLook, [weak, l = Linking{*id, cwd, replacing, greet}] { look(weak, l, 0); });
    return true;
}

}  // namespace vorn
