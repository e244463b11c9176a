#pragma once
// What the idea store needs of the desk around it: the agent tile's tabs and its drawer, structured
// sessions in the session holder, console flashes and the user defaults. The running application
// gives the window manager's (DeskThoughtsHost); tests give a recording one. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

class ThoughtsHost {
public:
    struct Tab {
        int64_t pid = 0;
        std::string name;
        std::string state;  // "idle" once the agent's turn has ended
    };
    virtual ~ThoughtsHost() = default;

    // The agent tile (DERODADODE): whether it is open, its tabs in order and the current one (-1: none).
    virtual bool tileOpen() = 0;
    virtual std::vector<Tab> tabs() = 0;
    virtual int currentTab() = 0;
    // Opens the tile without an agent to focus; empty while no agent or lane is there to show.
    virtual void openTile() = 0;
    // Sends a message to the tab at `index`; `done` tells, later and on the main thread, whether it went.
    virtual void sendHail(const std::string& text, int index, std::function<void(bool sent)> done) = 0;
    // Adds the holder session's tab to the tile, or switches to it, with focus.
    virtual void linkLane(const std::string& holderID, const std::string& crew) = 0;
    // The side drawer: "thoughts" or "files", or none to close it.
    virtual void setDrawer(const std::optional<std::string>& mode) = 0;
    // The name of the tab the tile's hand-offs go to, or none.
    std::optional<std::string> currentTabName() {
        const auto all = tabs();
        const int i = currentTab();
        if (i < 0 || i >= int(all.size())) return std::nullopt;
        return all[size_t(i)].name;
    }

    // The session holder's program, or none.
    virtual std::optional<std::string> laneHolderPath() = 0;
    // A structured session; its holder session id, or none when it could not start.
    virtual std::optional<std::string> newStructured(const std::string& cwd, const std::string& agent,
                                                     const std::string& crew, const std::vector<std::string>& args,
                                                     const std::string& greet) = 0;
    // The holder's record of a session (the file beside its socket), or none.
    virtual std::optional<nlohmann::json> laneRecord(const std::string& id) = 0;
    // Whether a live holder takes a connection on session `id`'s socket (a killed holder leaves the
    // file behind).
    virtual bool laneAnswers(const std::string& id) = 0;
    // Why a structured session of `agent` cannot come up: for the session `id` just started, what its
    // holder said when it ended before it served (watched for a short while); without one, why the
    // vendor is known to be missing. None when nothing speaks against it.
    virtual std::optional<std::string> laneRefusal(const std::string& agent, const std::optional<std::string>& id) = 0;

    virtual void flashConsoles(const std::string& text) = 0;
    virtual std::optional<std::string> defaultString(const std::string& key) = 0;
};

}  // namespace vorn
