#pragma once
// The state word a terminal tile shows for a held session: the holder's own word, refined by the
// agent CLI's status when the session runs it.
#include <optional>
#include <string>

namespace vorn::TermState {

// `held`: the holder's state word (none while unknown); `claude`: the agent CLI's status word.
std::string shown(const std::optional<std::string>& held, const std::optional<std::string>& claude);

}  // namespace vorn::TermState
