#pragma once
// How a lane finds its vendor tool and the command line it starts it with.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quon-zera/Result.h"
#include "quon-zire/common/AgentKind.h"

namespace quon {

// What the command line depends on besides the kind.
struct VendorCommandInput {
    AgentKind kind = AgentKind::claude;
    std::string program;                            // the first word
    std::vector<std::string> vendor_args{};         // extra arguments, in order
    std::optional<std::string> resume_id{};         // claude, codex, grok: the session to resume
    std::optional<std::string> mcp_config{};        // claude: the MCP configuration file
    std::optional<std::string> drane_session_id{};  // drane: the session later turns continue
    std::uint64_t turns_started = 0;                // drane: turns started before this one
    std::optional<std::string> prompt{};            // grok, drane: the turn's prompt
};

// The vendor command line. A prompt is placed so that the vendor can never read it as an option:
// drane gets "--" before it; for grok, whose prompt is the value of "-p", a prompt beginning with
// "-" is given one leading blank.
std::vector<std::string> build_vendor_argv(const VendorCommandInput& input);

// The value of QUON_<KIND>_BIN when it is valid UTF-8 and not empty.
std::optional<std::string> vendor_bin_override(AgentKind kind);
// The program name: the override, else the path the lookup found, else the kind word.
std::string vendor_program(AgentKind kind, const std::optional<std::string>& vendor_path);

// `command -v <kind word>` in the login shell (`interactive` adds -i): the first output line that,
// trimmed, begins with "/".
std::optional<std::string> locate_vendor_binary(const std::string& shell, const std::string& kind_word,
                                                bool interactive);
// The lookup done at a lane's first start: none when the override is set or the plain login shell
// finds the tool (the bare word then works); else the path an interactive login shell finds, when it
// names a regular file; else the refusal "<kind>: command not found by the login shell <shell>; set
// QUON_<KIND>_BIN to its path".
Result<std::optional<std::string>, std::string> look_up_vendor_path(const std::string& shell, AgentKind kind);

// A program given by its path must be a regular file this user may execute; the refusal is the
// system's error text. A bare word is left to the login shell's PATH.
Result<void, std::string> check_vendor_program(const std::string& program);

// The MCP configuration for claude: QUON_CLAUDE_MCP_CONFIG ("inherit": none), else
// "quon-empty-mcp.json" beside the agent log.
std::optional<std::string> claude_mcp_config(const std::string& agent_log_path);
// Creates the empty MCP configuration when the variable does not name one and nothing is at `path`.
// The refusal is "cannot write <path>: <why>".
Result<void, std::string> ensure_empty_mcp_file(const std::string& path);

}  // namespace quon
