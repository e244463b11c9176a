#pragma once
// The remote lobby's texts and readers: the ssh options, the shell lines run on the other machine
// (list, transcript tail, attach), the readers of their answers, the state shown for a row, and the
// short machine badge. Everything here is pure; the lobby runs the commands.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/Result.h"
#include "VornCore/transcripts/AgentRecord.h"

namespace vorn::RemoteLobbyRules {

enum class Transport { ssh, zuriva };
std::string_view rawValue(Transport t);

// One remote session as the lobby lists it.
struct Listed {
    std::string host, machine, id, crew, agent, state, lane;
    int64_t pid = 0;
    std::string cwd;
    bool operator==(const Listed&) const = default;
};

struct ParsedList {
    std::vector<Listed> rows;
    int raw = 0;   // session rows in the answer
    int dead = 0;  // rows whose holder_alive is false
};

struct Transcript {
    AgentRecord record;
    uint64_t size = 0;
    std::string text;
};

// Agent process id (decimal text) -> the agent tool's status word.
using StatusMap = std::map<std::string, std::string>;

// "-o K=V" pairs every ssh run of the lobby and the lanes passes; the control sockets live in
// `controlFolder` (a private folder of the user, never a shared one).
std::vector<std::string> sshOptions(std::string_view controlFolder);
std::string controlPathOption(std::string_view controlFolder);

// A name from "remote.hosts" that may be handed to ssh: ASCII letters, digits, "-" and ".", the first a
// letter or digit (so it can never read as an option).
bool isHostName(std::string_view name);

// The shell line that lists the other machine's holder sessions and the agent tool's status map.
std::string listScript();
// The ssh output of the list script: the list answer, and the status map from the line after it.
std::pair<std::string, StatusMap> splitListOutput(std::string_view output);
// Rows of a list answer (the holder's array, or the server's {machine, sessions}), or a failure text.
Result<ParsedList, std::string> parse(std::string_view bytes, std::string_view host, const StatusMap& status);
// The state word shown for a row, given the agent tool's status of its process when known.
std::string state(const nlohmann::json& row, const std::optional<std::string>& claude);

// The failure text of an ssh run that exited with `status` and wrote `standardError`.
std::string sshFailure(int status, std::string_view standardError, std::string_view host);

// The remote command that prints an agent's session file, its transcript size and tail.
std::string transcriptCommand(int64_t pid, uint64_t maxBytes);
Result<Transcript, std::string> readTranscriptReply(std::string_view output);

// The remote command that joins ssh's input and output to a session's socket. Only holder ids (1 to
// 16 hexadecimal digits) can be attached: the id is pasted into a shell line.
Result<std::string, std::string> remoteAttach(std::string_view id);
// The one line a direct TCP lane sends to attach.
std::string attachLine(std::string_view id);

// A short upper-case badge for a host name ("MBP", "MINI", "BUILD", …).
std::string shortLabel(std::string_view host);

}  // namespace vorn::RemoteLobbyRules
