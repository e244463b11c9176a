#pragma once
// The agent CLI's settings file, ~/.claude/settings.json: read before and after a model or effort
// change, and written back with what the session controls give, so a choice made for one session does
// not stay the user's default.
#include <string>

#include "VornCore/Result.h"

namespace vorn::AgentSettingsFile {

std::string path();
Result<std::string, std::string> read();
// Replaces the file whole under a temporary name, keeping its mode; when the file is a link, the file
// it points to is replaced and the link stays.
Result<void, std::string> write(const std::string& text);

}  // namespace vorn::AgentSettingsFile
