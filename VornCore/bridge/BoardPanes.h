#pragma once
// What the board's panes list, as values: the action rows of triage, background work and the
// Trovel friction pane, the session-status rows, the context pane's order and texts, and the six
// fleet-action pills with their enable rules. Each clickable row carries what its click does as a
// plain description; the board turns it into a callback. Pure: palette, time and home come in.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agents/SessionLedger.h"
#include "VornCore/bridge/BoardColours.h"
#include "VornCore/bridge/BridgeAgent.h"
#include "VornCore/theme/Palette.h"
#include "VornCore/theme/SRGBColour.h"
#include "VornCore/transcripts/TrovelBrief.h"

namespace vorn::BoardPanes {

// What a click on a row does.
struct Act {
    enum class Kind { none, watch, hail, resume, end };
    Kind kind = Kind::none;
    size_t agent = 0;     // index into the roster (watch, hail, end)
    std::string text;     // the hail text
    std::string session;  // the session to resume
    bool operator==(const Act&) const = default;
};

struct Row {
    std::string name;
    SRGBColour colour;
    std::string detail;
    std::optional<std::string> action;  // the caption on the right
    Act act;
    double indent = 0;
    bool mono = false;
    bool heading = false;
    bool operator==(const Row&) const = default;
};

struct Pane {
    std::string title;
    std::optional<std::string> right;
    std::vector<Row> rows;
};

inline constexpr const char* kNudge =
    "Vorn: you're idle and haven't declared a state. Declare what happens next: vorn agent state "
    "ready|handoff|next|blocked|done --summary \"\u2026\"";
inline constexpr const char* kRearm =
    "Vorn: no background listener is running for you (after a restart the tollo watcher is gone). Re-arm it as "
    "a tracked background task \u2014 bare `tollo onboard` prints the arm line.";

// "ASKS · …", "AWAITS · TAG · …" or "AWAITS · " and what it waits for ("INPUT").
std::string pendingText(const BridgeAgent& agent);
// Seconds since 2001 as a date.
Date ledgerDate(double seconds);

Pane triage(const std::vector<BridgeAgent>& agents, const std::vector<SessionLedger::Entry>& recoverable,
            size_t lostInRestart, const Palette& palette, Date now);
Pane process(const std::vector<BridgeAgent>& agents, const Palette& palette);
// Without a brief the pane shows one line; with one, its rows.
Pane metrics(const TrovelBrief& brief, const std::string& project, bool loading, const Palette& palette);
std::string slowDuration(int64_t medianMs);

// The session-status pane's rows (name, value, colour).
std::vector<BoardColours::Row> sessionRows(const BridgeAgent& agent, const std::optional<SessionLedger::Entry>& ledger,
                                           const Palette& palette, Date now, const std::string& home);

// Context fill 0 … 1 (0 without a gauge or with a window below 1).
double fill(const BridgeAgent& agent);
std::string contextText(const BridgeAgent& agent);   // "150K · 75%", "—"
std::string contextRingValue(const BridgeAgent* agent);  // "150K", "150K?" or "—"
std::string memoryRingValue(const BridgeAgent* agent);
std::string fleetGigabytes(const std::vector<BridgeAgent>& agents);  // "%.1f"

// The fleet-actions pane's pills in grid order.
struct Pill {
    enum class Does { resumeAll, moveIdle, modeMenu, modelMenu, endIdle, dismissOlder };
    std::string caption;
    SRGBColour colour;
    bool enabled = false;
    Does does = Does::resumeAll;
};
std::vector<Pill> fleetPills(const std::vector<BridgeAgent>& agents, bool selected, size_t recoverable,
                             size_t lostInRestart, double width, const Palette& palette, bool alertActive);
// Idle in the fleet's sense: IDLE, READY, DONE or HANDED OFF, in roster order.
std::vector<size_t> idleAgents(const std::vector<BridgeAgent>& agents);

}  // namespace vorn::BoardPanes
