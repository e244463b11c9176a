/*
 * Maps agent states, declarations and background tasks to the colours, texts and orders that a
 * board redraw needs. The functions keep no state: counts condenses the agents once, and fleet
 * takes that result to choose a tone, while the row builders work from one agent's optional data
 * and give no rows when it is absent. State words are compared as exact upper-case text.
 */
#include "VornCore/bridge/BoardColours.h"

#include <algorithm>
#include <chrono>

namespace vorn::BoardColours {

SRGBColour accent(const Palette& palette, size_t k) {
    // Without this return the modulo below would divide by zero.
    if (palette.accents.empty()) return palette.text;
    return palette.accents[k % palette.accents.size()];
}

SRGBColour stateColour(std::string_view state, const Palette& palette) {
    if (state == "WORKING") return palette.primary;
    if (state == "IDLE") return slate.blended(0.45, amber);
    if (state == "READY") return green;
    if (state == "HANDED OFF") return accent(palette, 1);
    if (state == "NEXT") return palette.primary.blended(0.35, SRGBColour::white());
    if (state == "DONE") return slate;
    if (state == "BG TASK") return slate.blended(0.30, palette.primary);
    // BLOCKED ends here, and so does a word the list above does not know.
    return amber;
}

// Being blocked overrides the position. Otherwise the colours repeat in fours, and a palette of
// three accents gives the second and third pad the same one, since accent 3 wraps to 0.
SRGBColour padColour(size_t index, const BridgeAgent& agent, const Palette& palette, bool alertActive) {
    if (agent.state() == "BLOCKED") return amber;
    switch (index % 4) {
        case 0: return accent(palette, 1);
        case 1: return accent(palette, 0);
        case 2: return accent(palette, 3);
        default: return alertActive ? palette.alert : palette.band;
    }
}

// The indexes in blocked point into this vector, so they hold only while its order stays the same.
// Other states, such as IDLE, are not counted.
Counts counts(const std::vector<BridgeAgent>& agents) {
    Counts out;
    for (size_t i = 0; i < agents.size(); ++i) {
        const std::string s = agents[i].state();
        if (s == "WORKING") ++out.working;
        else if (s == "BG TASK") ++out.background;
        else if (s == "BLOCKED") out.blocked.push_back(i);
    }
    return out;
}

// The order of the tests is the priority: one blocked agent outweighs any number of working ones.
// Background tasks alone leave the base steady.
Tone fleet(const SRGBColour& base, const Counts& counts, const Palette& palette) {
    if (!counts.blocked.empty()) return Tone{amber, Tone::Breathe{amber.blended(0.45, SRGBColour::black()), 1.4}};
    if (counts.working == 0) return Tone{base, std::nullopt};
    return Tone{palette.primary, Tone::Breathe{palette.primary.blended(0.45, base), 3.2}};
}

std::string ago(Date date, Date now) {
    // Division drops the part minute: 119 seconds is 1 and 120 is 2. A date ahead of now gives
    // zero or less and reads "1M AGO".
    const long long m = std::chrono::duration_cast<std::chrono::seconds>(now - date).count() / 60;
    if (m < 2) return "1M AGO";
    if (m < 60) return std::to_string(m) + "M AGO";
    // Hours run on to 47, so 2879 minutes is "47H AGO" and 2880 is "2D AGO".
    if (m < 2880) return std::to_string(m / 60) + "H AGO";
    return std::to_string(m / 1440) + "D AGO";
}

std::vector<Row> declaredRows(const std::optional<AgentDeclaration>& declared, const Palette& palette, Date now) {
    if (!declared) return {};
    const SRGBColour dim = palette.text.withAlpha(0.7);
    // The holder has no row of its own; label carries it for the states that name one.
    std::vector<Row> rows{{"DECLARED", declared->label() + " \u00B7 " + ago(declared->at, now), palette.text}};
    if (declared->summary) rows.push_back({"SUMMARY", *declared->summary, palette.text});
    if (declared->next) rows.push_back({"NEXT", *declared->next, palette.text});
    if (declared->evidence) rows.push_back({"EVIDENCE", *declared->evidence, dim});
    if (declared->looked) rows.push_back({"LOOKED", *declared->looked, dim});
    return rows;
}

std::vector<Row> backgroundRows(const std::optional<BackgroundTask::Summary>& summary, const Palette& palette) {
    if (!summary || (summary->work.empty() && summary->listen.empty())) return {};
    std::vector<Row> rows{{"BACKGROUND",
                           std::to_string(summary->work.size()) + " WORKING \u00B7 " +
                               std::to_string(summary->listen.size()) + " LISTENING",
                           palette.text}};
    // The heading keeps the full totals while the rows stop at four and three, so six work tasks
    // read "6 WORKING" above four rows.
    for (size_t i = 0; i < summary->work.size() && i < 4; ++i)
        rows.push_back({"\u2699 WORK", summary->work[i].label, palette.text});
    for (size_t i = 0; i < summary->listen.size() && i < 3; ++i)
        rows.push_back({"\u25CC LISTEN", summary->listen[i].label, palette.text.withAlpha(0.55)});
    return rows;
}

std::vector<size_t> dataPaneOrder(const std::vector<BridgeAgent>& agents) {
    // Agents without a context or a usable window count as empty and sink to the end. The cap at
    // 1.0 makes overfull ones equal, which leaves them in board order.
    auto fill = [&](size_t i) {
        const auto& ctx = agents[i].ctx;
        if (!ctx || ctx->window <= 0) return 0.0;
        return std::min(1.0, double(ctx->used) / double(ctx->window));
    };
    std::vector<size_t> order(agents.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return fill(a) > fill(b); });
    return order;
}

}  // namespace vorn::BoardColours
