#pragma once
// Recognises a permission request of the ask agent that asks to run one desk-tool record, so that
// reading a state can be allowed without the user. Only the exact text the lane stream builds for
// the desk tool's run call counts: a detail, another tool or free text naming a record does not.
#include <optional>
#include <string>
#include <string_view>

namespace vorn::AskAgentPermit {

// The record id of "LINK · kesp kesp run · <id>" (id of letters, digits, ".", "_" and "-"), given
// only when the request carries no detail; else none.
std::optional<std::string> kespRunRecord(std::string_view text, std::optional<std::string_view> detail);

}  // namespace vorn::AskAgentPermit
