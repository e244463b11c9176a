#pragma once
// `recover <id> [--fresh]`: starts a new holder in place of a session whose holder is gone.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quon {

// The holder command line that recovers the lost session `lost_id` (its record and recoverable row)
// as session `new_id`, run by `program`.
std::vector<std::string> recovery_command(const std::string& program, const std::string& new_id,
                                          const std::string& lost_id, const nlohmann::json& record,
                                          const nlohmann::json& row, bool fresh);

[[noreturn]] void verb_recover(const std::vector<std::string>& args);

}  // namespace quon
