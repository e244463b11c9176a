#pragma once
// Looking into one subagent of the agent tile's current tab: its transcript replaces the session's
// in the view and the prompt field rests until the drill closes (Esc, "back", or a tab switch).
// Made with the tile, which owns it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "VornCore/transcripts/Subagents.h"

namespace vorn {

class LinkTile;

class SubagentDrill {
public:
    struct Drill {
        std::string id;
        std::string key;  // the tab's pill key
        std::string path;
        Subagents::Meta meta;
    };

    explicit SubagentDrill(LinkTile& tile) : tile_(tile) {}
    SubagentDrill(const SubagentDrill&) = delete;
    SubagentDrill& operator=(const SubagentDrill&) = delete;

    // The drill open, or none.
    const std::optional<Drill>& drill() const { return drill_; }

    void openSubagent(const std::string& id);
    void closeDrill();
    // Reads the subagent's transcript again when it grew (the tile's refresh).
    void refreshDrill();
    // The command line's drill into a tab's subagent, or "back".
    std::pair<bool, std::string> drillOp(const std::string& tab, const std::string& id);
    // A tab switch leaves the drill; the switch shows the other tab.
    void drop();

private:
    LinkTile& tile_;
    std::optional<Drill> drill_;
    uint64_t size_ = 0;
    bool loading_ = false;
};

}  // namespace vorn
