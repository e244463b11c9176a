#pragma once
// The kinds of session, besides the agent CLI's own, that the user can start: three vendor agent tools
// the holder drives as structured lanes, one agent command that only runs in a terminal, and a login
// shell. Which are installed, which to offer, how to start each, and the crew label it carries.
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/text/RawValue.h"

namespace vorn {

enum class NewSession { grok, codex, drane, agy, shell };
inline constexpr RawCase<NewSession> kNewSessionCases[]{{NewSession::grok, "grok"},
                                                        {NewSession::codex, "codex"},
                                                        {NewSession::drane, "drane"},
                                                        {NewSession::agy, "agy"},
                                                        {NewSession::shell, "shell"}};
constexpr std::span<const RawCase<NewSession>> rawCases(NewSession) { return kNewSessionCases; }

namespace NewSessions {

std::string title(NewSession kind);                       // the raw value in upper case
std::optional<std::string_view> binary(NewSession kind);  // none for the shell
bool hasLane(NewSession kind);

// "command -v grok codex drane agy": the shell command line whose output `found` reads.
std::string probe();
// The command names found: last path components of the lines that are absolute paths.
std::set<std::string> found(std::string_view commandVOutput);
// The kinds to offer, in case order; the shell always.
std::vector<NewSession> offered(const std::set<std::string>& found);

struct Plan {
    enum class Kind { lane, terminal };
    Kind kind = Kind::terminal;
    std::string agent;                 // lane: the vendor word
    std::vector<std::string> command;  // terminal: program and arguments
    static Plan lane(std::string agent) { return {Kind::lane, std::move(agent), {}}; }
    static Plan terminal(std::vector<std::string> command) { return {Kind::terminal, {}, std::move(command)}; }
    bool operator==(const Plan&) const = default;
};

Plan plan(NewSession kind, bool laneHolder, std::string_view shell);
// "SHELL" for the shell; else PROJECT·TITLE.
std::string crew(NewSession kind, std::string_view project);
// Whether a terminal session's command is the agent CLI's (or the empty default): such a session is
// one of the agent tile's tabs.
bool hasDerodadodeTab(const std::vector<std::string>& command);

}  // namespace NewSessions
}  // namespace vorn
