#pragma once
// The fleet-comms panel as a part of the desk (a TilePanel): its client, the open panel and its 60 s
// poll, the last good radar and the last poll failure (both outlive the panel), one poll at a time.
// Owned by the window manager and made with it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Vorn/desk/TilePanel.h"

namespace vorn {

class TolloClient;
struct CommandResult;
struct TolloTile;
namespace Tollo {
struct Snapshot;
struct Failure;
}  // namespace Tollo

class DocumentOpener;

class TolloPanel : public TilePanel, public std::enable_shared_from_this<TolloPanel> {
public:
    // Joins the desk the panel puts its tile on.
    static std::shared_ptr<TolloPanel> make(const std::shared_ptr<DeskCore>& wm, RunLoop& loop);
    explicit TolloPanel(RunLoop& loop);

    std::shared_ptr<TolloClient> client;
    std::shared_ptr<TolloTile> tile;
    std::shared_ptr<const Tollo::Snapshot> snapshot;
    std::shared_ptr<const Tollo::Failure> failure;
    bool scanning = false;
    // Where an envelope read opens (the shell installs the document viewer's); none: the console
    // says the envelope could not be read.
    std::shared_ptr<DocumentOpener> documents;

    // A poll, one at a time, also while the panel is closed.
    void refresh() override;
    // At start: the panel comes back when it was open and this machine is enrolled.
    void reopen();
    // Moves the panel to a section or channel, or opens one envelope; false for a target that is none
    // of these.
    bool view(const std::string& target);
    void envelope(const std::string& channel, long long seq);
    // The `tollo` verb (TolloPanelVerb.cpp) and the status it answers with.
    nlohmann::json status();
    CommandResult cli(const std::vector<std::string>& words);

private:
    std::shared_ptr<TermWindow> openTile() override;
    void forgetTile() override { tile.reset(); }
};

}  // namespace vorn
