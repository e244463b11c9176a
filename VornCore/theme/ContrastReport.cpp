/*
 * Audits the chosen palettes in turn and gathers their rows into one report; a fill under the
 * floor goes only into the findings, not also into the list below AA.
 */
#include "VornCore/theme/ContrastReport.h"

#include <algorithm>

namespace vorn::ContrastAudit {

namespace {
nlohmann::json rowJSON(const Row& r) {
    return {{"palette", r.palette}, {"fill", r.fill}, {"hex", r.hex}, {"ink", r.ink}, {"ratio", r.ratio}};
}
}  // namespace

Report cli(const std::vector<std::string>& args, const Palette& current, const std::vector<Palette>& builtIn) {
    // Emptiness is tested first because front must not be called on an empty vector. Any other
    // first word selects the current palette.
    std::vector<Palette> palettes = !args.empty() && args.front() == "all" ? builtIn : std::vector<Palette>{current};
    nlohmann::json names = nlohmann::json::array(), found = nlohmann::json::array(), below = nlohmann::json::array();
    size_t checked = 0;
    double least = 0;
    for (const auto& p : palettes) {
        names.push_back(p.name);
        for (const auto& row : audit(p)) {
            // The first row seeds the minimum, as a start from 0 would hold it at 0; without rows
            // it stays 0.
            least = checked == 0 ? row.ratio : std::min(least, row.ratio);
            ++checked;
            if (row.ratio < floor) found.push_back(rowJSON(row));
            else if (row.ratio < aa) below.push_back(rowJSON(row));
        }
    }
    Report r;
    r.data = {{"schema", "vorn.contrast.v1"}, {"floor", floor},      {"aa", aa},          {"palettes", names},
              {"checked", checked},           {"findings", found},   {"below_aa", below}, {"min", least}};
    r.ok = found.empty();
    r.code = r.ok ? 0 : 3;
    return r;
}

}  // namespace vorn::ContrastAudit
