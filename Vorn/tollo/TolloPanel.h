#pragma once
// The fleet-comms panel as a part of the desk: its client, the open panel and its 60 s poll timer,
// the last good radar and the last poll failure (both outlive the panel), one poll at a time. Owned by
// the window manager and made with it; it puts its tile on the desk and takes it off through the
// manager, which it holds weakly.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

class DeskCore;
class RunLoop;
class TolloClient;
struct CommandResult;
struct TolloTile;
namespace Tollo {
struct Snapshot;
struct Failure;
}  // namespace Tollo

class TolloPanel : public std::enable_shared_from_this<TolloPanel> {
public:
    // Registers the panel's closer with the manager's own tiles.
    static std::shared_ptr<TolloPanel> make(const std::shared_ptr<DeskCore>& wm, RunLoop& loop);
    explicit TolloPanel(RunLoop& loop) : loop_(loop) {}

    std::shared_ptr<TolloClient> client;
    std::shared_ptr<TolloTile> tile;
    uint64_t timer = 0;
    std::shared_ptr<const Tollo::Snapshot> snapshot;
    std::shared_ptr<const Tollo::Failure> failure;
    bool scanning = false;

    bool isOpen() const { return tile != nullptr; }
    // Opens the panel when it is closed, closes it when it is open; the open state is kept in the user
    // defaults ("tollo.open") for the next start.
    void toggle();
    void refresh();
    // At start: the panel comes back when it was open and this machine is enrolled.
    void reopen();
    // Moves the panel to a section or channel, or opens one envelope; false for a target that is none
    // of these.
    bool view(const std::string& target);
    void envelope(const std::string& channel, long long seq);
    // The `tollo` verb (Vorn/control/ServiceCommands.cpp) and the status it answers with.
    nlohmann::json status();
    CommandResult cli(const std::vector<std::string>& words);

private:
    std::weak_ptr<DeskCore> wm_;
    RunLoop& loop_;
};

}  // namespace vorn
