/*
 * Turns the agent roster, the session ledger and a Trovel brief into rows, texts and pills the
 * board can draw. Rows are built by a few small makers, and a clickable one holds an Act naming
 * the agent by roster index or the session by id, so nothing here performs the action. Triage, the
 * background pane and the idle list all sort agents by the word BridgeAgent::state gives, or
 * colour them by it. Ledger times pass through ledgerDate before they are compared with the
 * current time.
 */
#include "VornCore/bridge/BoardPanes.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "VornCore/desk/TileProfileCoding.h"
#include "VornCore/text/HomePath.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::BoardPanes {
namespace {

bool hasHolder(const BridgeAgent& a) { return a.holderID.has_value(); }

Row agentRow(const BridgeAgent& a, const SRGBColour& colour, std::string detail, std::string action, Act act) {
    return Row{a.label(), colour, std::move(detail), std::move(action), std::move(act)};
}

// The index refers to the roster the pane was built from, so an act must be resolved against that
// same roster in the same order.
Act watch(size_t i) { return {Act::Kind::watch, i, {}, {}}; }
Act hail(size_t i, std::string text) { return {Act::Kind::hail, i, std::move(text), {}}; }

Row heading(std::string name, const SRGBColour& colour, std::string detail) {
    Row r{std::move(name), colour, std::move(detail)};
    r.heading = true;
    return r;
}

// Leaves the caption unset and the act at its default kind none, so a task or file line under a
// row is plain text.
Row monoLine(const SRGBColour& colour, std::string detail) {
    Row r{{}, colour, std::move(detail)};
    r.indent = 16;
    r.mono = true;
    return r;
}

}  // namespace

std::string pendingText(const BridgeAgent& agent) {
    // A recorded question wins over the session's waitingFor text, since it holds the actual
    // wording. An "ASK" tag is folded into the verb; other tags are printed between the verb and
    // the text.
    if (agent.pending) {
        if (agent.pending->tag == "ASK") return "ASKS \u00B7 " + agent.pending->text;
        return "AWAITS \u00B7 " + agent.pending->tag + " \u00B7 " + agent.pending->text;
    }
    return "AWAITS \u00B7 " + (agent.record.waitingFor ? UnicodeText::upper(*agent.record.waitingFor) : std::string("INPUT"));
}

Date ledgerDate(double seconds) {
    // Ledger seconds count from the 2001 reference date, so the offset moves them to the Unix
    // epoch before the cast to clock ticks. Skipping it would make every "ago" text wrong by
    // decades.
    const double unix = seconds + referenceDateUnixSeconds;
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(unix)));
}

Pane triage(const std::vector<BridgeAgent>& agents, const std::vector<SessionLedger::Entry>& recoverable,
            size_t lostInRestart, const Palette& palette, Date now) {
    Pane pane;
    std::vector<std::string> states;
    // The states are worked out once and stay parallel to agents, so each pass below can test
    // states[i] and use the same i for the row's act. The order of the passes is the order of
    // urgency on screen: blocked, lost, next, ready, idle.
    for (const auto& a : agents) states.push_back(a.state());
    for (size_t i = 0; i < agents.size(); ++i)
        if (states[i] == "BLOCKED")
            pane.rows.push_back(agentRow(agents[i], BoardColours::amber, pendingText(agents[i]), "ANSWER \u25B8", watch(i)));
    // Relies on the lost sessions standing first in recoverable, as the recover menu does; the
    // minimum guards against a count larger than the list. These rows name a session id because a
    // lost session has no roster index.
    for (size_t i = 0; i < std::min(lostInRestart, recoverable.size()); ++i) {
        const auto& e = recoverable[i];
        const std::string detail = e.goneAt ? "LOST " + BoardColours::ago(ledgerDate(*e.goneAt), now) : "LOST IN RESTART";
        pane.rows.push_back(Row{e.name, BoardColours::amber, detail, "RESUME \u25B8", Act{Act::Kind::resume, 0, {}, e.sessionId}});
    }
    for (size_t i = 0; i < agents.size(); ++i) {
        if (states[i] != "NEXT") continue;
        const auto& a = agents[i];
        const std::string detail = "NEXT \u00B7 " + (a.declared && a.declared->next ? *a.declared->next : "\u2014");
        // Text can be hailed to an agent only when it has a holder here; without one the row falls
        // back to opening its terminal. The idle pass below makes the same choice for the nudge.
        pane.rows.push_back(hasHolder(a) ? agentRow(a, BoardColours::stateColour("NEXT", palette), detail, "GO \u25B8", hail(i, "go"))
                                         : agentRow(a, BoardColours::stateColour("NEXT", palette), detail, "GO TO \u25B8", watch(i)));
    }
    for (size_t i = 0; i < agents.size(); ++i) {
        if (states[i] != "READY") continue;
        const auto& a = agents[i];
        const std::string detail = "READY \u00B7 " + (a.declared && a.declared->summary ? *a.declared->summary : "finished");
        pane.rows.push_back(agentRow(a, BoardColours::stateColour("READY", palette), detail, "GO TO \u25B8", watch(i)));
    }
    for (size_t i = 0; i < agents.size(); ++i) {
        if (states[i] != "IDLE") continue;
        const auto& a = agents[i];
        pane.rows.push_back(hasHolder(a)
                                ? agentRow(a, BoardColours::stateColour("IDLE", palette), "IDLE \u00B7 UNDECLARED", "NUDGE \u25B8", hail(i, kNudge))
                                : agentRow(a, BoardColours::stateColour("IDLE", palette), "IDLE \u00B7 UNDECLARED", "GO TO \u25B8", watch(i)));
    }
    // The number counts rows, lost sessions included, not agents. Working agents get no row and
    // appear only in the corner count; BG TASK, DONE and HANDED OFF appear in neither.
    pane.title = pane.rows.empty() ? "TRIAGE" : "TRIAGE \u00B7 " + std::to_string(pane.rows.size());
    const auto working = std::count(states.begin(), states.end(), "WORKING");
    if (working > 0) pane.right = std::to_string(working) + " WORKING";
    return pane;
}

Pane process(const std::vector<BridgeAgent>& agents, const Palette& palette) {
    Pane pane{"BACKGROUND WORK", std::nullopt, {}};
    size_t shells = 0;
    for (size_t i = 0; i < agents.size(); ++i) {
        const auto& a = agents[i];
        // Static so that the references below can bind to a lasting empty list when the agent has
        // no background summary; both branches are const lvalues, so no task list is copied.
        static const std::vector<BackgroundTask::Task> none;
        const auto& work = a.bg ? a.bg->work : none;
        const auto& listen = a.bg ? a.bg->listen : none;
        shells += work.size() + listen.size();
        // A missing listener is reported only once the scan has known results and the agent has a
        // holder to receive the re-arm text. Other agents appear only if they have tasks to list.
        const bool watched = a.bg && a.bg->known && a.holderID;
        if (!watched && work.empty() && listen.empty()) continue;
        const SRGBColour colour = BoardColours::stateColour(a.state(), palette);
        // With 2 work tasks and no listener the row reads "NO WATCHER · 2 WORKING" and clicking it
        // hails the re-arm text; with a listener the row shows both counts and opens the terminal.
        if (watched && listen.empty()) {
            std::string detail = "NO WATCHER";
            if (!work.empty()) detail += " \u00B7 " + std::to_string(work.size()) + " WORKING";
            pane.rows.push_back(agentRow(a, colour, detail, "RE-ARM \u25B8", hail(i, kRearm)));
        } else {
            Row r = agentRow(a, colour,
                             std::to_string(work.size()) + " WORKING \u00B7 " + std::to_string(listen.size()) + " LISTENING",
                             {}, watch(i));
            // agentRow always sets a caption, here an empty one; resetting it makes the row have
            // none at all.
            r.action.reset();
            pane.rows.push_back(std::move(r));
        }
        for (const auto& t : work) pane.rows.push_back(monoLine(palette.text, "\u2699 " + t.label));
        for (const auto& t : listen) pane.rows.push_back(monoLine(palette.text.withAlpha(0.55), "\u25CC " + t.label));
    }
    if (shells >= 1) pane.right = std::to_string(shells) + " SHELL" + (shells == 1 ? "" : "S");
    return pane;
}

std::string slowDuration(int64_t medianMs) {
    // Whole seconds, rounded down: 59999 ms gives "59" and 125000 ms gives "2M05". The unit is
    // left off the end because metrics appends the "S", which makes "2M05S median".
    const int64_t s = medianMs / 1000;
    if (medianMs < 60000) return std::to_string(s);
    return fmt::format("{}M{:02}", s / 60, s % 60);
}

Pane metrics(const TrovelBrief& brief, const std::string& project, bool loading, const Palette& palette) {
    Pane pane{"FRICTION \u00B7 " + project, std::string(loading ? "SCANNING\u2026" : "TROVEL"), {}};
    const SRGBColour a3 = BoardColours::accent(palette, 3);
    const SRGBColour dim = palette.text.withAlpha(0.85);
    std::string diagnosis = brief.diagnosis;
    // This verdict word is replaced by the number of editing sessions behind it; other diagnoses
    // are shown as they come.
    if (diagnosis == "INSUFFICIENT")
        diagnosis = "NO VERDICT \u00B7 " + std::to_string(brief.sessions) + " EDITING SESSION" + (brief.sessions == 1 ? "" : "S");
    pane.rows.push_back(heading("DIAGNOSIS", a3, diagnosis));
    for (const auto& c : brief.warnings) {
        std::string code = c.code;
        std::replace(code.begin(), code.end(), '_', ' ');
        pane.rows.push_back(heading("CAVEAT", BoardColours::amber, code));
    }
    // The first number is how many files are listed below, the second the total the brief reports,
    // so the two differ when the list is shortened.
    pane.rows.push_back(heading("WORKING SET", a3,
                                std::to_string(brief.workingSet.size()) + " OF " + std::to_string(brief.workingSetTotal) +
                                    " FILES READ"));
    for (const auto& f : brief.workingSet) pane.rows.push_back(monoLine(dim, fmt::format("{:3.0f}%  {}", f.coverage, f.path)));
    pane.rows.push_back(heading("SLOW VERBS", a3, std::to_string(brief.slow.size()) + " WITH WAIT SIGNATURES"));
    for (const auto& s : brief.slow)
        pane.rows.push_back(monoLine(dim, slowDuration(s.medianMs) + "S median \u00B7 \u00D7" + std::to_string(s.occurrences) +
                                              "  " + s.command));
    pane.rows.push_back(heading("TRAPS", a3, std::to_string(brief.trapsTotal) + " FAILED \u2192 RETRY PAIRS"));
    return pane;
}

std::vector<BoardColours::Row> sessionRows(const BridgeAgent& a, const std::optional<SessionLedger::Entry>& ledger,
                                           const Palette& palette, Date now, const std::string& home) {
    const SRGBColour t = palette.text;
    // The fixed rows come first, then the declaration's, the background tasks' and the ledger's,
    // so optional facts extend the end without moving the rows above them.
    std::vector<BoardColours::Row> rows{
        {"STATE", a.stateText(), BoardColours::stateColour(a.state(), palette)},
        {"PROJECT", AgentRecord::projectName(a.record.cwd), t},
        {"KIND", a.record.kind, t},
        {"PID", std::to_string(a.record.pid), t},
        {"HOLDER", a.holderID ? a.crew.value_or("") + " \u00B7 " + *a.holderID : "\u2014 (not held by Vorn)", t},
        {"UP", a.uptime(now), t},
        {"CONTEXT", a.ctx ? ContextGauge::compact(a.ctx->used) + " / " + ContextGauge::compact(a.ctx->window) : "\u2014",
         palette.primary},
        {"CWD", HomePath::abbreviated(a.record.cwd, home), t},
        {"SESSION", a.record.sessionId, t},
        {"TITLE", a.title.value_or("\u2014"), t},
    };
    for (auto& r : BoardColours::declaredRows(a.declared, palette, now)) rows.push_back(std::move(r));
    for (auto& r : BoardColours::backgroundRows(a.bg, palette)) rows.push_back(std::move(r));
    // Without a ledger entry both rows are left out. The LOST row needs a restart loss on record,
    // and it says RESUMED because the session shown here is an agent in the roster again.
    if (ledger) {
        rows.push_back({"FIRST SEEN", BoardColours::ago(ledgerDate(ledger->firstSeen), now), t.withAlpha(0.7)});
        if (ledger->lostInRestart)
            rows.push_back({"LOST", "IN RESTART \u00B7 " + BoardColours::ago(ledgerDate(*ledger->lostInRestart), now) + " \u00B7 RESUMED",
                            BoardColours::amber});
    }
    return rows;
}

double fill(const BridgeAgent& a) {
    // The window test keeps the division away from zero, and the cap holds an overfull context at
    // 1. With 150000 used of 200000 the result is 0.75.
    if (!a.ctx || a.ctx->window < 1) return 0;
    return std::min(static_cast<double>(a.ctx->used) / static_cast<double>(a.ctx->window), 1.0);
}

std::string contextText(const BridgeAgent& a) {
    if (!a.ctx) return "\u2014";
    // The percentage comes from the capped fill, so it stops at 100% while the compact count
    // before it goes on showing the real use.
    return ContextGauge::compact(a.ctx->used) + fmt::format(" \u00B7 {:.0f}%", fill(a) * 100);
}

std::string contextRingValue(const BridgeAgent* a) {
    if (!a || !a->ctx) return "\u2014";
    // The question mark tells the reader that the gauge's figures are not marked as known.
    return ContextGauge::compact(a->ctx->used) + (a->ctx->known ? "" : "?");
}

std::string memoryRingValue(const BridgeAgent* a) { return a ? std::to_string(a->rssMB) + " MB" : "\u2014"; }

std::string fleetGigabytes(const std::vector<BridgeAgent>& agents) {
    // Summed in whole megabytes and divided once at the end, so rounding happens a single time:
    // 1000 and 536 MB give "1.5".
    int64_t mb = 0;
    for (const auto& a : agents) mb += a.rssMB;
    return fmt::format("{:.1f}", static_cast<double>(mb) / 1024.0);
}

std::vector<size_t> idleAgents(const std::vector<BridgeAgent>& agents) {
    std::vector<size_t> out;
    for (size_t i = 0; i < agents.size(); ++i) {
        const std::string s = agents[i].state();
        // Wider than the IDLE word alone: agents that declared ready, done or handed off count
        // too, while NEXT and BLOCKED stay out. The END pill takes its number from here.
        if (s == "IDLE" || s == "READY" || s == "DONE" || s == "HANDED OFF") out.push_back(i);
    }
    return out;
}

std::vector<Pill> fleetPills(const std::vector<BridgeAgent>& agents, bool selected, size_t recoverable,
                             size_t lost, double width, const Palette& palette, bool alertActive) {
    // Half the width less a gap of 10 is one pill's share, so the short captions apply below a
    // width of 350.
    const bool narrow = (width - 10) * 0.5 < 170;
    const size_t idle = idleAgents(agents).size();
    // The sizes are unsigned, so subtracting a larger lost count would wrap to a huge number; the
    // test gives 0 instead, which also disables the dismiss pill.
    const size_t older = recoverable > lost ? recoverable - lost : 0;
    return {
        {"RESUME ALL \u00B7 " + std::to_string(lost), BoardColours::amber, lost >= 1, Pill::Does::resumeAll},
        {narrow ? "MOVE IDLE" : "MOVE IDLE TO VORN", BoardColours::accent(palette, 1), true, Pill::Does::moveIdle},
        {"MODE \u25B8", BoardColours::accent(palette, 3), selected, Pill::Does::modeMenu},
        {"MODEL \u25B8", BoardColours::accent(palette, 3), selected, Pill::Does::modelMenu},
        {(narrow ? "END \u00B7 " : "END IDLE \u00B7 ") + std::to_string(idle) + "\u2026", palette.alert, idle >= 1,
         Pill::Does::endIdle},
        {(narrow ? "DISMISS \u00B7 " : "DISMISS OLDER \u00B7 ") + std::to_string(older), alertActive ? palette.alert : palette.band,
         older >= 1, Pill::Does::dismissOlder},
    };
}

}  // namespace vorn::BoardPanes
