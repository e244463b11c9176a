#pragma once
// `new --agent <kind> …`: starts a new agent session in a detached holder.
#include <string>
#include <vector>

namespace quon {

// Whether `path` names a directory, symbolic links followed.
bool names_directory(const std::string& path);

[[noreturn]] void verb_new(const std::vector<std::string>& args);

}  // namespace quon
