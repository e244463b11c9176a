/*
 * Turns one set of readings into the deck plan's strings, keyed by slot, and works out the size
 * and opacity of its core cells. liveTexts fills the same nine keys on every call, using uptime
 * and rate for some of them, so a missing reading yields a dash rather than an absent key.
 */
#include "VornCore/console/DeckPlanText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace vorn::DeckPlanText {

std::string uptime(std::optional<int64_t> since) {
    if (!since || *since < 0) return "\u2014";
    int64_t s = *since;
    if (s < 3600) return fmt::format("{}m", s / 60);
    // Integer division drops the remainder: 18420 s gives 5h, and the 420 s left over give 7m.
    if (s < 86400) return fmt::format("{}h {}m", s / 3600, (s % 3600) / 60);
    return fmt::format("{}d {}h", s / 86400, (s % 86400) / 3600);
}

std::string rate(double r) {
    if (r / 1048576.0 >= 1) return fmt::format("{:.1f} MB/s", r / 1048576.0);
    return fmt::format("{:.0f} KB/s", r / 1024.0);
}

std::map<std::string, std::string> liveTexts(const Live& v, std::optional<int64_t> since) {
    const double gib = 1073741824.0;
    const std::string none = "\u2014";
    std::map<std::string, std::string> out;
    // The load is a fraction of 1: 0.42 prints as 42%.
    out["rv0"] = v.cores.empty() ? none : fmt::format("{}%", static_cast<long long>(std::llround(v.cpu * 100)));
    out["rv1"] = v.memTotal > 0 ? fmt::format("{:.0f} GB / {:.0f} GB", v.memUsed / gib, v.memTotal / gib) : none;
    out["rv2"] = v.ssdTotal > 0 ? fmt::format("{:.0f} GB", v.ssdFree / gib) : none;
    out["rv3"] = v.tempC ? fmt::format("{:.0f} \u00B0C", *v.tempC) : none;
    out["bv0"] = v.fanRPM ? fmt::format("{} RPM", *v.fanRPM) : none;
    out["bv1"] = uptime(since);
    out["bv2"] = rate(v.netRx) + " \u2193  " + rate(v.netTx) + " \u2191";
    out["bv3"] = v.sensors >= 1 ? fmt::format("{} ONLINE", v.sensors) : none;
    out["bv4"] = fmt::format("{} OF 9", v.workspace);
    return out;
}

Grid grid(int cores, double width, double height, double s) {
    Grid g;
    g.cells = std::max(cores, 1);
    g.columns = g.cells > 12 ? 8 : 4;
    // Rounds up so that a partly filled last row counts: 10 cores in 4 columns give 13 / 4 = 3
    // rows. Having at least one cell keeps rows above zero for the division in cellHeight.
    g.rows = (g.cells + g.columns - 1) / g.columns;
    // Many cores in a small schematic would give negative sizes: a cell keeps at least a point.
    g.cellWidth = std::max(std::min(0.5 * width / g.columns - 8 * s, 64 * s), 1.0);
    g.cellHeight = std::max(std::min(0.62 * height / g.rows - 8 * s, 34 * s), 1.0);
    return g;
}

// Loads from 0 to 1 map to 0.18 … 0.90, so an idle core stays visible; 0.5 gives 0.54.
double coreAlpha(const std::vector<double>& loads, size_t i) { return 0.18 + 0.72 * (i < loads.size() ? loads[i] : 0); }

}  // namespace vorn::DeckPlanText
