#pragma once
// One session of `list`: its JSON entry and its text line.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace quon {

// The entry of session `id` built from its record and the liveness of its holder.
nlohmann::json list_entry(const std::string& id, const nlohmann::json& record, bool holder_alive);

// True when the entry's holder is alive and known to have no viewers.
bool is_orphan_entry(const nlohmann::json& entry);

// The entry's line of the text listing, line feed included.
std::string list_line(const nlohmann::json& entry);

}  // namespace quon
