#pragma once
// Sessions of other machines as the agent tile's tabs: adding a listed session (a structured lane
// attached through the lobby's transport, any other session read-only), following the lobby's
// listing, polling it while the tile is on screen, and fetching a read-only tab's transcript every
// third tick. A remote tab's pid is the other machine's: nothing local is ever done with it. Made
// with the tile, which owns it; the lobby's answers hold the tile weakly.
#include <memory>

#include "Vorn/agenttile/LinkTile.h"
#include "VornCore/agents/RemoteLobbyRules.h"

namespace vorn {

class RemoteLobby;

class RemoteTabs {
public:
    explicit RemoteTabs(LinkTile& tile);
    RemoteTabs(const RemoteTabs&) = delete;
    RemoteTabs& operator=(const RemoteTabs&) = delete;

    // The lobby of the machines in `remote.hosts`.
    RemoteLobby& lobby() const { return *lobby_; }

    // Adds a listed session as a tab (or switches to its tab) and shows it.
    void addRemote(const RemoteLobbyRules::Listed& listed);
    // Whether the lobby is worth polling: the tile is on screen and has a remote tab.
    bool lobbyWanted() const;
    // The tile's tick: polls every tenth while wanted, closes the ssh masters once not.
    void pollLobby();
    // The lobby's listing changed: the remote tabs' states follow it.
    void reconcileLobby();
    void refreshRemoteTranscript(LinkTile::Session& tab);

private:
    LinkTile& tile_;
    std::shared_ptr<RemoteLobby> lobby_;
    bool lobbyActive_ = false;
    bool loading_ = false;
};

}  // namespace vorn
