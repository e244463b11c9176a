#pragma once
// The rail column: the nine-cell workspace strip, one row per window of the current workspace
// (tiled first, then a FLOATING group), the elbow pair or compact count block under the rows, and
// the share of the rest of the column between nav pads, data panel and ambient panel. Also the drag
// feedback the window manager drives.
#include "Vorn/console/ConsolePart.h"

namespace vorn {

class ConsoleRail : public ConsolePart {
public:
    explicit ConsoleRail(ConsoleWindow& console) : ConsolePart(console) {}

    // Both change nothing when given what they show already.
    void setWindows(const std::vector<WindowItem>& items);
    // `attention`: the workspaces holding a window that asks for the user.
    void setWorkspaces(int current, const std::set<int>& occupied, const std::set<int>& attention = {});
    // Lays the rows and the strip out again for what changed around them (a rebuild, a drag target,
    // an armed trade).
    void relayoutRail();
    void setDropHint(const std::optional<std::string>& hint);
    void setDragTarget(std::optional<uint32_t> row, std::optional<int> cell);
    std::vector<std::pair<CGRect, uint32_t>> dragRows() const;
    std::optional<int> stripCell(CGPoint p) const;

private:
    void paintRow(const WindowItem& item, int index, double& y, double limit);
};

}  // namespace vorn
