#pragma once
// Vendor session identifiers: the one given with --resume, and the placeholder a per-turn lane shows
// before its vendor reports its own.
#include <string>

#include "quon-zera/Result.h"

namespace quon {

// The identifier with Unicode white space trimmed from its ends, or the refusal: "not a vendor session
// id: <text>" (empty, inner white space, a control character, a leading "-") or "no vendor session id
// (the first turn never finished)" for a placeholder.
Result<std::string, std::string> check_resume_id(const std::string& text);

// True for an identifier that must never reach a vendor: empty or beginning with "quon-".
bool is_placeholder_session_id(const std::string& id);

// "quon-" + the wall-clock nanoseconds as 16 hex digits + the low 24 bits of the process id as 6.
std::string placeholder_session_id();

}  // namespace quon
