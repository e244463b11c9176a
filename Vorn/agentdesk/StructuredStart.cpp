// A structured agent session: a lane holder started for an agent kind, watched every 0.25 s (41 looks
// in all) and tabbed in the agent tile once it serves; one that ends before that gets no tab.
#include <fmt/format.h>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "Vorn/agentdesk/StructuredStart.h"
#include "Vorn/agents/HolderPrograms.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/LaneStart.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/agents/HolderEnvironment.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// Launching and tabbing are separate: start checks for a holder, picks an id and a crew name,
// launches the process and returns, while watchForSocket follows it on the loop. The LaneStart is
// shared through the timers and its fate decides each look: serve, fail or look again. The id ties
// it all together, naming the process, its socket file and the lane in the tile.
constexpr double kSocketLook = 0.25;
// Attempts start at 0 after the first quarter second, so attempt 40 comes about 10 seconds after
// the launch.
constexpr int kLastLook = 40;

void watchForSocket(std::weak_ptr<DeskAgents> weak, std::shared_ptr<LaneStart> start, std::string crew,
                    std::string agent, std::string cwd, std::optional<std::string> greet, int attempt) {
    auto side = weak.lock();
    if (!side) return;
    const std::string id = start->id();
    switch (start->fate()) {
        case LaneStart::Fate::serving:
            // This break leaves only the switch: a holder that reports serving but has no socket
            // file yet is looked at again like one still starting.
            if (!Paths::exists(LaneLink::sessionsFolder() + "/" + id + ".sock")) break;
            // The tile may have been closed while the holder started. The session then runs on
            // without a tab, and the greeting below is still sent.
            if (LinkTile* tile = side->holders->linkTile()) tile->linkLane(id, crew, true);
            Log::info(fmt::format("lane: + {} [{}] structured {} in {}", crew, id, agent, cwd));
            if (greet) side->holders->hailHolder(id, *greet);
            return;
        case LaneStart::Fate::died:
            // No tab for a session that is not there; the holder's own words say why.
            side->windows->flash("STRUCTURED \u00B7 " + UnicodeText::upper(crew) + " \u00B7 COULD NOT START");
            return;
        case LaneStart::Fate::starting: break;
    }
    // Only the watching ends here; the holder is not stopped and no tab is made.
    if (attempt >= kLastLook) return Log::warn("lane: " + id + " never opened its socket");
    side->loop.after(kSocketLook, [weak, start, crew, agent, cwd, greet, attempt] {
        watchForSocket(weak, start, crew, agent, cwd, greet, attempt + 1);
    });
}

}  // namespace

std::optional<std::string> StructuredStart::start(const std::string& cwd, const std::string& agent,
                                                  const std::optional<std::string>& crew,
                                                  const std::vector<std::string>& claudeArgs,
                                                  const std::optional<std::string>& greet) {
    DeskAgents& side = sessions.side;
    const auto holder = HolderPrograms::laneHolderPath();
    if (!holder) {
        side.windows->flash("STRUCTURED · NEEDS QUON-ZIRE");
        return std::nullopt;
    }
    // A vendor whose holder told us it cannot be found is not tried again until that may have changed.
    if (auto why = LaneStart::knownMissing(agent)) {
        side.windows->flash("STRUCTURED · " + UnicodeText::upper(agent) + " NOT FOUND");
        Log::warn("lane: not starting " + agent + " \u2014 " + *why);
        return std::nullopt;
    }
    // The id is drawn here and given to the holder, so the socket's path is known before the
    // process has said anything.
    const std::string id = TermSessions::drawSessionId();
    const std::string project = AgentRecord::projectName(cwd);
    // A given crew name wins. Otherwise claude gets the bare project name and other agents have
    // theirs added: agent "other" in project "desk" gives "desk·OTHER".
    const std::string base = crew ? *crew : agent == "claude" ? project : project + "\u00B7" + UnicodeText::upper(agent);
    std::set<std::string> taken;
    for (const auto& [tid, tile] : sessions.terms) taken.insert(tile->crew);
    // Lanes count as well as terminal tiles, or a new lane could be given the name of a running
    // one.
    for (const auto& [lid, lcrew] : sessions.laneHolders()) taken.insert(lcrew);
    const std::string name = TermSessions::nextNumbered(base, taken);
    std::vector<std::string> argv{*holder, "--id", id, "--crew", name, "--cwd", cwd, "--agent", agent};
    // The double dash sets the agent's own arguments apart from the holder's options; without any
    // it is left out.
    if (!claudeArgs.empty()) {
        argv.push_back("--");
        argv.insert(argv.end(), claudeArgs.begin(), claudeArgs.end());
    }
    auto launched = LaneStart::launch(argv, HolderEnvironment::laneSet(Environment::all()), id, agent);
    if (!launched) {
        side.windows->flash("STRUCTURED · COULD NOT START");
        Log::warn("lane: " + launched.error());
        return std::nullopt;
    }
    std::weak_ptr<DeskAgents> weak = side.weak_from_this();
    side.loop.after(kSocketLook, [weak, start = *launched, name, agent, cwd, greet] {
        watchForSocket(weak, start, name, agent, cwd, greet, 0);
    });
    // An id means the process was launched, not that it serves. A later failure shows only as a
    // flash or in the log.
    return id;
}

}  // namespace vorn
