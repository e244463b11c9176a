#pragma once
// `dismiss <id>`: marks a session whose holder is gone so that it is no longer offered for recovery.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quon-zire/common/SessionPaths.h"

namespace quon {

// Writes `record` as compact JSON to the record's temporary file (0600, created or truncated) and
// renames it over the record; false when opening, writing or renaming fails.
bool replace_record_file(const SessionPaths& paths, const nlohmann::json& record);

[[noreturn]] void verb_dismiss(const std::vector<std::string>& args);

}  // namespace quon
