#pragma once
// Vendor lines that gave no event are told apart by a short key naming their kind, so that the lane
// can count and list the kinds it does not expect.
#include <optional>
#include <string>
#include <string_view>

#include "quon-zire/common/AgentKind.h"

namespace quon {

// The key of a vendor line: "(unparseable)" for a line that is not JSON; for codex the "method", else
// the "type", else "response" (an object with "id" and "result"), else "(no method)"; for the other
// kinds the "type" ("stream_event/<event type>[/<delta type>]" and "system/<subtype>" spelled out),
// else "result" for an object with "duration_api_ms", else "(no type)".
std::string line_type_key(AgentKind kind, std::string_view line);

// Whether `key` names a line the kind's vendor is expected to write even when it gives no event: the
// dialects count only lines of other keys (and lines they cannot read) as dropped.
bool expected_type_key(AgentKind kind, std::string_view key);

// For a line that gave no event: the key to count as unknown, or none when the line is blank or its
// key is one that the kind's vendor is expected to write.
std::optional<std::string> unknown_type_key(AgentKind kind, std::string_view line);

}  // namespace quon
