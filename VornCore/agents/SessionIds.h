#pragma once
// Session identifiers read from files, holder answers and remote peers are checked before any path or
// command line is built from them.
#include <string_view>

namespace vorn::SessionIds {

// A holder session: 1 to 16 ASCII hexadecimal digits of either case, as the holder accepts them.
bool isHolderId(std::string_view id);
// The form of the holder sessions the application starts, and the only one a remote peer may name:
// exactly 8 lowercase hexadecimal digits.
bool isShortHolderId(std::string_view id);

// The agent CLI's own session identifier (a UUID in practice): 1 to 128 characters of letters, digits,
// "-", "_" and ".", beginning with a letter or digit, so it can never name another folder.
bool isAgentSessionId(std::string_view id);

}  // namespace vorn::SessionIds
