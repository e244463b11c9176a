#pragma once
// The texts of the fleet-comms panel's blocks and the choices behind them: header, status line,
// readouts, satellite pills, the entries of the needs block and the channel detail. Times of day
// come in already formatted ("HH:mm"), so nothing here reads a clock or a time zone.
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "VornCore/tollo/PanelRows.h"
#include "VornCore/tollo/Tollo.h"

namespace vorn::Tollo {

// A read older than this (three 60 s polls) is stale.
inline constexpr double pollInterval = 60;
bool panelStale(const Snapshot* snapshot, double now);

// The header bar's text: prefix "  ·  " state.
std::string headerText(const Snapshot* snapshot, bool scanning, bool stale, const std::string& asOfTime);

// The status line over the table, the first that applies: blackout, failure, staleness, a copy.
std::optional<std::pair<std::string, Role>> statusLine(const Snapshot& snapshot, const Failure* failure, bool stale,
                                                       const std::optional<std::string>& copied,
                                                       const std::string& asOfTime);

struct Readout {
    std::string label;
    std::string value;
    Role labelColour;
    Role valueColour;
    Section section;
};
std::vector<Readout> readouts(const Snapshot& snapshot);

// This console's host: the last non-empty piece of the identity after "@"; none for an empty one.
std::optional<std::string> consoleHost(const std::string& identity);
// The label of a satellite's pill; the version's tail after the last "+" only on a wide pill.
std::string satelliteLabel(const Satellite& satellite, double now, bool withVersion);

// The needs block's entries: decisions first, then channels that did not answer, then the rest.
using NeedsEntry = std::variant<Need, Channel>;
std::vector<NeedsEntry> needsEntries(const Snapshot& snapshot);
std::string_view needLabel(Need::Kind kind);
Role needColour(Need::Kind kind);

// The channel detail's listener line and whether anyone holds.
std::pair<std::string, bool> listenerLine(const Channel& channel);
std::string requestLine(const Request& request);
std::string claimLine(const Claim& claim);
// The claims that need eyes, at most two.
std::vector<Claim> eyeClaims(const Channel& channel);
Columns envelopeColumns(bool wide);
// Newest first; a click reads the envelope.
std::vector<Row> envelopeRows(const std::string& channelName, const Channel& channel, bool wide);

}  // namespace vorn::Tollo
