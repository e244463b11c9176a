#pragma once
// The session a verb names: only an identifier of 1 to 16 hexadecimal digits ever becomes a path, so
// that no verb can touch a file outside the sessions directory.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quon-zire/common/SessionPaths.h"

namespace quon {

// The paths of session `id` in the sessions directory, or none when `id` is not a session id.
std::optional<SessionPaths> verb_session_paths(const std::string& id);

// The message of a verb that refuses `id` because it cannot name a session.
std::string not_a_session_message(const std::string& id);

// The record of session `id`. When it cannot be read (no such file, unreadable, not text, or `id` is
// not a session id), answers {"error":"no_such_session","id":…,"ok":false} and exits 2. A text that
// is not JSON gives null, so that later checks fail as for a record without their member.
nlohmann::json require_record(const std::string& id);

}  // namespace quon
