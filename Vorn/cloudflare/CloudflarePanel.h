#pragma once
// The Cloudflare tile as a part of the desk (a TilePanel): its client, the open tile and its 300 s
// refresh, and the last read, which outlives the tile. Owned by the window manager and made with it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Vorn/desk/TilePanel.h"

namespace vorn {

class CloudflareClient;
struct CloudflareTile;
struct CommandResult;
namespace Cloudflare {
struct Snapshot;
}

class CloudflarePanel : public TilePanel, public std::enable_shared_from_this<CloudflarePanel> {
public:
    // Registers the tile's closer with the manager's own tiles.
    static std::shared_ptr<CloudflarePanel> make(const std::shared_ptr<DeskCore>& wm, RunLoop& loop);
    explicit CloudflarePanel(RunLoop& loop);

    std::shared_ptr<CloudflareClient> client;
    std::shared_ptr<CloudflareTile> tile;
    std::shared_ptr<const Cloudflare::Snapshot> snapshot;

    // A read, one at a time (the view's scanning flag guards), only while the tile is open.
    void refresh() override;
    // At start: the tile comes back when it was open and a token is stored.
    void reopen();
    // The `cloudflare` verb (CloudflarePanelVerb.cpp) and the status it answers with.
    nlohmann::json status();
    CommandResult cli(const std::vector<std::string>& words);

private:
    std::shared_ptr<TermWindow> openTile() override;
    void forgetTile() override { tile.reset(); }
};

}  // namespace vorn
