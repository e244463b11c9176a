#pragma once
// The Cloudflare tile as a part of the desk: its client, the open tile and its 300 s refresh timer,
// and the last read, which outlives the tile. Owned by the window manager and made with it; it puts
// its tile on the desk and takes it off through the manager, which it holds weakly.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

class CloudflareClient;
class DeskCore;
class RunLoop;
struct CloudflareTile;
struct CommandResult;
namespace Cloudflare {
struct Snapshot;
}

class CloudflarePanel : public std::enable_shared_from_this<CloudflarePanel> {
public:
    // Registers the tile's closer with the manager's own tiles.
    static std::shared_ptr<CloudflarePanel> make(const std::shared_ptr<DeskCore>& wm, RunLoop& loop);
    explicit CloudflarePanel(RunLoop& loop) : loop_(loop) {}

    std::shared_ptr<CloudflareClient> client;
    std::shared_ptr<CloudflareTile> tile;
    uint64_t timer = 0;
    std::shared_ptr<const Cloudflare::Snapshot> snapshot;

    bool isOpen() const { return tile != nullptr; }
    // Opens the tile when it is closed, closes it when it is open; the open state is kept in the user
    // defaults ("cloudflare.open") for the next start.
    void toggle();
    void refresh();
    // At start: the tile comes back when it was open and a token is stored.
    void reopen();
    // The `cloudflare` verb (Vorn/control/ServiceCommands.cpp) and the status it answers with.
    nlohmann::json status();
    CommandResult cli(const std::vector<std::string>& words);

private:
    std::weak_ptr<DeskCore> wm_;
    RunLoop& loop_;
};

}  // namespace vorn
