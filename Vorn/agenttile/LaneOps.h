#pragma once
// The command line's operations on the agent tile's structured tabs: say, answer, model, mode and
// interrupt over a tab's lane, answered with the lane's state, its pending question and whether this
// op was refused. Made with the tile, which owns it.
#include <string>
#include <tuple>

namespace vorn {

class LinkTile;

class LaneOps {
public:
    explicit LaneOps(LinkTile& tile) : tile_(tile) {}
    LaneOps(const LaneOps&) = delete;
    LaneOps& operator=(const LaneOps&) = delete;

    // (sent, the answer's text, the lane's fields as JSON); the tab is shown first.
    std::tuple<bool, std::string, std::string> laneOp(const std::string& tab, const std::string& op, const std::string& value);

private:
    LinkTile& tile_;
};

}  // namespace vorn
