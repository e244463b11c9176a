/*
 * Answers the idea store's questions and requests by passing them to the agent tile, the holder
 * sessions, the consoles or the user defaults. The agent side is held weakly and locked again in
 * each call that needs it, so once it has gone these calls do nothing or give an empty answer.
 * Calls about tabs all go through one lookup of the agent tile, which may be closed at any time.
 */
#include "Vorn/agentdesk/DeskThoughtsHost.h"
#include "Vorn/agents/HolderPrograms.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Platform/net/StreamSocket.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/LaneStart.h"
#include "Vorn/agentdesk/LinkDesk.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agents/DeskAgents.h"

namespace vorn {
namespace {

// How long `laneRefusal` waits on a starting holder before it takes silence for success.
constexpr double kStartWatch = 3.0;

class DeskThoughtsHost final : public ThoughtsHost {
public:
    explicit DeskThoughtsHost(std::weak_ptr<DeskAgents> side) : side_(std::move(side)) {}

    bool tileOpen() override { return tile() != nullptr; }
    // The tabs keep the order of the tile's sessions, and a closed tile gives an empty list.
    std::vector<Tab> tabs() override {
        std::vector<Tab> out;
        if (auto* t = tile())
            for (const auto& s : t->sessions) out.push_back({s.pid, s.name, s.state});
        return out;
    }
    // -1 stands for no current tab, whether the tile is closed or its index is not valid.
    int currentTab() override {
        auto* t = tile();
        return t && t->validCurrent() ? t->current : -1;
    }
    // Does nothing when the tile is already open: the toggle at the end would close it.
    void openTile() override {
        auto side = side_.lock();
        if (!side || tileOpen()) return;
        // The tile opens on its agents and lanes; with none of them yet it would stay closed ("NO
        // LIVE AGENTS") although the store opens it for a design partner about to start, whose tab
        // joins the open tile once its holder listens. So it opens empty then.
        auto* desk = dynamic_cast<LinkDesk*>(side->holders->agentDesk.get());
        if (desk && side->holders->laneHolders().empty() && desk->bridgeAgents().empty()) {
            // `ensureLink` makes the tile and puts it on the desk but does not go to it, hence the
            // `goTo` after it.
            LinkTile& tile = desk->ensureLink();
            side->windows->goTo(tile.window->windowNumber());
            return;
        }
        side->holders->agentSide().toggleLink(std::nullopt);
    }
    // `done` is called with false when there is no tile, so a caller waiting for the outcome still
    // hears one.
    void sendHail(const std::string& text, int index, std::function<void(bool)> done) override {
        if (auto* t = tile()) return t->sendHail(text, index, std::move(done));
        if (done) done(false);
    }
    void linkLane(const std::string& holderID, const std::string& crew) override {
        if (auto* t = tile()) t->linkLane(holderID, crew, true);
    }
    void setDrawer(const std::optional<std::string>& mode) override {
        if (auto* t = tile()) t->setDrawer(mode);
    }
    std::optional<std::string> laneHolderPath() override { return HolderPrograms::laneHolderPath(); }
    std::optional<std::string> newStructured(const std::string& cwd, const std::string& agent, const std::string& crew,
                                             const std::vector<std::string>& args, const std::string& greet) override {
        auto side = side_.lock();
        if (!side) return std::nullopt;
        return side->holders->newStructured(cwd, agent, crew, args, greet);
    }
    std::optional<nlohmann::json> laneRecord(const std::string& id) override { return LaneLink::record(id); }
    // Connecting is the whole test: a holder that listens on its socket accepts, and the
    // connection is closed again with nothing sent. A record left on disk by a holder that has
    // ended does not pass for a live one.
    bool laneAnswers(const std::string& id) override {
        auto fd = StreamSocket::connectUnix(LaneLink::sessionsFolder() + "/" + id + ".sock");
        if (!fd) return false;
        ::close(*fd);
        return true;
    }
    // Gives the reason a lane cannot run, or nothing if none is known. Without an id no start has
    // been made yet, so only what is already known to be missing for the agent can be told. With
    // an id the call may block while it watches that start.
    std::optional<std::string> laneRefusal(const std::string& agent, const std::optional<std::string>& id) override {
        if (!id) return LaneStart::knownMissing(agent);
        // A holder that cannot find its vendor ends within moments; one still starting after this
        // long is taken to be coming up.
        auto start = LaneStart::find(*id);
        if (start && start->await(kStartWatch) == LaneStart::Fate::died) return start->reason();
        return std::nullopt;
    }
    void flashConsoles(const std::string& text) override {
        if (auto side = side_.lock()) side->windows->flash(text);
    }
    std::optional<std::string> defaultString(const std::string& key) override {
        return UserDefaults::standard().string(key);
    }

private:
    // Null when the agent side has gone, when its desk is not a `LinkDesk`, or when the tile is
    // closed. The pointer is owned by the desk, so callers look it up anew each time and do not
    // keep it.
    LinkTile* tile() {
        auto side = side_.lock();
        if (!side) return nullptr;
        auto* desk = dynamic_cast<LinkDesk*>(side->holders->agentDesk.get());
        return desk ? desk->link.get() : nullptr;
    }
    std::weak_ptr<DeskAgents> side_;
};

}  // namespace

std::shared_ptr<ThoughtsHost> makeDeskThoughtsHost(std::weak_ptr<DeskAgents> side) {
    return std::make_shared<DeskThoughtsHost>(std::move(side));
}

}  // namespace vorn
