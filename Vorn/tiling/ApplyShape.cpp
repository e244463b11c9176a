// A desk shape laid over the shown workspace of a display: its windows dealt into the centre and the
// two side stacks by priority, the master-centre settings the shape implies, and, when asked, the
// shape written back to the configuration file.
#include <fmt/format.h>

#include <algorithm>

#include "Vorn/config/AppConfig.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/ConsoleSink.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {
namespace {

// The width reckoned for one centre column when the side fractions are worked out.
constexpr double kColumnUnit = 900;

std::string list(const std::vector<WindowID>& ids) {
    std::string out = "[";
    for (size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
    return out + "]";
}

}  // namespace

// Parses before touching anything, so a bad spec leaves the workspace as it was. After that the
// deal, the master-centre settings and the layout follow in that order, and the result is true.
bool DeskCommands::applyShape(const std::string& spec, DisplayState& display, bool persistToConfig) {
    auto shape = DeskShape::fromSpec(spec);
    if (!shape) {
        Log::warn("shape: bad spec '" + spec + "'");
        return false;
    }
    WorkspaceState& ws = display.currentSpace();
    const auto dealt = shape->deal(ws.tree.ids(), [this](WindowID id) {
        // A window in the tree but not in the window table is dealt as normal priority.
        auto it = wm.windows.find(id);
        return it == wm.windows.end() ? Priority::normal : wm.placement->priority(it->second);
    });
    std::vector<WindowID> order = dealt.centre;
    order.insert(order.end(), dealt.sides.begin(), dealt.sides.end());
    ws.tree.rebuildOrder(order);
    ws.layoutKind = LayoutKind::masterCenter;
    MasterCenterLayout& m = ws.master;
    const bool rows = !shape->centreColumns();
    const int columns = shape->centre.count();
    m.centre = std::set<WindowID>(dealt.centre.begin(), dealt.centre.end());
    m.leftCount = shape->left;
    m.rightCount = shape->right;
    m.maxCentreColumns = rows || columns < 2 ? 1 : columns;
    m.centreStacked = rows;
    m.centreOrientationLocked = true;
    m.centreStackedBy.reset();
    m.setWeights({});
    double fraction = 0.225;
    // Needing at least one side stack also keeps S, the number of sides, from being zero in the
    // division.
    if (!rows && (shape->left > 0 || shape->right > 0)) {
        const Gaps gaps = applied(wm.gapScale, Theme::gapsInner, Theme::gapsOuter);
        const double W = display.tilingArea().w - 2 * gaps.outer;
        const double C = columns * kColumnUnit + gaps.inner * (columns + 1);
        const int S = (shape->left > 0 ? 1 : 0) + (shape->right > 0 ? 1 : 0);
        // Shares what the centre leaves between the sides. With W 3000, two columns and inner gaps
        // of 10, C is 1800 + 30 = 1830, so two sides get 1170 / 2 / 3000 = 0.195 each. When the
        // centre alone overfills W the result is negative and becomes 0.1.
        fraction = std::min(std::max((W - C) / S / W, 0.1), 0.225);
    }
    m.setLeftFrac(std::clamp(fraction, 0.08, 0.65));
    m.setRightFrac(std::clamp(fraction, 0.08, 0.65));
    m.shape = shape->spec();
    Log::info(fmt::format("shape → {} on {} ws {}: centre {} right {} left {}", shape->spec(), display.key, display.current + 1,
                          list(dealt.centre), list(dealt.right), list(dealt.left)));
    wm.applyLayout(display, true, true);
    wm.consoleWindows->refreshList(display);
    if (wm.consoleSink) wm.consoleSink->flash(display.key, "SHAPE · " + shape->spec(), 2.2);
    if (persistToConfig) {
        wm.persistence->lastConfigShape = shape->spec();
        // A failed save is just logged; the shape stays on the desk and the call still succeeds.
        if (auto saved = AppConfig::shared().setString("layout", "shape", shape->spec()); !saved)
            Log::warn("shape: not saved to vorn.toml — " + saved.error());
    }
    // Runs whether or not the configuration file was to be written.
    wm.persist();
    return true;
}

}  // namespace vorn
