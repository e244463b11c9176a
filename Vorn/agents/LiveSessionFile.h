#pragma once
// One file of ~/.claude/sessions read as the record of a live agent session: a ".json" name, at most
// 1 MiB, a JSON object that decodes as a record whose process is still alive; none otherwise.
#include <optional>
#include <string>

#include "VornCore/transcripts/AgentRecord.h"

namespace vorn {

std::optional<AgentRecord> liveSessionFile(const std::string& folder, const std::string& name);

// The same file read as a record whether or not its process is still alive (for a reader that keeps
// the records and asks after their processes on its own).
std::optional<AgentRecord> sessionFile(const std::string& folder, const std::string& name);

}  // namespace vorn
