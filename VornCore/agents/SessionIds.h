#pragma once
// Session identifiers read from files, holder answers and remote peers are checked before any path or
// command line is built from them.
#include <string_view>

namespace vorn::SessionIds {

// A holder session: exactly 8 lowercase hexadecimal digits.
bool isHolderId(std::string_view id);

// The agent CLI's own session identifier (a UUID in practice): 1 to 128 characters of letters, digits,
// "-", "_" and ".", beginning with a letter or digit, so it can never name another folder.
bool isAgentSessionId(std::string_view id);

}  // namespace vorn::SessionIds
