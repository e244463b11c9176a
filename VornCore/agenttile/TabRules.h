#pragma once
// The agent tile's rules about one tab: whether the tile may drive it (prompt, interrupt, dictate,
// answer), the stable key of its pill, the state word shown for an agent tool status, the host line
// and the idle placeholder of the prompt field.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agenttile/TabFacts.h"

namespace vorn::TabRules {

// A remote tab without a lane, a lane that reaches another Mac as a viewer or without a role yet,
// and a local tab on an `other` host are read-only. Written once: the placeholder, the host line,
// the send routes, the microphone and the prompt field all ask here.
bool readOnly(const TabFacts& tab);
inline bool canDrive(const TabFacts& tab) { return !readOnly(tab); }
// Whether an answer from this tab is taken: a far holder takes answers only from a role that may answer,
// so a remote lane held as a driver can type but not answer.
bool canAnswer(const TabFacts& tab);

// "remote:<host>:<id>", else "lane:<id>", else "pid:<pid>".
std::string pillKey(const TabFacts& tab);
// The agent tool's "busy" is "working", an empty status "idle", any other word itself.
std::string shown(const std::string& status);
// "VORN·TERM", "TERMINAL", "ITERM2", or the host text in upper case.
std::string hostWord(const AgentHost& host);
// The label used in hail messages: "TERMINAL", "ITERM2", the host text in upper case.
std::string hostLabel(const AgentHost& host);

// The host line above the prompt: who runs the current tab and whether the tile drives it.
std::string hostLine(const TabFacts& tab, bool drillOpen, const std::optional<std::string>& laneSource);

// The idle placeholder. `tab` none: no current tab. `remoteHosts`: the user default "remote.hosts".
// `example` is the example prompt picked for the last case (the caller picks and remembers it).
std::string restPlaceholder(const std::optional<TabFacts>& tab, const std::vector<std::string>& remoteHosts,
                            const std::optional<std::string>& ghost, const std::string& example);

// The status meter's run: leading history entries equal to the state; `finished` when a turn ended
// on this refresh (second entry "working", state "idle").
struct MeterRun {
    int run = 0;
    bool finished = false;
    bool operator==(const MeterRun&) const = default;
};
MeterRun meterRun(const std::vector<std::string>& history, const std::string& state);
// Inserts the state at the front and keeps at most 200 entries.
void pushHistory(std::vector<std::string>& history, const std::string& state);
inline constexpr size_t kHistoryLimit = 200;

// The update label of a terminal tab's pill: "<version or ?> → <installed or ?>".
std::string updateLabel(const std::optional<std::string>& version, const std::optional<std::string>& installed);

}  // namespace vorn::TabRules
